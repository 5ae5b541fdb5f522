/*
 * Turns the component's slider fields into a Box2D prismatic joint and keeps the live joint in
 * step with them. Create reads everything once, including anchors, axis and collision flag; Sync
 * afterwards carries over only limits and motor. Both clean the fields the same way, so their
 * values agree.
 */
#include "engine/physics/SliderJoint.h"

#include <algorithm>

#include "engine/physics/WorldInternals.h"

namespace engine {

namespace {
// Replaces NaN and infinities, so a bad field value never reaches Box2D.
float Finite(float v, float fallback = 0) {
    return std::isfinite(v) ? v : fallback;
}
}  // namespace

float SliderJoint::translation() const {
    auto* j = static_cast<const b2PrismaticJoint*>(IsConnected() ? joint() : nullptr);
    return j ? j->GetJointTranslation() : 0.0f;
}

b2Joint* SliderJoint::Create(b2World& world, const Frame& frame) {
    b2PrismaticJointDef def;
    def.bodyA = frame.a;
    def.bodyB = frame.b;
    def.localAnchorA = detail::ToB2(frame.localAnchorA);
    def.localAnchorB = detail::ToB2(frame.localAnchorB);
    def.localAxisA = detail::ToB2(math::Direction(Finite(angle)));
    // The bodies' relative angle at this moment becomes the one the joint holds.
    def.referenceAngle = frame.b->GetAngle() - frame.a->GetAngle();
    def.collideConnected = enableCollision;
    float lower = Finite(lowerTranslation), upper = Finite(upperTranslation);
    def.enableLimit = useLimits;
    // Limits may be given in either order: 3 and -1 become the range -1 to 3.
    def.lowerTranslation = std::min(lower, upper);
    def.upperTranslation = std::max(lower, upper);
    def.enableMotor = useMotor;
    def.motorSpeed = Finite(motorSpeed);
    def.maxMotorForce = std::max(Finite(maxMotorForce), 0.0f);
    return world.CreateJoint(&def);
}

void SliderJoint::Sync(b2Joint& joint) {
    auto& j = static_cast<b2PrismaticJoint&>(joint);
    // Compared after cleaning, since a raw NaN would differ from the joint's value on every call.
    float lower = Finite(lowerTranslation), upper = Finite(upperTranslation);
    if (j.IsLimitEnabled() != useLimits) j.EnableLimit(useLimits);
    if (j.GetLowerLimit() != std::min(lower, upper) || j.GetUpperLimit() != std::max(lower, upper))
        j.SetLimits(std::min(lower, upper), std::max(lower, upper));
    if (j.IsMotorEnabled() != useMotor) j.EnableMotor(useMotor);
    if (j.GetMotorSpeed() != Finite(motorSpeed)) j.SetMotorSpeed(Finite(motorSpeed));
    float force = std::max(Finite(maxMotorForce), 0.0f);
    if (j.GetMaxMotorForce() != force) j.SetMaxMotorForce(force);
}

}  // namespace engine
