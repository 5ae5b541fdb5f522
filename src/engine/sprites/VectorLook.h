#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/sprites/VectorShape.h"

namespace engine {

/// A drawing made of vector shapes: what a sprite variant shows when it has no image. On a stick
/// figure a "Hat" variant is drawn in the head's frame (origin at its centre, x forward, y up, one
/// unit = the head radius) and any other category in the torso's frame (origin at the hip, y up the
/// spine, one unit = the spine's length); a SpriteRenderer draws it in its object's local units.
struct VectorLook {
    /// Drawn over the wearer, in order.
    std::vector<VectorShape> shapes;
    /// Drawn behind the wearer's limbs (capes, backpacks, hair behind the head).
    std::vector<VectorShape> backShapes;
    /// Limbs and spine of a figure wearing it; alpha 0 keeps the figure's own colour.
    Color boneColor{0, 0, 0, 0};
    /// Head disc of a figure wearing it; alpha 0 keeps the figure's own colour.
    Color headColor{0, 0, 0, 0};
    ENGINE_FIELDS(VectorLook, shapes, backShapes, boneColor, headColor)

    bool empty() const {
        return shapes.empty() && backShapes.empty() && boneColor.a <= 0 && headColor.a <= 0;
    }
};

}  // namespace engine
