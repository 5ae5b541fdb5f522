#pragma once

#include "engine/core/Math.h"

namespace engine {

class Collider;

/// One hit of a ray cast.
struct RayHit {
    /// The collider hit. Valid until colliders change (enable, disable, destroy): do not keep
    /// it across frames, keep a Ref.
    Collider* collider = nullptr;
    /// Where the ray meets the collider's surface; the ray's origin when it starts inside.
    Vec2 point{};
    /// Surface normal at `point`; the reversed ray direction when the ray starts inside.
    Vec2 normal{};
    /// Distance from the origin to `point`; 0 when the ray starts inside the collider.
    float distance = 0;
    /// `distance` as a fraction of the cast length.
    float fraction = 0;
};

}  // namespace engine
