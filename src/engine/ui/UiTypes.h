#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Math.h"

namespace engine {

/// Where content sits inside a box: text in its label, children in a layout group.
ENGINE_ENUM(UiAlign, TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight)

/// The alignment as fractions of the free space: x 0 left .. 1 right, y 0 top .. 1 bottom.
constexpr Vec2 AlignFractions(UiAlign align) {
    const int i = static_cast<int>(align);
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

/// Space kept free inside a box's edges, in canvas units.
struct UiPadding {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
    ENGINE_FIELDS(UiPadding, left, right, top, bottom)
};

}  // namespace engine
