/*
 * Converts colours between floats and bytes and keeps pictures as one packed byte array without
 * padding between rows. The constructor sizes the array and fills it through FillRect, which clips
 * and then writes with Set. At and Set use the same offset formula and check no bounds.
 */
#include "engine/render/Image.h"

#include <cmath>

namespace engine {

namespace {
std::uint8_t ToByte(float channel) {
    // Clamping first keeps the result in a byte: 0.5 gives 127.5 and rounds to 128, 1.7 gives 255.
    return static_cast<std::uint8_t>(std::lround(math::Clamp01(channel) * 255.0f));
}
}  // namespace

Rgba8 ToRgba8(Color color) {
    return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

Color ToColor(Rgba8 pixel) {
    return {pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f, pixel.a / 255.0f};
}

Image::Image(int width, int height, Rgba8 fill) {
    if (width <= 0 || height <= 0) return;
    size_ = {width, height};
    pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    FillRect(0, 0, width, height, fill);
}

Rgba8 Image::At(int x, int y) const {
    // In an image 10 pixels wide, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const std::uint8_t* p = &pixels_[(static_cast<size_t>(y) * size_.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, Rgba8 pixel) {
    std::uint8_t* p = &pixels_[(static_cast<size_t>(y) * size_.width + x) * 4];
    p[0] = pixel.r;
    p[1] = pixel.g;
    p[2] = pixel.b;
    p[3] = pixel.a;
}

void Image::FillRect(int x, int y, int width, int height, Rgba8 pixel) {
    int x0 = std::max(x, 0);
    int y0 = std::max(y, 0);
    int x1 = std::min(x + width, size_.width);
    int y1 = std::min(y + height, size_.height);
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col) Set(col, row, pixel);
}

}  // namespace engine
