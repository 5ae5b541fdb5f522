#include "race/MimicBodyTransform.h"

#include "engine/core/Math.h"
#include "engine/core/Time.h"

namespace korvex {

void MimicBodyTransform::OnCreate() {
    if (auto* b = GetComponent<engine::Body>()) body = b->RefTo<engine::Body>();
    CopyConstants();
}

void MimicBodyTransform::CopyConstants() {
    pidX.Kp = pidY.Kp = proportionalConstant_pos;
    pidX.Ki = pidY.Ki = integralConstant_pos;
    pidX.Kd = pidY.Kd = derivativeConstant_pos;
    pidRot.Kp = proportionalConstant_rot;
    pidRot.Ki = integralConstant_rot;
    pidRot.Kd = derivativeConstant_rot;
}

void MimicBodyTransform::OnPhysicsStep() {
    engine::Body* b = body.Get();
    engine::Transform* target = targetTransform.Get();
    if (!b || !target) return;
    // Designers tune the constants while the game runs.
    CopyConstants();
    float dt = engine::Time::kFixedStep;
    float angleError = engine::math::DeltaAngle(b->rotation(), target->rotation());
    b->AddTorque(pidRot.Update(angleError, dt));
    // The controllers work along the body's own axes, so the error is taken into them first: a
    // world error pushed along turned axes would send a turned body round its target.
    engine::Vec2 error = engine::math::Rotate(target->position2D() - b->position(), -b->rotation());
    engine::Vec2 local{pidX.Update(error.x, dt), pidY.Update(error.y, dt)};
    b->AddForce(engine::math::Rotate(local, b->rotation()));
}

}  // namespace korvex
