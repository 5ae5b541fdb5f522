#pragma once

#include "engine/physics/Joint.h"

namespace engine {

/// Welds this body to the connected body (or to the world) as they stand when the joint is made:
/// neither moves nor turns relative to the other.
class FixedJoint : public Joint {
protected:
    b2Joint* Create(b2World& world, const Frame& frame) override;
};

}  // namespace engine
