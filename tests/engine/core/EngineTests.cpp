/*
 * Tests the frame itself: the order in which systems, components and routines take their turns,
 * which engine is current, and whether a simulation repeats exactly. SystemRecorder, Recorder and
 * three endless routines write to one CallLog, so their order can be compared as a single list.
 * Bouncer serves the repeatability tests by moving in physics steps, taking kicks from a routine
 * and writing its position to a trace each frame; runs on separate engines or threads must give
 * equal traces. CreateIn without a parent puts an object into the current engine, so the engine
 * has to be made first.
 */
#include "engine/core/Engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/LifecycleRecorder.h"
#include "engine/core/Random.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Routine;
using engine::Time;
using engine::Vec2;
using korvex::test::CallLog;
using korvex::test::EngineFixture;
using korvex::test::Recorder;
using ::testing::ElementsAre;

class SystemRecorder : public engine::System {
public:
    explicit SystemRecorder(CallLog& log) : log_(log) {}
    void BeginFrame() override { log_.Add("S.BeginFrame"); }
    void BeforePhysicsStep() override { log_.Add("S.BeforePhysicsStep"); }
    void PhysicsStep(float dt) override {
        // Exact comparison is right here, because the constant itself should be passed on. Another
        // value changes the logged text and so fails the list comparison.
        log_.Add(dt == Time::kFixedStep ? "S.PhysicsStep" : "S.PhysicsStep with a wrong step");
    }
    void AfterPhysicsStep() override { log_.Add("S.AfterPhysicsStep"); }
    void Render() override { log_.Add("S.Render"); }
    void EndFrame() override { log_.Add("S.EndFrame"); }

private:
    CallLog& log_;
};

// Waits before it logs, so starting it adds nothing to the log. The loop has no end of its own and
// runs until the routine is stopped.
Routine EveryPhysicsStep(CallLog* log) {
    for (;;) {
        co_await engine::NextPhysicsStep();
        log->Add("R.PhysicsStep");
    }
}
Routine EveryFrame(CallLog* log) {
    for (;;) {
        co_await engine::NextFrame();
        log->Add("R.Frame");
    }
}
Routine EveryEndOfFrame(CallLog* log) {
    for (;;) {
        co_await engine::EndOfFrame();
        log->Add("R.EndOfFrame");
    }
}

class CoreEngineTest : public EngineFixture {
protected:
    CallLog log;
};

TEST_F(CoreEngineTest, FrameOrder) {
    SystemRecorder system(log);
    engine().AddSystem(&system);
    engine().AddSystem(&system);  // once only
    Recorder& a = *Spawn("A").AddComponent<Recorder>(log, "A");
    a.StartRoutine(EveryPhysicsStep(&log));
    a.StartRoutine(EveryFrame(&log));
    a.StartRoutine(EveryEndOfFrame(&log));
    Recorder& doomed = *Spawn("D").AddComponent<Recorder>(log, "D");
    // Uses up the start-up calls, so that the step below shows an ordinary frame plus the
    // destruction of D.
    engine().Step(Time::kFixedStep);
    log.Take();

    engine::Destroy(&doomed.gameObject());
    engine().Step(Time::kFixedStep);
    EXPECT_THAT(log.Take(),
                ElementsAre("S.BeginFrame", "S.BeforePhysicsStep", "A.OnPhysicsStep", "S.PhysicsStep",
                            "S.AfterPhysicsStep", "R.PhysicsStep", "A.OnFrame", "R.Frame", "A.OnLateFrame",
                            "S.Render", "R.EndOfFrame", "D.OnDisable", "D.OnDestroy", "S.EndFrame"));

    engine().RemoveSystem(&system);
    // A step of no time still runs a frame but no physics step, so R.PhysicsStep is absent as
    // well.
    engine().Step(0);
    EXPECT_THAT(log.Take(), ElementsAre("A.OnFrame", "R.Frame", "A.OnLateFrame", "R.EndOfFrame"));
}

// A system that leaves the engine from inside one of its own hooks.
class LeavingSystem : public engine::System {
public:
    LeavingSystem(engine::Engine& eng, std::string hook) : engine_(eng), hook_(std::move(hook)) {}
    void BeginFrame() override { Leave("BeginFrame"); }
    void BeforePhysicsStep() override { Leave("BeforePhysicsStep"); }
    void PhysicsStep(float) override { Leave("PhysicsStep"); }
    void AfterPhysicsStep() override { Leave("AfterPhysicsStep"); }
    void Render() override { Leave("Render"); }
    void EndFrame() override { Leave("EndFrame"); }

private:
    // Called from inside the engine's round of its systems, so the removal happens while that
    // round is still going on.
    void Leave(const char* hook) {
        if (hook_ == hook) engine_.RemoveSystem(this);
    }
    engine::Engine& engine_;
    std::string hook_;
};

