#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace engine {

/// One pixel, 8 bits per channel, straight (not premultiplied) alpha.
struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

/// The 8-bit pixel a colour becomes when drawn (channels clamped to 0..1 and rounded).
Rgba8 ToRgba8(Color color);
Color ToColor(Rgba8 pixel);

/// An RGBA8 picture in memory: rows top to bottom, 4 bytes per pixel in R, G, B, A order.
class Image {
public:
    Image() = default;
    /// A `width` x `height` image filled with `fill`; negative sizes make an empty image.
    Image(int width, int height, Rgba8 fill = {});

    int width() const { return size_.width; }
    int height() const { return size_.height; }
    PixelSize size() const { return size_; }
    bool empty() const { return pixels_.empty(); }
    /// @warning (x, y) must be inside the image; use InBounds first for positions from outside.
    Rgba8 At(int x, int y) const {
        const std::uint8_t* p = &pixels_[Offset(x, y)];
        return {p[0], p[1], p[2], p[3]};
    }
    void Set(int x, int y, Rgba8 pixel) {
        std::uint8_t* p = &pixels_[Offset(x, y)];
        p[0] = pixel.r;
        p[1] = pixel.g;
        p[2] = pixel.b;
        p[3] = pixel.a;
    }
    bool InBounds(int x, int y) const { return x >= 0 && y >= 0 && x < size_.width && y < size_.height; }
    /// Sets the pixels of the rectangle (clipped to the image) to `pixel`.
    void FillRect(int x, int y, int width, int height, Rgba8 pixel);

    /// The raw bytes, width * height * 4 of them.
    const std::vector<std::uint8_t>& bytes() const { return pixels_; }
    std::vector<std::uint8_t>& bytes() { return pixels_; }

private:
    size_t Offset(int x, int y) const {
        return (static_cast<size_t>(y) * static_cast<size_t>(size_.width) + static_cast<size_t>(x)) * 4;
    }

    PixelSize size_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
