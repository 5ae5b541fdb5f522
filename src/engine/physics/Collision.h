#pragma once

#include "engine/core/Math.h"

namespace engine {

class Collider;

/// What a collision enter or exit tells each side. Both sides get their own copy, seen from
/// their side. The pointers are valid during the call only: keep a Ref to hold on to either.
struct Collision {
    /// The other side's collider.
    Collider* collider = nullptr;
    /// This side's collider (on the receiving object, or on a child when the receiver holds the body).
    Collider* ownCollider = nullptr;
    /// Contact point in world units (the mean of the touching points); zero on exit.
    Vec2 point{};
    /// Unit normal pointing from the other collider toward this one (the way this side is
    /// pushed): a runner landing on the ground gets roughly (0, 1). Zero on exit.
    Vec2 normal{};
    /// This side's velocity minus the other's at the point; its dot with `normal` is negative
    /// while the two close in.
    Vec2 relativeVelocity{};
    /// Touching points in the manifold at the time of the event (0 on exit).
    int contactCount = 0;
};

}  // namespace engine
