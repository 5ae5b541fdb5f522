#pragma once

#include <functional>

#include "engine/core/Math.h"

namespace engine {
class Component;
class Transform;
}  // namespace engine

namespace korvex {

/// What ghosts ask of the course parts they touch without being runners: hook points (their
/// highlights for the watched ghost) and the course key. A slot left empty is a part the build
/// or scene lacks; ghosts then skip the call. Main thread only; the parts fill their slots
/// when they start and clear them when they go.
struct GhostLinks {
    /// The hook point in range of `position` for a runner facing `facing` (-1 left, 1 right);
    /// null when none.
    std::function<engine::Component*(engine::Vec2 position, float facing)> getHookInRange;
    std::function<void(engine::Component& hookPoint, bool inRange)> setInRange;
    std::function<void(engine::Component& hookPoint, bool hooked)> setHooked;
    /// A ghost takes the course key (not the player's key): the key and its dispenser react.
    std::function<void(engine::Transform& taker)> takeKeyAsGhost;

    static GhostLinks& Get() {
        static GhostLinks links;
        return links;
    }
    static void Reset() { Get() = GhostLinks{}; }
};

}  // namespace korvex
