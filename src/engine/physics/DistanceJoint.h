#pragma once

#include "engine/physics/Joint.h"

namespace engine {

/// Keeps the anchors `distance` apart: a rigid rod, or with maxDistanceOnly a rope that only
/// stops them drifting further apart (slack is free). `distance` may be written every step
/// (a rope reeling in).
class DistanceJoint : public Joint {
public:
    float distance = 1;
    /// Sets distance to the anchors' separation when the joint is made.
    /// @warning On by default: turn it off when game code sets distance before enabling.
    bool autoConfigureDistance = true;
    /// Rope: only the maximum length is enforced.
    bool maxDistanceOnly = false;
    ENGINE_FIELDS(DistanceJoint, distance, autoConfigureDistance, maxDistanceOnly)

    /// Current separation of the anchors.
    float currentDistance() const;

protected:
    b2Joint* Create(b2World& world, const Frame& frame) override;
    void Sync(b2Joint& joint) override;

private:
    float appliedDistance_ = -1;
    bool appliedMaxOnly_ = false;
};

}  // namespace engine
