#pragma once

#include <memory>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;

namespace detail {
struct WorldState;
struct BodyHost;
}  // namespace detail

/// How a body moves: pushed by forces and contacts, moved only by its velocity (or by writing its
/// transform), or not at all.
ENGINE_ENUM(BodyType, Dynamic, Kinematic, Static)

/// How AddForce applies its vector: a continuous force over the next step (newtons), or an
/// instantaneous change of momentum (newton-seconds).
enum class ForceMode { Force, Impulse };

/// A rigid body for its object and the colliders on it and on its children (down to the next
/// Body). Exists in the world while enabled on an active object. After each step a dynamic or
/// kinematic body writes its pose to its object. Writing the object's transform directly
/// teleports a dynamic or static body before the next step (velocity kept); a kinematic body that
/// has taken a step is instead moved there by velocity over the next step, so what stands on it
/// rides along, and velocity() reads that motion until the step after.
class Body final : public Component {
public:
    /// Dynamic, kinematic or static.
    BodyType bodyType = BodyType::Dynamic;
    /// Total mass; the colliders' densities are set so their areas add up to it.
    float mass = 1;
    /// Multiplies world gravity for this body.
    float gravityScale = 1;
    /// Velocity damping per second (0 = none).
    float linearDrag = 0;
    /// Angular velocity damping per second.
    float angularDrag = 0.05f;
    /// Keeps the body upright whatever touches it.
    bool fixedRotation = false;
    /// Off: the body and its colliders are out of the simulation (no contacts, no queries).
    bool simulated = true;
    /// Sweeps fast moves against other moving bodies too (scenery is always swept).
    bool continuous = false;
    /// Lets a body at rest sleep until something touches it.
    bool canSleep = true;
    ENGINE_FIELDS(Body, bodyType, mass, gravityScale, linearDrag, angularDrag, fixedRotation, simulated,
                  continuous, canSleep)

    Body();
    ~Body() override;

    // The fields above may be written at any time: they reach the simulation before the next
    // step. These setters write a field and apply it at once.
    /// Changes how the body moves; its triggers move to or from a companion body as needed.
    void SetBodyType(BodyType type);
    /// Spreads a new total mass over the colliders.
    void SetMass(float value);
    /// Sets gravityScale and applies it.
    void SetGravityScale(float value);
    /// Sets linearDrag and applies it.
    void SetLinearDrag(float value);
    /// Sets angularDrag and applies it.
    void SetAngularDrag(float value);
    /// Sets fixedRotation and applies it.
    void SetFixedRotation(bool value);
    /// Takes the body out of the simulation or puts it back; leaving sends exit events at once.
    void SetSimulated(bool value);
    /// Sets continuous and applies it.
    void SetContinuous(bool value);
    /// Sets canSleep and applies it.
    void SetCanSleep(bool value);

    /// Linear velocity in units per second.
    Vec2 velocity() const;
    void SetVelocity(Vec2 velocity);
    /// Angular velocity in degrees per second, counter-clockwise.
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    /// Velocity of a world point moving with the body.
    Vec2 PointVelocity(Vec2 worldPoint) const;

    /// Pushes at the centre of mass. A Force lasts for the next step only: apply it every
    /// step (OnPhysicsStep) for a continuous push. Only dynamic bodies react.
    void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
    /// Pushes at a world point, which may also spin the body.
    void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode = ForceMode::Force);
    /// Turns the body: torque in newton-metres, or an angular impulse.
    void AddTorque(float torque, ForceMode mode = ForceMode::Force);

    bool IsAwake() const;
    void WakeUp();
    void Sleep();

    /// The body's pose in the simulation, which takes a direct transform write at the next step
    /// (the object's pose while the body is not in the world).
    Vec2 position() const;
    /// Degrees, counter-clockwise.
    float rotation() const;
    /// Centre of mass in world units.
    Vec2 worldCenterOfMass() const;
    /// Whether the body currently exists in the world.
    bool IsInWorld() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct detail::WorldState;

    // Brings the Box2D body in line with the fields.
    void ApplyFields();

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<detail::BodyHost> host_;
    // Velocities set while the body is out of the world, applied when it is made.
    Vec2 pendingVelocity_{};
    float pendingAngularVelocity_ = 0;
    bool massReported_ = false;
};

}  // namespace engine
