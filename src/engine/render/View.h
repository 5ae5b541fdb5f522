#pragma once

#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace engine {

/// An orthographic look at the world, mapping world units (y up) to screen pixels (y down). The
/// main camera fills one in each frame; input uses it to turn touches into world points.
struct View {
    /// World point shown at the middle of the viewport.
    Vec2 centre;
    /// Half the visible world height, in world units; the width follows the viewport's aspect.
    float halfHeight = 5;
    /// The pixels the world is drawn into.
    Rect viewport{0, 0, 1280, 720};

    /// Screen pixels per world unit (the same on both axes).
    float PixelsPerUnit() const;
    /// Half the visible world width, in world units.
    float HalfWidth() const;
    Vec2 WorldToScreen(Vec2 world) const;
    Vec2 ScreenToWorld(Vec2 screen) const;
    /// The visible part of the world (x, y is its bottom-left corner).
    Rect VisibleWorld() const;
};

}  // namespace engine
