#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;

/// A collider shape as the world simulates it, in world units: for drawing the physics
/// world when nothing else draws it (the demo, debugging a course).
struct DebugShape {
    enum class Kind { Polygon, Circle, Polyline, Loop };
    Kind kind = Kind::Polygon;
    /// Polygon/polyline/loop corners; for a circle, its centre.
    std::vector<Vec2> points;
    float radius = 0;
    const Collider* collider = nullptr;
    bool isTrigger = false;
    /// On a dynamic body that is awake.
    bool moving = false;
};

/// Calls `visit` for every shape in the current physics world, in a stable order.
void ForEachDebugShape(const std::function<void(const DebugShape&)>& visit);

}  // namespace engine
