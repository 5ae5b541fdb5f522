#pragma once

#include <cstdint>
#include <vector>

#include "engine/camera/CameraState.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

/// A camera placement the CameraBrain can cut or blend to. It follows `follow` (when set) by
/// moving its own object, damped per axis; the live one with the highest priority is what the
/// main camera shows.
class VirtualCamera final : public Component {
public:
    /// Higher wins; may be changed at any time (ties go to the one enabled or raised last).
    int priority = 10;
    /// What to keep in view; none: the camera stays where its object is.
    Ref<Transform> follow;
    /// Added to the followed point, in world units.
    Vec2 followOffset;
    /// Per axis, about the seconds it takes to close 99% of a gap to the target; 0 snaps.
    Vec2 damping{0.5f, 0.5f};
    /// Half the visible height in world units.
    float orthographicSize = 5;
    /// Seconds of the target's velocity to look ahead of it; 0 is off.
    float lookahead = 0;
    ENGINE_FIELDS(VirtualCamera, priority, follow, followOffset, damping, orthographicSize, lookahead)

    VirtualCamera() = default;
    ~VirtualCamera() override;

    /// Where this camera looks now and how much it shows.
    CameraState State() const;
    /// Jumps to the target at once (after a teleport), dropping the damping lag and the lookahead.
    void SnapToTarget();

    /// Moves toward the target for this frame; once a frame whoever calls it first (the brain,
    /// or the camera's own late frame).
    void UpdateState();

    /// Enabled virtual cameras not being destroyed, in the order they were enabled.
    static std::vector<VirtualCamera*> Live();
    /// Grows each time the camera is enabled or its priority raised: the tie-break.
    std::uint64_t liveSince() const { return liveSince_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    Vec2 TargetPoint() const;

    bool listed_ = false;
    std::uint64_t liveSince_ = 0;
    int seenPriority_ = 0;
    std::uint64_t updatedFrame_ = ~std::uint64_t{0};
    const Transform* followed_ = nullptr;
    bool snapNext_ = true;
    Vec2 lastTarget_;
    Vec2 targetVelocity_;
};

}  // namespace engine
