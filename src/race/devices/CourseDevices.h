#pragma once

#include <cstdint>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace korvex {

class Mover;

/// Starts the finishing run-out of any runner that enters, bots included.
class JumpTrigger : public engine::Component {
public:
    /// Not read.
    int32_t direction = 0;
    ENGINE_FIELDS(JumpTrigger, direction)

protected:
    void OnTriggerEnter(engine::Collider& other) override;
};

/// Bots inside it do not jump.
class NoJumpArea : public engine::Component {
protected:
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

/// Plays "Enter" and "Exit" as the player's runner goes in and out.
class Igloo : public engine::Component {
public:
    engine::Ref<engine::Animator> iglooAnim;
    ENGINE_FIELDS(Igloo, iglooAnim)

protected:
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

/// Hands the view to its camera while the player's runner is inside.
class ChangeCamera : public engine::Component {
public:
    /// Above the race camera's 10 while the player is inside.
    static constexpr int kInsidePriority = 15;

    engine::Ref<engine::VirtualCamera> Vcam;
    ENGINE_FIELDS(ChangeCamera, Vcam)

protected:
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

/// The tip of a piston; its animation's "Smash" event lands here.
class PistonTip : public engine::Component {
public:
    ENGINE_METHODS(PistonTip, Smash)
    void Smash() {}
};

/// A ball rolling on its mover: spins toward the way it moves, easing into each turn.
class BolaPreguica : public engine::Component {
public:
    /// Degrees per second at full spin.
    float rotationVelocity = 180;
    float accelerationFactor = 0.2f;
    engine::Ref<engine::Transform> childSprite;
    ENGINE_FIELDS(BolaPreguica, rotationVelocity, accelerationFactor, childSprite)

    engine::Ref<Mover> mover;
    float rotationSpeed = 0;

protected:
    void OnCreate() override;
    void OnFrame() override;
};

/// A box: centre and extents.
struct Bounds3 {
    engine::Vec3 center{};
    engine::Vec3 extents{};
    ENGINE_FIELDS(Bounds3, center, extents)
};

/// The course's border. The outer one publishes its box for the camera and the map; the art it
/// describes is built in the course editor, so in play the component goes once it has done that.
class MapBorders : public engine::Component {
public:
    static Bounds3& bounds();

    bool inner = true;
    Bounds3 boundaries{};
    // The rest serves the course editor.
    float padding = 4;
    float topExtraPadding = 0;
    std::string material;
    float textureScale = 1;
    std::string sortingLayer;
    int32_t sortingOrder = 0;
    engine::Vec2 gridScale{0.5f, 0.5f};
    bool adjust = false;
    ENGINE_FIELDS(MapBorders, inner, boundaries, padding, topExtraPadding, material, textureScale,
                  sortingLayer, sortingOrder, gridScale, adjust)

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
