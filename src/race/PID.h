#pragma once

namespace korvex {

/// A PID controller for one axis of a body chasing a target.
class PID {
public:
    float Kp = 0.2f;
    float Ki = 0.05f;
    float Kd = 1;
    float lastError = 0;
    float integral = 0;

    PID() = default;
    PID(float kp, float ki, float kd) : Kp(kp), Ki(ki), Kd(kd) {}

    /// Output for `error` over one physics step.
    float Update(float error);
    /// Output for `error` over `dt` seconds.
    float Update(float error, float dt);
    /// Forgets the history, so a jump of the target gives no derivative kick.
    void NewTarget();
};

}  // namespace korvex
