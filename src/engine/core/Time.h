#pragma once

#include <cstdint>

namespace engine {

/// Clocks of the running engine. Game time is scaled by the time scale; real time is not.
/// Inside a physics step GameTime() is the physics clock and Delta() the fixed step.
class Time {
public:
    /// The one fixed physics step; movement tuning assumes it.
    static constexpr float kFixedStep = 0.02f;

    static float GameTime();
    static float RealTime();
    static float Delta();
    static float RealDelta();
    static float Scale();
    /// Time scale 0 stops physics and game time; real-time waits go on.
    static void SetScale(float scale);
    static uint64_t FrameCount();
    static bool InPhysicsStep();
    /// Frames per second a windowed loop paces itself to; headless runs step as fast as asked.
    static int TargetFrameRate();
    /// Values below 1 are taken as 1.
    static void SetTargetFrameRate(int framesPerSecond);
};

/// The clock state the engine advances; readable through Time.
struct Clock {
    double gameTime = 0;
    double realTime = 0;
    double physicsTime = 0;
    float delta = 0;
    float realDelta = 0;
    float scale = 1;
    uint64_t frame = 0;
    uint64_t physicsSteps = 0;
    double accumulator = 0;
    bool inPhysicsStep = false;
    int targetFrameRate = 60;
};

}  // namespace engine
