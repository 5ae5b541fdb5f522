#pragma once

#include "engine/core/Math.h"

namespace engine {

/// An axis-aligned rectangle: `x, y` is the corner with the smallest coordinates (top-left on the
/// screen, bottom-left in the world), `width` and `height` extend from it.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool empty() const { return width <= 0 || height <= 0; }
    /// Half-open on the far edges, so rects that share an edge never both contain a point.
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    /// The overlap of two rects; empty (zero size) when they do not overlap.
    static constexpr Rect Intersect(const Rect& a, const Rect& b) {
        float x0 = std::max(a.x, b.x);
        float y0 = std::max(a.y, b.y);
        float x1 = std::min(a.x + a.width, b.x + b.width);
        float y1 = std::min(a.y + a.height, b.y + b.height);
        if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    static constexpr Rect FromMinMax(Vec2 lo, Vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
    constexpr bool operator==(const Rect&) const = default;
};

/// A size in whole pixels (render targets, textures, images).
struct PixelSize {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PixelSize&) const = default;
};

}  // namespace engine
