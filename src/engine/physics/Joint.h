#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Body.h"

class b2Body;
class b2Joint;
class b2World;

namespace engine {

class PhysicsWorld;

namespace detail {
struct WorldState;
class ContactTracker;
}  // namespace detail

/// Base of the joints: ties the Body on this object to `connectedBody`, or to a fixed point of
/// the world when that is empty. The joint exists while it is enabled and both bodies are in
/// the world (it waits for them otherwise); disabling the component releases the bodies.
/// Anchors are read when the joint is made: to move them, set them and enable it again.
class Joint : public Component {
public:
    /// The other body; empty ties this one to the world.
    Ref<Body> connectedBody;
    /// Attachment point on this body, in its frame (world units, rotation only).
    Vec2 anchor{};
    /// Attachment point on the connected body in its frame, or a world point without one.
    Vec2 connectedAnchor{};
    /// Puts connectedAnchor where `anchor` is when the joint is made, so it holds the bodies as
    /// they are.
    /// @warning On by default: turn it off to place connectedAnchor yourself.
    bool autoConfigureConnectedAnchor = true;
    /// Whether the two joined bodies still collide with each other.
    bool enableCollision = false;
    ENGINE_FIELDS(Joint, connectedBody, anchor, connectedAnchor, autoConfigureConnectedAnchor,
                  enableCollision)

    Joint();
    ~Joint() override;

    /// Whether the joint is currently acting (enabled and both bodies in the world).
    bool IsConnected() const { return joint_ != nullptr; }
    /// The Body this joint belongs to (on the same object), or null.
    Body* body() const;
    /// Force the joint applied in the last step, in newtons.
    Vec2 reactionForce() const;
    /// Torque the joint applied in the last step.
    float reactionTorque() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

    /// Anchors resolved for the Box2D bodies being joined: `a` is the connected body (or the
    /// world's ground), `b` this one.
    struct Frame {
        b2Body* a = nullptr;
        b2Body* b = nullptr;
        Vec2 localAnchorA{};
        Vec2 localAnchorB{};
        bool toWorld = false;
    };
    /// Makes the Box2D joint from the fields.
    virtual b2Joint* Create(b2World& world, const Frame& frame) = 0;
    /// Pushes fields game code may change every step into the live joint.
    virtual void Sync(b2Joint& /*joint*/) {}
    /// The live Box2D joint, or null.
    b2Joint* joint() const { return joint_; }

private:
    friend struct detail::WorldState;
    friend class detail::ContactTracker;

    PhysicsWorld* world_ = nullptr;
    b2Joint* joint_ = nullptr;
    bool reportedMissingBody_ = false;
};

}  // namespace engine
