/*
 * Builds a rigid Box2D weld from the two resolved bodies and anchors it is given.
 */
#include "engine/physics/FixedJoint.h"

#include "engine/physics/WorldInternals.h"

namespace engine {

b2Joint* FixedJoint::Create(b2World& world, const Frame& frame) {
    b2WeldJointDef def;
    def.bodyA = frame.a;
    def.bodyB = frame.b;
    def.localAnchorA = detail::ToB2(frame.localAnchorA);
    def.localAnchorB = detail::ToB2(frame.localAnchorB);
    // The present angle difference becomes the rest angle: bodies at 0.2 and 0.5 rad are held 0.3
    // apart.
    def.referenceAngle = frame.b->GetAngle() - frame.a->GetAngle();
    def.collideConnected = enableCollision;
    // Zero stiffness makes Box2D's weld rigid.
    def.stiffness = 0;
    def.damping = 0;
    return world.CreateJoint(&def);
}

}  // namespace engine
