#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// Which way a capsule's round ends point.
ENGINE_ENUM(CapsuleDirection, Vertical, Horizontal)

/// A box with round ends: `size` is the full extent; the ends' radius is half the short side.
/// Made of two circles and a box, so it slides over chain seams without catching.
class CapsuleCollider : public Collider {
public:
    Vec2 size{0.5f, 1};
    CapsuleDirection direction = CapsuleDirection::Vertical;
    ENGINE_FIELDS(CapsuleCollider, size, direction)

    /// Resizes the capsule at run time.
    void SetSize(Vec2 value);

    std::string FieldFault() const override;

protected:
    void BuildShapes(ShapeSink& sink) override;
};

}  // namespace engine
