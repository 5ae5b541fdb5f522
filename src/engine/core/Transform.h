#pragma once

#include "engine/core/Math.h"

namespace engine {

class GameObject;

/// A 2D affine pose: world = origin + basis * local.
struct Pose2D {
    Vec2 origin;
    Vec2 axisX{1, 0};    ///< image of local +x (rotation and scale included)
    Vec2 axisY{0, 1};    ///< image of local +y
    float rotation = 0;  ///< degrees; rotations add down the tree whatever the scales
    float z = 0;

    Vec2 Apply(Vec2 local) const { return origin + axisX * local.x + axisY * local.y; }
    Vec2 ApplyDirection(Vec2 local) const { return axisX * local.x + axisY * local.y; }
    /// Inverse of Apply; a degenerate (zero-scale) pose maps everything to the origin.
    Vec2 Invert(Vec2 world) const;
};

/// Position, z rotation and scale of a scene object relative to its parent.
/// Every scene object has exactly one, owned by the object itself.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }
    /// The parent's transform, or nullptr for a root object.
    Transform* parent() const;

    const Vec3& localPosition() const { return localPosition_; }
    float localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalPosition(Vec2 p) { SetLocalPosition(Vec3(p, localPosition_.z)); }
    void SetLocalRotation(float degrees);
    void SetLocalScale(Vec3 s);
    void SetLocalScale(Vec2 s) { SetLocalScale(Vec3(s.x, s.y, localScale_.z)); }

    /// World pose, composed from the parents'; kept until this object or a parent moves.
    Pose2D WorldPose() const;
    Vec3 position() const;
    Vec2 position2D() const { return position().xy(); }
    float rotation() const;
    /// World scale as the product of the scales up the tree.
    Vec2 lossyScale() const;
    void SetPosition(Vec3 world);
    void SetPosition(Vec2 world) { SetPosition(Vec3(world, position().z)); }
    void SetRotation(float worldDegrees);

    /// Unit vectors of the object's local +x and +y in the world (rotation only).
    Vec2 right() const { return math::Direction(rotation()); }
    Vec2 up() const { return math::Direction(rotation() + 90.0f); }

    Vec2 TransformPoint(Vec2 local) const { return WorldPose().Apply(local); }
    Vec2 InverseTransformPoint(Vec2 world) const { return WorldPose().Invert(world); }
    Vec2 TransformDirection(Vec2 local) const { return math::Rotate(local, rotation()); }
    Vec2 InverseTransformDirection(Vec2 world) const { return math::Rotate(world, -rotation()); }

    /// Sets the world pose without telling attached bodies: the physics layer writes
    /// simulated poses back through this so they are not mistaken for teleports.
    void SetWorldFromSimulation(Vec2 position, float degrees);

private:
    friend class GameObject;
    void Changed();

    GameObject& owner_;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    // Every move reaches the subtree through GameObject::NotifyMoved, which clears this.
    mutable Pose2D world_;
    mutable bool worldKnown_ = false;
};

}  // namespace engine
