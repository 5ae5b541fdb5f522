#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Queries.h"

namespace engine {

class Collider;

namespace detail {
struct WorldState;
}

/// The 2D physics of one engine: owns the Box2D world, steps it with the engine's fixed step,
/// keeps bodies and their scene objects in step both ways, and delivers contact events after
/// each step.
///
/// Finding it: PhysicsWorld::Current() is the current engine's world. It is made on first use
/// (the first body, collider, joint or query) and installed as a system of that engine; it lives
/// on a "Physics World" object of the engine's persistent scene and goes with the engine. Game
/// code never creates or wires one.
///
/// Moving triggers: Box2D makes no contacts between two non-dynamic bodies, so a trigger on a
/// kinematic body (or on a static one that its transform has moved) would never see scenery.
/// Such trigger colliders live on a companion dynamic body without gravity, mass effect or
/// sleep, which follows its owner (same velocity each step, same pose); contacts it makes are
/// reported as the owner's.
class PhysicsWorld final : public System {
public:
    /// The current engine's world, made on first use. Without any engine, a detached world that
    /// is never stepped (and an error in the log).
    static PhysicsWorld& Current();
    /// The current engine's world when it exists; never makes one.
    static PhysicsWorld* CurrentOrNull();
    /// The world of `engine`, made and installed when it has none yet.
    static PhysicsWorld& Install(Engine& engine);

    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld() override;

    /// World gravity in units per second squared; (0, -9.81) to start with.
    Vec2 gravity() const;
    void SetGravity(Vec2 gravity);
    /// Whether ray casts and overlaps report trigger colliders; off by default, so probes see
    /// only solid scenery.
    bool queriesHitTriggers = false;
    /// Solver iterations per step.
    int velocityIterations = 8;
    int positionIterations = 3;

    /// Every collider the ray meets within `distance`, nearest first (ties by enable order),
    /// one entry per collider, at most `capacity`. A ray starting inside a solid collider reports
    /// it at distance 0. Allocates nothing.
    int RayCast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask, RayHit* buffer,
                int capacity);
    /// The nearest hit, if any.
    std::optional<RayHit> RayCastFirst(Vec2 origin, Vec2 direction, float distance,
                                       uint32_t layerMask = LayerMask::kDefaultQueries);
    /// A collider containing the point (the first enabled one when several do), or null.
    Collider* OverlapPoint(Vec2 point, uint32_t layerMask = LayerMask::kDefaultQueries);
    /// Colliders containing the point, first enabled first; returns how many were written.
    int OverlapPoint(Vec2 point, uint32_t layerMask, Collider** buffer, int capacity);
    /// Colliders overlapping the circle, first enabled first.
    int OverlapCircle(Vec2 center, float radius, uint32_t layerMask, Collider** buffer, int capacity);
    /// Colliders overlapping the box (`size` full extents, `angle` in degrees), first enabled first.
    int OverlapBox(Vec2 center, Vec2 size, float angle, uint32_t layerMask, Collider** buffer, int capacity);

    /// Moves bodies whose objects were written since the last step now. Steps and queries do it
    /// themselves; call it only to read Box2D-side state right after a transform write.
    void SyncTransforms();

    /// Bodies in the Box2D world (implicit static bodies, trigger companions and the world's
    /// ground anchor included); for tests and tools.
    int BodyCount() const;
    /// Collider pairs currently touching.
    int TouchingPairCount() const;

    void BeforePhysicsStep() override;
    void PhysicsStep(float dt) override;
    void AfterPhysicsStep() override;
    void EndFrame() override;

    /// Engine-internal state (engine/physics only).
    detail::WorldState& state() { return *state_; }

private:
    struct Token {};

public:
    /// Made through Current or Install only (the token is private).
    PhysicsWorld(Token, Engine* engine);

private:
    Engine* engine_;
    std::unique_ptr<detail::WorldState> state_;
};

}  // namespace engine
