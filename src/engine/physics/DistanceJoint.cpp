#include "engine/physics/DistanceJoint.h"

#include <algorithm>

#include "engine/physics/WorldInternals.h"

namespace engine {

namespace {

float Clean(float distance) {
    return std::isfinite(distance) ? std::max(distance, b2_linearSlop) : b2_linearSlop;
}

// Box2D clamps each limit against the other as it is set: open the range first, then narrow it.
void SetLengths(b2DistanceJoint& j, float distance, bool maxOnly) {
    j.SetMinLength(b2_linearSlop);
    j.SetMaxLength(distance);
    j.SetMinLength(maxOnly ? b2_linearSlop : distance);
    j.SetLength(distance);
}

}  // namespace

float DistanceJoint::currentDistance() const {
    auto* j = static_cast<const b2DistanceJoint*>(IsConnected() ? joint() : nullptr);
    return j ? j->GetCurrentLength() : 0.0f;
}

b2Joint* DistanceJoint::Create(b2World& world, const Frame& frame) {
    if (autoConfigureDistance) {
        b2Vec2 a = frame.a->GetWorldPoint(detail::ToB2(frame.localAnchorA));
        b2Vec2 b = frame.b->GetWorldPoint(detail::ToB2(frame.localAnchorB));
        distance = (b - a).Length();
    }
    float d = Clean(distance);
    b2DistanceJointDef def;
    def.bodyA = frame.a;
    def.bodyB = frame.b;
    def.localAnchorA = detail::ToB2(frame.localAnchorA);
    def.localAnchorB = detail::ToB2(frame.localAnchorB);
    def.collideConnected = enableCollision;
    def.length = d;
    // Without stiffness Box2D's distance joint is a rigid rod between equal limits, and a rope
    // (only the upper limit acts) when the lower one is open.
    def.minLength = maxDistanceOnly ? 0.0f : d;
    def.maxLength = d;
    def.stiffness = 0;
    def.damping = 0;
    appliedDistance_ = d;
    appliedMaxOnly_ = maxDistanceOnly;
    return world.CreateJoint(&def);
}

void DistanceJoint::Sync(b2Joint& joint) {
    float d = Clean(distance);
    if (d == appliedDistance_ && maxDistanceOnly == appliedMaxOnly_) return;
    SetLengths(static_cast<b2DistanceJoint&>(joint), d, maxDistanceOnly);
    // Box2D does not wake bodies for a new length: a rope reeling in a resting body would stall.
    joint.GetBodyA()->SetAwake(true);
    joint.GetBodyB()->SetAwake(true);
    appliedDistance_ = d;
    appliedMaxOnly_ = maxDistanceOnly;
}

}  // namespace engine
