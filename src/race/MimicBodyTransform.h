#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/Body.h"
#include "race/PID.h"

namespace korvex {

/// Makes the physics body on this object chase `targetTransform` with forces and torque, so a
/// loose part (a ragdoll limb, a dangling prop) follows the animated figure yet still collides.
class MimicBodyTransform : public engine::Component {
public:
    engine::Ref<engine::Transform> targetTransform;
    float proportionalConstant_pos = 0.2f;
    float integralConstant_pos = 0.05f;
    float derivativeConstant_pos = 1;
    float proportionalConstant_rot = 0.2f;
    float integralConstant_rot = 0.05f;
    float derivativeConstant_rot = 1;
    ENGINE_FIELDS(MimicBodyTransform, targetTransform, proportionalConstant_pos, integralConstant_pos,
                  derivativeConstant_pos, proportionalConstant_rot, integralConstant_rot,
                  derivativeConstant_rot)

    engine::Ref<engine::Body> body;
    PID pidX;
    PID pidY;
    PID pidRot;

protected:
    void OnCreate() override;
    void OnPhysicsStep() override;

private:
    void CopyConstants();
};

}  // namespace korvex
