/*
 * Turns the frame on screen into a small, blurred, toned texture on the CPU. GetBlur reads the
 * pixels back, passes them through BlurImage and uploads the result. BlurImage shrinks first, so
 * the box passes and the toning work on few pixels. Nothing is kept between calls: the receiver of
 * a texture owns it and gives it back through FreeBlur.
 */
#include "ui/popup/BlurRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderSystem.h"

namespace VelmorLib::Blur {

namespace {

std::uint8_t ToByte(float v) {
    // The clamp comes before the cast, which would otherwise wrap: 260 would turn into 4 instead
    // of 255.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// One 3x3 box pass, edges clamped.
engine::Image BoxPass(const engine::Image& in) {
    // A second image is needed because each pixel reads its neighbours as they were before this
    // pass.
    engine::Image out(in.width(), in.height());
    for (int y = 0; y < in.height(); ++y) {
        for (int x = 0; x < in.width(); ++x) {
            float r = 0, g = 0, b = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // Positions past the edge repeat the border pixel, so there are nine samples
                    // everywhere and dividing by 9 holds.
                    engine::Rgba8 p =
                        in.At(std::clamp(x + dx, 0, in.width() - 1), std::clamp(y + dy, 0, in.height() - 1));
                    r += p.r;
                    g += p.g;
                    b += p.b;
                }
            }
            out.Set(x, y, {ToByte(r / 9), ToByte(g / 9), ToByte(b / 9), 255});
        }
    }
    return out;
}

}  // namespace

engine::Image BlurRenderer::BlurImage(const engine::Image& screen, const ShaderParams& params) {
    if (screen.empty()) return {};
    // The clamp keeps the shift defined and the step within 1 to 256. A downRes of 2 gives a step
    // of 4, so 1920x1080 becomes 480x270.
    const int step = 1 << std::clamp(params.downRes, 0, 8);
    const int w = std::max(1, screen.width() / step);
    const int h = std::max(1, screen.height() / step);
    engine::Image small(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Averaging the whole cell rather than sampling keeps thin lines from flickering.
            float r = 0, g = 0, b = 0;
            int count = 0;
            // The upper bounds matter when a side is shorter than the step: 3 pixels at step 4
            // make one cell of 3. Each cell starts inside the picture, so count is at least 1.
            for (int sy = y * step; sy < std::min(screen.height(), (y + 1) * step); ++sy) {
                for (int sx = x * step; sx < std::min(screen.width(), (x + 1) * step); ++sx) {
                    engine::Rgba8 p = screen.At(sx, sy);
                    r += p.r;
                    g += p.g;
                    b += p.b;
                    ++count;
                }
            }
            small.Set(x, y, {ToByte(r / count), ToByte(g / count), ToByte(b / count), 255});
        }
    }
    for (int i = 0; i < params.iterations; ++i) small = BoxPass(small);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            engine::Rgba8 p = small.At(x, y);
            const float grey = 0.299f * p.r + 0.587f * p.g + 0.114f * p.b;
            // Saturation 0 gives plain grey and 1 keeps the colour; brightness scales the result.
            // With the defaults, (200, 100, 100) has grey 129.9, so its red becomes (129.9 + 70.1
            // * 0.7) * 0.6, about 107.
            auto tone = [&](float c) { return (grey + (c - grey) * params.saturation) * params.brightness; };
            small.Set(x, y, {ToByte(tone(p.r)), ToByte(tone(p.g)), ToByte(tone(p.b)), 255});
        }
    }
    return small;
}

engine::TextureHandle BlurRenderer::GetBlur(const ShaderParams& params) {
    engine::RenderSystem* system = engine::RenderSystem::Current();
    if (!system) return {};
    engine::Image blurred = BlurImage(system->renderer().ReadPixels(), params);
    if (blurred.empty()) return {};
    auto texture = system->renderer().CreateTexture(blurred);
    return texture ? texture.value() : engine::TextureHandle{};
}

void BlurRenderer::FreeBlur(engine::TextureHandle texture) {
    if (engine::RenderSystem* system = engine::RenderSystem::Current())
        system->renderer().UnloadTexture(texture);
}

}  // namespace VelmorLib::Blur