TEST_F(CoreEngineTest, ASystemLeavingInsideItsHookLetsTheNextOneHaveThatHook) {
    for (const char* hook :
         {"BeginFrame", "BeforePhysicsStep", "PhysicsStep", "AfterPhysicsStep", "Render", "EndFrame"}) {
        SCOPED_TRACE(hook);
        LeavingSystem leaving(engine(), hook);
        SystemRecorder after(log);
        // The leaver is added first on purpose. With the two at places 0 and 1, its removal would
        // move the other to 0, and a round that simply went on to place 1 would skip it.
        engine().AddSystem(&leaving);
        engine().AddSystem(&after);
        engine().Step(Time::kFixedStep);
        EXPECT_THAT(log.Take(), ElementsAre("S.BeginFrame", "S.BeforePhysicsStep", "S.PhysicsStep",
                                            "S.AfterPhysicsStep", "S.Render", "S.EndFrame"));
        // Both systems are locals of this turn. The leaver has already removed itself, but this
        // one has to be taken out before it is destroyed.
        engine().RemoveSystem(&after);
    }
}

// A plain TEST, because the fixture would bring an engine with it.
TEST(NoEngine, CurrentAndCreateInRefuseClearly) {
    ASSERT_EQ(engine::Engine::CurrentOrNull(), nullptr);
    EXPECT_THROW(engine::Engine::Current(), std::logic_error);
    try {
        GameObject::CreateIn("Orphan");
        ADD_FAILURE() << "CreateIn made an object with no engine";
    } catch (const std::logic_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("no engine"));
    }
    // An object under a parent needs no engine.
    auto parent = GameObject::Create("Parent");
    EXPECT_EQ(GameObject::CreateIn("Child", parent.get()).parent(), parent.get());
}

TEST_F(CoreEngineTest, StepFramesStopsWhenQuitIsRequested) {
    Recorder& r = *Spawn("Quitter").AddComponent<Recorder>(log, "Q");
    r.on["OnFrame"] = [this](Recorder&) {
        // The count is already 3 during the third frame's OnFrame. The request ends the run after
        // that frame, leaving seven of the ten unplayed.
        if (Time::FrameCount() == 3) engine().RequestQuit();
    };
    engine().StepFrames(10);
    EXPECT_TRUE(engine().quitRequested());
    EXPECT_EQ(Time::FrameCount(), 3u);
}

// Reads the clock of the engine it lives in.
class FrameReader : public engine::Component {
public:
    std::vector<std::uint64_t> frames;

protected:
    void OnFrame() override { frames.push_back(Time::FrameCount()); }
};

TEST_F(CoreEngineTest, EachEngineIsCurrentWhileItSteps) {
    engine::Engine* fixtureEngine = &engine();
    auto a = std::make_unique<engine::Engine>();
    // Has to come before b is made, since the reader must land in a.
    FrameReader& inA = *GameObject::CreateIn("Reader").AddComponent<FrameReader>();
    auto b = std::make_unique<engine::Engine>();
    EXPECT_EQ(&engine::Engine::Current(), b.get()) << "the newest is current";
    // Leaves b's clock at 5. If a's components read the wrong clock, the reader would see that and
    // not 1 and 2.
    b->StepFrames(5);
    a->StepFrames(2);
    EXPECT_THAT(inA.frames, ElementsAre(1, 2)) << "a's components read a's clock";
    EXPECT_EQ(&engine::Engine::Current(), b.get());

    // Gone out of order: the current one is still a live engine.
    a.reset();
    EXPECT_EQ(&engine::Engine::Current(), b.get());
    // With a already gone, the current engine falls back past it to the fixture's.
    b.reset();
    EXPECT_EQ(&engine::Engine::Current(), fixtureEngine);
}

// Falls and bounces under a fixed physics step; a routine kicks it now and then.
class Bouncer : public engine::Component {
public:
    // Must be set before the first frame, since OnFrame uses it without a check.
    std::vector<float>* trace = nullptr;
    bool random = false;

protected:
    void OnStart() override {
        velocity_ = {3, 0};
        StartRoutine(Kicks());
    }
    void OnPhysicsStep() override {
        // The speed is updated before the position, so each step moves with the new speed.
        velocity_.y -= 9.81f * Time::Delta();
        Vec2 p = transform().position2D() + velocity_ * Time::Delta();
        // Mirrors the position at the floor and keeps 80 percent of the speed: a height of -0.1
        // becomes 0.1, and a speed of -5 becomes 4.
        if (p.y < 0) {
            p.y = -p.y;
            velocity_.y = -velocity_.y * 0.8f;
        }
        transform().SetPosition(p);
    }
    void OnFrame() override {
        trace->push_back(transform().position2D().x);
        trace->push_back(transform().position2D().y);
    }

private:
    // A member routine may use `this`: it is stopped before its owner goes.
    Routine Kicks() {
        for (;;) {
            co_await engine::WaitSeconds(0.37f);
            // Draws from the current engine's random source, so equal traces also need each engine
            // to start that source alike and keep it to itself.
            velocity_.y += random ? engine::Rng().Range(1.0f, 5.0f) : 2.5f;
            velocity_.x = -velocity_.x;
        }
    }
    Vec2 velocity_;
};

