/*
 * Sums proportional, integral and derivative terms of an error, keeping the integral and last
 * error between calls; dt must not be zero.
 */
#include "race/PID.h"

#include "engine/core/Time.h"

namespace korvex {

float PID::Update(float error) {
    return Update(error, engine::Time::kFixedStep);
}

float PID::Update(float error, float dt) {
    integral += error * dt;
    float derivative = (error - lastError) / dt;
    lastError = error;
    return Kp * error + Ki * integral + Kd * derivative;
}

void PID::NewTarget() {
    lastError = 0;
    integral = 0;
}

}  // namespace korvex
