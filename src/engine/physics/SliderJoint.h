#pragma once

#include "engine/physics/Joint.h"

namespace engine {

/// Lets this body slide along one axis relative to the connected body (or the world) and
/// nothing else: no sideways motion, no turning. A zip line sets the anchors and angle and
/// enables it; disabling it lets the body go. Limits and motor may be written every step.
class SliderJoint : public Joint {
public:
    /// Direction of the slide axis in degrees, in the connected body's frame (the world's
    /// without one). Read when the joint is made.
    float angle = 0;
    /// Keeps the translation between lowerTranslation and upperTranslation.
    bool useLimits = false;
    float lowerTranslation = 0;
    float upperTranslation = 0;
    /// Drives the body along the axis at motorSpeed (units per second) with at most maxMotorForce.
    bool useMotor = false;
    float motorSpeed = 0;
    float maxMotorForce = 10000;
    ENGINE_FIELDS(SliderJoint, angle, useLimits, lowerTranslation, upperTranslation, useMotor, motorSpeed,
                  maxMotorForce)

    /// Current translation along the axis from where the joint was made.
    float translation() const;

protected:
    b2Joint* Create(b2World& world, const Frame& frame) override;
    // Limits and motor may change every step.
    void Sync(b2Joint& joint) override;
};

}  // namespace engine
