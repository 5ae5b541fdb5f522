/*
 * Connects joint components to live Box2D joints. Enabling one puts it on the world's list and
 * tries to connect it at once; if a body is not there yet, StepJoints tries again on each call,
 * and after that it calls Sync instead. Detaching destroys the Box2D joint and takes the component
 * off the list. A non-null world_ marks a component that is on the list.
 */
#include "engine/physics/Joint.h"

#include <algorithm>

#include "engine/physics/WorldInternals.h"
#include "engine/platform/Log.h"

namespace engine {

Joint::Joint() = default;

Joint::~Joint() {
    // The list holds raw pointers, so a joint must leave it before it dies. After OnDisable world_
    // is null and nothing is left to do.
    if (world_) world_->state().DetachJoint(*this);
}

void Joint::OnEnable() {
    PhysicsWorld::Current().state().AttachJoint(*this);
}

void Joint::OnDisable() {
    if (world_) world_->state().DetachJoint(*this);
}

Body* Joint::body() const {
    return GetComponent<Body>();
}

Vec2 Joint::reactionForce() const {
    if (!joint_) return {};
    // Box2D wants the inverse time step to turn the step's impulse into a force: 0.2 N s over 0.02
    // s is 10 N.
    return detail::FromB2(joint_->GetReactionForce(1.0f / Time::kFixedStep));
}

float Joint::reactionTorque() const {
    return joint_ ? joint_->GetReactionTorque(1.0f / Time::kFixedStep) : 0.0f;
}

namespace detail {

void WorldState::AttachJoint(Joint& joint) {
    if (joint.world_) return;
    joint.world_ = &owner;
    joint.reportedMissingBody_ = false;
    joints.push_back(&joint);
    TryConnect(joint);
}

void WorldState::DetachJoint(Joint& joint) {
    if (joint.joint_) world.DestroyJoint(joint.joint_);
    joint.joint_ = nullptr;
    joints.erase(std::remove(joints.begin(), joints.end(), &joint), joints.end());
    joint.world_ = nullptr;
}

// Returns true only when a live joint exists. False leaves the joint on the list for another try.
bool WorldState::TryConnect(Joint& joint) {
    if (joint.joint_) return true;
    Body* own = joint.body();
    if (!own || !own->host_->body) {
        // Only a missing component is worth a warning; a Body that has no Box2D body yet is waited
        // for silently.
        if (!own && !joint.reportedMissingBody_) {
            joint.reportedMissingBody_ = true;
            Log::Warning(detail::DemangledName(typeid(joint)) + " on \"" + joint.gameObject().name() +
                         "\" has no Body on its object; it waits for one");
        }
        return false;
    }
    b2Body* self = own->host_->body;
    b2Body* other = ground;
    Body* connected = joint.connectedBody.Get();
    if (connected) {
        if (!connected->host_->body) return false;
        other = connected->host_->body;
    }
    if (other == self) {
        if (!joint.reportedMissingBody_) {
            joint.reportedMissingBody_ = true;
            Log::Warning(detail::DemangledName(typeid(joint)) + " on \"" + joint.gameObject().name() +
                         "\" is connected to its own body; it does nothing");
        }
        return false;
    }
    // Anchors are read from the bodies: pending transform writes land first.
    FlushTransforms();

    Joint::Frame frame;
    frame.a = other;
    frame.b = self;
    frame.toWorld = connected == nullptr;
    frame.localAnchorB = joint.anchor;
    if (joint.autoConfigureConnectedAnchor) {
        // Maps the anchor through world space into the other body's frame. Without rotation, a
        // body at (3, 1) with anchor (1, 0) gives world point (4, 1), which is (2, 0) for a body
        // at (2, 1).
        b2Vec2 world = self->GetWorldPoint(ToB2(joint.anchor));
        frame.localAnchorA = FromB2(other->GetLocalPoint(world));
        joint.connectedAnchor = frame.toWorld ? FromB2(world) : frame.localAnchorA;
    } else {
        // The ground sits at the origin unrotated: a world point is its local point.
        frame.localAnchorA = joint.connectedAnchor;
    }
    if (!Finite(frame.localAnchorA) || !Finite(frame.localAnchorB)) return false;
    joint.joint_ = joint.Create(world, frame);
    // Leads from the Box2D joint back to its component.
    if (joint.joint_) joint.joint_->GetUserData().pointer = reinterpret_cast<uintptr_t>(&joint);
    return joint.joint_ != nullptr;
}

void WorldState::StepJoints() {
    for (size_t i = 0; i < joints.size(); ++i) {
        Joint& j = *joints[i];
        if (j.joint_)
            j.Sync(*j.joint_);
        else
            TryConnect(j);
    }
}

}  // namespace detail

}  // namespace engine
