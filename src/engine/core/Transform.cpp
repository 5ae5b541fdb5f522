/*
 * Turns local position, rotation and scale into world poses and back. The setters go through
 * Changed, which has the owner spread the move, while WorldPose rebuilds a cleared cache on demand
 * by asking the parent for its own pose first. SetWorldFromSimulation bypasses Changed and looks
 * after the cache itself.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"

namespace engine {

Vec2 Pose2D::Invert(Vec2 world) const {
    // Solves origin + axisX * x + axisY * y = world by Cramer's rule. With origin (1,0), axes
    // (2,0) and (0,2) and world (5,4), d is (4,4), det is 4 and the result is (2,2).
    float det = Vec2::Cross(axisX, axisY);
    if (std::fabs(det) < 1e-12f) return {};
    Vec2 d = world - origin;
    return {Vec2::Cross(d, axisY) / det, Vec2::Cross(axisX, d) / det};
}

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

void Transform::Changed() {
    owner_.NotifyMoved();
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Changed();
}

void Transform::SetLocalRotation(float degrees) {
    localRotation_ = degrees;
    Changed();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Changed();
}

Pose2D Transform::WorldPose() const {
    if (worldKnown_) return world_;
    Pose2D local;
    Vec2 rx = math::Direction(localRotation_);
    Vec2 ry{-rx.y, rx.x};
    local.origin = localPosition_.xy();
    local.axisX = rx * localScale_.x;
    local.axisY = ry * localScale_.y;
    local.rotation = localRotation_;
    local.z = localPosition_.z;
    const Transform* p = parent();
    if (!p) {
        world_ = local;
    } else {
        const Pose2D pw = p->WorldPose();
        world_.origin = pw.Apply(local.origin);
        world_.axisX = pw.ApplyDirection(local.axisX);
        world_.axisY = pw.ApplyDirection(local.axisY);
        // Added separately, because a parent with uneven scale can skew the axes until no angle
        // can be read from them.
        world_.rotation = pw.rotation + local.rotation;
        world_.z = pw.z + local.z;
    }
    worldKnown_ = true;
    return world_;
}

Vec3 Transform::position() const {
    const Pose2D w = WorldPose();
    return {w.origin, w.z};
}

float Transform::rotation() const {
    float r = localRotation_;
    for (const Transform* p = parent(); p; p = p->parent()) r += p->localRotation_;
    return r;
}

Vec2 Transform::lossyScale() const {
    Vec2 s{localScale_.x, localScale_.y};
    for (const Transform* p = parent(); p; p = p->parent()) {
        s.x *= p->localScale_.x;
        s.y *= p->localScale_.y;
    }
    return s;
}

void Transform::SetPosition(Vec3 world) {
    const Transform* p = parent();
    if (!p) {
        SetLocalPosition(world);
        return;
    }
    Pose2D pw = p->WorldPose();
    SetLocalPosition(Vec3(pw.Invert(world.xy()), world.z - pw.z));
}

void Transform::SetRotation(float worldDegrees) {
    const Transform* p = parent();
    SetLocalRotation(p ? worldDegrees - p->rotation() : worldDegrees);
}

void Transform::SetWorldFromSimulation(Vec2 position, float degrees) {
    const Transform* p = parent();
    // Cleared by hand, since this path skips Changed; otherwise WorldPose would go on returning
    // the pose from before the step.
    worldKnown_ = false;
    if (!p) {
        localPosition_.x = position.x;
        localPosition_.y = position.y;
        localRotation_ = degrees;
    } else {
        Pose2D pw = p->WorldPose();
        Vec2 l = pw.Invert(position);
        localPosition_.x = l.x;
        localPosition_.y = l.y;
        localRotation_ = degrees - pw.rotation;
    }
    // Children with bodies of their own were carried along: they must hear about it.
    for (auto& c : owner_.children()) c->NotifyMoved();
}

}  // namespace engine
