/*
 * Converts colours between floats and bytes and fills clipped rectangles; the sized constructor
 * allocates the pixels and then fills them the same way.
 */
#include "engine/render/Image.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {
std::uint8_t ToByte(float channel) {
    // Clamping first keeps the result within a byte; 0.5 becomes 127.5 and rounds to 128.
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
    // Leaves both the size and the buffer empty, so empty() holds.
    if (width <= 0 || height <= 0) return;
    size_ = {width, height};
    pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    FillRect(0, 0, width, height, fill);
}

void Image::FillRect(int x, int y, int width, int height, Rgba8 pixel) {
    int x0 = std::max(x, 0);
    int y0 = std::max(y, 0);
    int x1 = std::min(x + width, size_.width);
    int y1 = std::min(y + height, size_.height);
    // Must come before the first Set, which does no bounds check. An x of -3 with width 10 leaves
    // columns 0 to 6.
    if (x0 >= x1 || y0 >= y1) return;
    // One row set pixel by pixel, the others copied from it: a frame is cleared this way.
    for (int col = x0; col < x1; ++col) Set(col, y0, pixel);
    const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
    for (int row = y0 + 1; row < y1; ++row)
        std::memcpy(&pixels_[Offset(x0, row)], &pixels_[Offset(x0, y0)], bytes);
}

}  // namespace engine
