#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

#include "engine/render/Image.h"
#include "engine/render/ImageRenderer.h"
#include "engine/render/Renderer.h"

namespace engine {
// Readable failures: "(200, 30, 40, 255)" instead of a byte dump.
inline void PrintTo(const Rgba8& p, std::ostream* os) {
    *os << '(' << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ')';
}
}  // namespace engine

namespace korvex::test {

inline constexpr engine::Color kWhite{1, 1, 1, 1};
inline constexpr engine::Color kBlack{0, 0, 0, 1};
inline constexpr engine::Color kRed{1, 0, 0, 1};
inline constexpr engine::Color kGreen{0, 1, 0, 1};
inline constexpr engine::Color kBlue{0, 0, 1, 1};
inline constexpr engine::Color kYellow{1, 1, 0, 1};
// The three colour channels all differ, so swapped channels show up in an exact comparison.
inline constexpr engine::Color kInk{0.8f, 0.12f, 0.16f, 1};

inline engine::Rgba8 Px(engine::Color c) {
    return engine::ToRgba8(c);
}

/// Channels within `tolerance` of each other (blending rounds differently per back end).
inline bool Near(engine::Rgba8 a, engine::Rgba8 b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

inline std::unique_ptr<engine::Renderer> Headless(int width, int height) {
    auto made = engine::CreateImageRenderer(width, height);
    EXPECT_TRUE(made.ok()) << made.error();
    return made.ok() ? std::move(made).value() : nullptr;
}

/// A 2x2 picture, one colour per quarter, to see which texel lands where.
inline engine::Image Quarters() {
    engine::Image image(2, 2);
    image.Set(0, 0, Px(kRed));
    image.Set(1, 0, Px({0, 1, 0, 1}));
    image.Set(0, 1, Px(kBlue));
    image.Set(1, 1, Px({1, 1, 0, 1}));
    return image;
}

/// Smallest rect holding every pixel that differs from `background`; empty when none does.
inline engine::Rect InkBounds(const engine::Image& image, engine::Rgba8 background) {
    // The bounds start inside out, so the first differing pixel sets all four, and x1 stays -1 if
    // there is none.
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!Near(image.At(x, y), background, 8)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    // Both ends are inclusive pixel indices, hence the + 1: ink in columns 3 to 5 is 3 wide.
    return {float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1)};
}

}  // namespace korvex::test