Bouncer& AddBouncer(std::vector<float>& trace, bool random) {
    GameObject& o = GameObject::CreateIn("Ball");
    o.transform().SetPosition(Vec2{0, 2});
    Bouncer& b = *o.AddComponent<Bouncer>();
    // Set after AddComponent returns but still in time, because OnStart and OnFrame wait for the
    // first step.
    b.trace = &trace;
    b.random = random;
    return b;
}

std::vector<float> RunBouncer(bool random) {
    // Declared before the engine so that it outlives the ball that writes to it.
    std::vector<float> trace;
    engine::Engine e;
    AddBouncer(trace, random);
    e.StepFrames(300);
    // Uneven frames too: the fixed step hides them from the simulation.
    const float deltas[] = {1.0f / 30, 1.0f / 144, 0.05f, 1.0f / 60, 0.0f, 0.1f};
    // Goes through the six lengths twenty times. The zero-length frame also adds a position to the
    // trace.
    for (int i = 0; i < 120; ++i) e.Step(deltas[i % 6]);
    return trace;
}

TEST_F(CoreEngineTest, TheSameLogicGivesTheSameResultsInEveryEngine) {
    for (bool random : {false, true}) {
        SCOPED_TRACE(random ? "seeded random" : "no random");
        std::vector<float> first = RunBouncer(random);
        std::vector<float> second = RunBouncer(random);
        // 300 even and 120 uneven frames make 420, with an x and a y for each.
        ASSERT_EQ(first.size(), 2u * 420);
        EXPECT_EQ(first, second);
    }
    // Shows that the random flag really changes the run; otherwise the seeded half of the test
    // would prove nothing.
    EXPECT_NE(RunBouncer(false), RunBouncer(true));
}

TEST_F(CoreEngineTest, TwoEnginesSteppedTurnAboutStayIdentical) {
    // With random kicks too: each engine draws from its own source.
    for (bool random : {false, true}) {
        SCOPED_TRACE(random ? "seeded random" : "no random");
        std::vector<float> traceA, traceB;
        // Each engine gets its ball before the next engine is made, while it is still the current
        // one.
        engine::Engine a;
        AddBouncer(traceA, random);
        engine::Engine b;
        AddBouncer(traceB, random);
        for (int i = 0; i < 300; ++i) {
            // Taking turns would expose state shared between the engines, because one ball's step
            // would then disturb the other's.
            a.Step(1.0f / 60);
            b.Step(1.0f / 60);
        }
        ASSERT_EQ(traceA.size(), 600u);
        EXPECT_EQ(traceA, traceB);
    }
}

TEST_F(CoreEngineTest, EachThreadHasItsOwnCurrentEngine) {
    engine::Engine* mine = &engine::Engine::Current();
    // Starts as a non-null pointer, so the check for null passes only if the thread really wrote
    // its answer.
    engine::Engine* seenBefore = mine;
    engine::Engine* seenInside = nullptr;
    std::thread other([&] {
        seenBefore = engine::Engine::CurrentOrNull();
        engine::Engine e;
        // The engine is gone by the time this is checked, so the pointer serves only as a yes or
        // no and must not be followed.
        seenInside = engine::Engine::CurrentOrNull() == &e ? &e : nullptr;
        e.StepFrames(3);
    });
    other.join();
    EXPECT_EQ(seenBefore, nullptr) << "another thread's engine is not current here";
    EXPECT_NE(seenInside, nullptr);
    EXPECT_EQ(&engine::Engine::Current(), mine) << "nor is this thread's changed by it";
}

TEST_F(CoreEngineTest, EnginesOnTwoThreadsAtOnceRunAsAlone) {
    const std::vector<float> alone = RunBouncer(true);
    std::vector<float> traces[2];
    // Each thread writes to its own element, and both are joined before the traces are read.
    std::thread a([&] { traces[0] = RunBouncer(true); });
    std::thread b([&] { traces[1] = RunBouncer(true); });
    a.join();
    b.join();
    EXPECT_EQ(traces[0], alone);
    EXPECT_EQ(traces[1], alone);
}

}  // namespace
