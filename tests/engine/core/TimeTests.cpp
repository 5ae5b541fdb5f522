/*
 * Checks how frame lengths passed to the engine turn into game time, real time, a frame count and
 * a number of fixed physics steps. Some tests read the clocks from inside hooks through a probe
 * component, others step an engine of their own and read its counters or the static Time
 * functions. The cases cover drift over many frames, scaling, zero and negative input, and a stall
 * longer than the permitted frame.
 */
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "support/EngineFixture.h"

namespace {

using engine::Time;
using korvex::test::EngineFixture;

// What the clocks read from inside the hooks.
class ClockProbe : public engine::Component {
public:
    int physicsSteps = 0;
    // The clock fields start at -1, which no test here expects to read, so a hook that did not run
    // cannot pass for one that read zero.
    float frameDelta = -1;
    float frameRealDelta = -1;
    float stepDelta = -1;
    // The two flags start at the opposite of what is expected, so each check also proves that its
    // hook ran.
    bool stepSawPhysicsFlag = false;
    bool frameSawPhysicsFlag = true;
    float lastStepGameTime = -1;
    float lastFrameGameTime = -1;

protected:
    void OnPhysicsStep() override {
        ++physicsSteps;
        stepDelta = Time::Delta();
        stepSawPhysicsFlag = Time::InPhysicsStep();
        lastStepGameTime = Time::GameTime();
    }
    void OnFrame() override {
        frameDelta = Time::Delta();
        frameRealDelta = Time::RealDelta();
        frameSawPhysicsFlag = Time::InPhysicsStep();
        lastFrameGameTime = Time::GameTime();
    }
};

class CoreTimeTest : public EngineFixture {
protected:
    // Spawn can be used in the initialiser because the base fixture is constructed first.
    CoreTimeTest() : probe(*Spawn("Probe").AddComponent<ClockProbe>()) {}
    ClockProbe& probe;
};

struct StepCountCase {
    float frameDelta;
    int frames;
    std::uint64_t steps;
};

TEST_F(CoreTimeTest, PhysicsStepsMatchElapsedGameTimeWithoutDrift) {
    // The counts follow from a step of 0.02 s: 60 frames of 1/60 s make one second, so 50 steps,
    // and 2000 frames of 0.001 s make two seconds, so 100.
    const StepCountCase cases[] = {
        {1.0f / 60, 60, 50},     {1.0f / 60, 3000, 2500}, {Time::kFixedStep, 1000, 1000}, {1.0f / 30, 30, 50},
        {1.0f / 144, 1440, 500}, {0.05f, 20, 50},         {1.0f / 50, 5000, 5000},        {0.001f, 2000, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "delta " << c.frameDelta << " x " << c.frames);
        // A new engine for each case starts the step counter at zero.
        engine::Engine local;
        for (int i = 1; i <= c.frames; ++i) {
            local.Step(c.frameDelta);
            // At every frame exactly the whole steps that fit into the time so far.
            double ideal = i * static_cast<double>(c.frameDelta) / Time::kFixedStep;
            // The small allowance keeps a quotient that rounding left just below a whole number
            // from losing a step. With frames of 0.05 s the ideal runs 2.5, 5, 7.5, so the counter
            // must read 2, 5, 7.
            ASSERT_EQ(local.clock().physicsSteps, static_cast<std::uint64_t>(std::floor(ideal + 1e-6)))
                << "frame " << i;
        }
        EXPECT_EQ(local.clock().physicsSteps, c.steps);
    }
}

TEST_F(CoreTimeTest, ClocksFromInsideTheHooks) {
    // A frame of 0.05 s holds two steps of 0.02 s and leaves 0.01 s over. The last step therefore
    // reads 0.04 as game time, while OnFrame reads the full 0.05.
    engine().Step(0.05f);
    EXPECT_EQ(probe.physicsSteps, 2);
    EXPECT_FLOAT_EQ(probe.stepDelta, Time::kFixedStep);
    EXPECT_TRUE(probe.stepSawPhysicsFlag);
    EXPECT_FLOAT_EQ(probe.lastStepGameTime, 0.04f) << "the physics clock inside a step";
    EXPECT_FLOAT_EQ(probe.frameDelta, 0.05f);
    EXPECT_FLOAT_EQ(probe.frameRealDelta, 0.05f);
    EXPECT_FALSE(probe.frameSawPhysicsFlag);
    EXPECT_FLOAT_EQ(probe.lastFrameGameTime, 0.05f);
    EXPECT_FALSE(Time::InPhysicsStep());
}

struct ScaleCase {
    float scale;
    int frames;
    float gameTime;
    std::uint64_t steps;
};

TEST_F(CoreTimeTest, ScaleSlowsGameTimeAndPhysicsButNotRealTime) {
    // Game time is frames / 60 * scale: 120 frames at 0.5 and 30 frames at 2 both make one second
    // and 50 steps. At scale 0 ten real seconds pass without a step.
    const ScaleCase cases[] = {{1, 60, 1, 50}, {0.5f, 120, 1, 50}, {2, 30, 1, 50}, {0, 600, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        engine::Engine local;
        // The local engine has to exist before this call, because the static Time functions are
        // used below to set and read its clocks.
        Time::SetScale(c.scale);
        EXPECT_FLOAT_EQ(Time::Scale(), c.scale);
        local.StepFrames(c.frames);
        EXPECT_NEAR(Time::GameTime(), c.gameTime, 1e-4f);
        EXPECT_NEAR(Time::RealTime(), c.frames / 60.0f, 1e-3f);
        EXPECT_FLOAT_EQ(Time::Delta(), c.scale / 60.0f);
        EXPECT_FLOAT_EQ(Time::RealDelta(), 1.0f / 60);
        EXPECT_EQ(local.clock().physicsSteps, c.steps);
        EXPECT_EQ(Time::FrameCount(), static_cast<std::uint64_t>(c.frames));
    }
}

TEST_F(CoreTimeTest, NegativeScaleIsClampedToZero) {
    Time::SetScale(-1);
    EXPECT_EQ(Time::Scale(), 0);
    engine().StepFrames(10);
    EXPECT_EQ(Time::GameTime(), 0);
    EXPECT_EQ(probe.physicsSteps, 0);
}

TEST_F(CoreTimeTest, FrameCountStartsAtZeroAndCountsFrames) {
    EXPECT_EQ(Time::FrameCount(), 0u);
    engine().StepFrames(7);
    EXPECT_EQ(Time::FrameCount(), 7u);
    engine().Step(0);
    EXPECT_EQ(Time::FrameCount(), 8u) << "a zero-length frame is still a frame";
    float before = Time::RealTime();
    // A negative length counts as zero: real time stays where it was and the real delta reads 0.
    engine().Step(-1);
    EXPECT_EQ(Time::RealTime(), before) << "time never runs backwards";
    EXPECT_EQ(Time::RealDelta(), 0);
}

TEST_F(CoreTimeTest, AStallIsCappedAndItsBacklogDropped) {
    // One second of stall: the clocks see at most maxFrameDelta and physics runs at most
    // maxPhysicsStepsPerFrame steps, so the game does not spiral trying to catch up.
    const auto& def = engine().def();
    // Only the game side is capped; the real clocks still report the whole second.
    engine().Step(1.0f);
    EXPECT_FLOAT_EQ(Time::Delta(), def.maxFrameDelta);
    EXPECT_FLOAT_EQ(Time::RealDelta(), 1.0f);
    EXPECT_FLOAT_EQ(Time::RealTime(), 1.0f);
    EXPECT_EQ(probe.physicsSteps, def.maxPhysicsStepsPerFrame);
    // An ordinary frame after the stall adds exactly one step. If the backlog had been kept, this
    // frame would run more steps to catch up.
    engine().Step(Time::kFixedStep);
    EXPECT_EQ(probe.physicsSteps, def.maxPhysicsStepsPerFrame + 1);
    // The dropped backlog must not leave the physics clock behind game time for good.
    EXPECT_NEAR(probe.lastStepGameTime, Time::GameTime(), Time::kFixedStep);
}

}  // namespace
