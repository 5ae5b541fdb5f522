/*
 * Runs coroutine routines on the engine and checks when each kind of wait resumes, how results,
 * handles and exceptions travel, and what stops a routine. A started routine runs at once up to
 * its first real wait, and stepping the engine carries it on from there. The routines report
 * through pointers to variables of the test, so those variables must live as long as the routine
 * can still write to them. Tests that count absolute frames or change the time scale over several
 * rows use a local engine for each row.
 */
#include "engine/core/Routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/LifecycleRecorder.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace {

using engine::GameObject;
using engine::Routine;
using engine::RoutineHandle;
using engine::Task;
using engine::Time;
using korvex::test::CallLog;
using korvex::test::EngineFixture;
using korvex::test::LogCapture;
using korvex::test::Recorder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr float kOneStep = Time::kFixedStep;
// Stands for "has not happened": no routine here stores frame 0, so a mark that still holds it was
// not written.
constexpr std::uint64_t kNever = 0;

// Adds nothing to Component; it is there to own the routines the tests start.
class Host : public engine::Component {};

std::uint64_t Frame() {
    return Time::FrameCount();
}

// --- routines under test: free functions, so nothing they use can dangle -------------------

Routine AfterNextFrame(CallLog* log) {
    co_await engine::NextFrame();
    log->Add("R");
}
Routine AfterEndOfFrame(CallLog* log) {
    co_await engine::EndOfFrame();
    log->Add("R");
}
Routine AfterPhysicsStep(CallLog* log) {
    co_await engine::NextPhysicsStep();
    log->Add("R");
}
Routine AfterGameSeconds(CallLog* log) {
    co_await engine::WaitSeconds(0.1f);
    log->Add("R");
}
Routine AfterRealSeconds(CallLog* log) {
    co_await engine::WaitRealSeconds(0.1f);
    log->Add("R");
}
Routine UntilFrameFour(CallLog* log) {
    co_await engine::WaitUntil([] { return Frame() >= 4; });
    log->Add("R");
}
Routine WhileBeforeFrameFour(CallLog* log) {
    co_await engine::WaitWhile([] { return Frame() < 4; });
    log->Add("R");
}
Routine UntilAlreadyTrue(CallLog* log) {
    co_await engine::WaitUntil([] { return true; });
    log->Add("R");
}
Routine WhileAlreadyFalse(CallLog* log) {
    co_await engine::WaitWhile([] { return false; });
    log->Add("R");
}

// Has no end of its own, so the count shows in how many frames the routine was resumed before
// something stopped it.
Routine CountFrames(int* count) {
    for (;;) {
        co_await engine::NextFrame();
        ++*count;
    }
}

// Finishes the given number of frames after its start: started before the first step with 3, it
// marks frame 3.
Routine WaitFramesThenMark(int frames, std::uint64_t* doneAt) {
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
    *doneAt = Frame();
}

Routine AwaitHandle(RoutineHandle other, std::uint64_t* resumedAt) {
    co_await other;
    *resumedAt = Frame();
}

// Takes one frame, unlike Immediately below, which has no wait and hands its value back within the
// same frame.
Task<int> Doubled(int v) {
    co_await engine::NextFrame();
    co_return v * 2;
}
Task<int> Immediately(int v) {
    co_return v;
}
// Needs two frames in all, one inside Doubled and one of its own. For 21 the value goes to 42,
// passes through Immediately unchanged and ends as "got 42".
Task<std::string> Describe(int v) {
    int doubled = co_await Doubled(v);
    int same = co_await Immediately(doubled);
    co_await engine::NextFrame();
    co_return "got " + std::to_string(same);
}
Routine Outer(std::string* out) {
    *out = co_await Describe(21);
}

// A local of this type lives in the coroutine's frame, so its destructor shows the moment that
// frame is released.
struct ReleaseFlag {
    bool* released;
    ~ReleaseFlag() { *released = true; }
};
Task<int> HoldForever(bool* released) {
    ReleaseFlag flag{released};
    for (;;) co_await engine::NextFrame();
    co_return 0;
}
// Waits on a task that does not finish, so both flags can only be set by destroying the frames
// from outside.
Routine HoldNested(bool* outerReleased, bool* innerReleased) {
    ReleaseFlag flag{outerReleased};
    co_await HoldForever(innerReleased);
}

// Takes a pointer to the handle because the handle exists only once StartRoutine has returned. The
// first wait gives the caller time to store it before it is read.
Routine StopsItself(Host* host, RoutineHandle* self, int* reached) {
    co_await engine::NextFrame();
    *reached = 1;
    host->StopRoutine(*self);
    co_await engine::NextFrame();
    *reached = 2;
}

Routine Throws(int* reached) {
    co_await engine::NextFrame();
    *reached = 1;
    throw std::runtime_error("boom in the routine");
}
Task<int> ThrowingChild() {
    co_await engine::NextFrame();
    throw std::runtime_error("boom in the child");
    co_return 0;
}
// The 99 must not show up: the exception from the child ends this routine at the co_await.
Routine ParentOfThrower(int* reached) {
    co_await ThrowingChild();
    *reached = 99;
}
// The condition is false up to frame 2 and throws in frame 3, so the failure arises while the
// routine is still waiting.
Routine ThrowingPredicate(int* reached) {
    co_await engine::WaitUntil([] {
        if (Frame() >= 3) throw std::runtime_error("boom in the condition");
        return false;
    });
    *reached = 1;
}

Routine WaitGameThenMark(float seconds, std::uint64_t* doneAt) {
    co_await engine::WaitSeconds(seconds);
    *doneAt = Frame();
}
Routine WaitRealThenMark(float seconds, std::uint64_t* doneAt) {
    co_await engine::WaitRealSeconds(seconds);
    *doneAt = Frame();
}

Routine SetFlag(bool* ran) {
    *ran = true;
    co_return;
}

// --- tests ----------------------------------------------------------------------------------

class CoreRoutineTest : public EngineFixture {
protected:
    // host is initialised from holder, so holder has to stay declared first.
    CoreRoutineTest() : holder(Spawn("Holder")), host(*holder.AddComponent<Host>()) {}
    GameObject& holder;
    Host& host;
};

struct WaitCase {
    const char* name;
    Routine (*make)(CallLog*);
    std::uint64_t frame;             // the frame it goes on in (1: at once, where it was started)
    std::vector<std::string> calls;  // that frame's calls, the routine's entry "R" among them
};

TEST_F(CoreRoutineTest, EachWaitResumesAtItsPlaceInTheFrame) {
    // The calls of a frame in which the routine does not resume. The rows below show where "R"
    // slips in between them.
    const std::vector<std::string> frame = {"A.OnPhysicsStep", "A.OnFrame", "A.OnLateFrame"};
    const WaitCase cases[] = {
        {"next frame", AfterNextFrame, 2, {"A.OnPhysicsStep", "A.OnFrame", "R", "A.OnLateFrame"}},
        {"end of frame", AfterEndOfFrame, 2, {"A.OnPhysicsStep", "A.OnFrame", "A.OnLateFrame", "R"}},
        {"physics step", AfterPhysicsStep, 2, {"A.OnPhysicsStep", "R", "A.OnFrame", "A.OnLateFrame"}},
        // Started at 0.02 s: 0.12 s is reached at frame 6, not one frame late from rounding.
        {"game seconds", AfterGameSeconds, 6, {"A.OnPhysicsStep", "A.OnFrame", "R", "A.OnLateFrame"}},
        {"real seconds", AfterRealSeconds, 6, {"A.OnPhysicsStep", "A.OnFrame", "R", "A.OnLateFrame"}},
        {"until", UntilFrameFour, 4, {"A.OnPhysicsStep", "A.OnFrame", "R", "A.OnLateFrame"}},
        {"while", WhileBeforeFrameFour, 4, {"A.OnPhysicsStep", "A.OnFrame", "R", "A.OnLateFrame"}},
        {"until already true", UntilAlreadyTrue, 1, {"R"}},
        {"while already false", WhileAlreadyFalse, 1, {"R"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog log;  // outlives the engine, whose teardown still logs
        // A new engine starts counting frames from the beginning, so the frame numbers in the
        // table hold for each row.
        engine::Engine local;
        GameObject& o = GameObject::CreateIn("A");
        o.AddComponent<Recorder>(log, "A");
        Host& h = *o.AddComponent<Host>();
        // Brings the object through its creation hooks and to frame 1. Those entries are then
        // thrown away, so later comparisons see only per-frame calls.
        local.Step(kOneStep);
        log.Take();

        RoutineHandle handle = h.StartRoutine(c.make(&log));
        // These waits are over before they begin, so the routine has finished by the time
        // StartRoutine returns.
        if (c.frame == 1) {
            EXPECT_EQ(log.Take(), c.calls);
            EXPECT_FALSE(handle.IsRunning());
            continue;
        }
        EXPECT_THAT(log.Take(), IsEmpty());
        EXPECT_TRUE(handle.IsRunning());
        // The frames before the expected one must show the plain order. For the rows with frame 6
        // those are frames 2 to 5.
        for (std::uint64_t f = 2; f < c.frame; ++f) {
            local.Step(kOneStep);
            EXPECT_EQ(log.Take(), frame) << "frame " << f;
        }
        local.Step(kOneStep);
        EXPECT_EQ(log.Take(), c.calls);
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_EQ(local.routines().RunningCount(), 0u);
    }
}

TEST_F(CoreRoutineTest, NestedTasksHandBackTheirResults) {
    std::string out;
    RoutineHandle h = host.StartRoutine(Outer(&out));
    // The first step finishes Doubled and leaves Describe at its own wait. The second finishes
    // Describe and, in the same step, Outer.
    engine().StepFrames(1);
    EXPECT_EQ(out, "");
    engine().StepFrames(1);
    EXPECT_EQ(out, "got 42");
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(CoreRoutineTest, AwaitingAnotherRoutineResumesWhenItIsDone) {
    std::uint64_t firstDone = kNever, waiterResumed = kNever;
    RoutineHandle first = host.StartRoutine(WaitFramesThenMark(3, &firstDone));
    // Started after the routine it waits for, and it resumes in the very frame that one finishes,
    // without losing a frame.
    host.StartRoutine(AwaitHandle(first, &waiterResumed));
    engine().StepFrames(2);
    EXPECT_EQ(waiterResumed, kNever);
    engine().StepFrames(1);
    EXPECT_EQ(firstDone, 3u);
    EXPECT_EQ(waiterResumed, 3u) << "later in the same frame's pass";

    // Done already: goes straight on. Stopped: counts as done.
    std::uint64_t atOnce = kNever, afterStop = kNever;
    host.StartRoutine(AwaitHandle(first, &atOnce));
    EXPECT_EQ(atOnce, 3u);
    int count = 0;
    RoutineHandle endless = host.StartRoutine(CountFrames(&count));
    host.StartRoutine(AwaitHandle(endless, &afterStop));
    engine().StepFrames(2);
    EXPECT_EQ(afterStop, kNever);
    host.StopRoutine(endless);
    // The endless routine started in frame 3 and was stopped after two more steps, in frame 5. The
    // waiter goes on in the next step, frame 6.
    engine().StepFrames(1);
    EXPECT_EQ(afterStop, 6u);
}

struct OwnerCase {
    const char* name;
    std::function<void(GameObject& parent, GameObject& holder, Host& host)> act;
    bool stops;
};

TEST_F(CoreRoutineTest, RoutinesStopWithTheirOwner) {
    const OwnerCase cases[] = {
        {"component destroyed", [](GameObject&, GameObject&, Host& h) { engine::Destroy(&h); }, true},
        {"object destroyed", [](GameObject&, GameObject& o, Host&) { engine::Destroy(&o); }, true},
        {"parent destroyed", [](GameObject& p, GameObject&, Host&) { engine::Destroy(&p); }, true},
        {"object deactivated", [](GameObject&, GameObject& o, Host&) { o.SetActive(false); }, true},
        {"parent deactivated", [](GameObject& p, GameObject&, Host&) { p.SetActive(false); }, true},
        {"deactivated and back",
         [](GameObject&, GameObject& o, Host&) {
             // Switching the object back on does not bring the routine back; the brief
             // deactivation has already ended it.
             o.SetActive(false);
             o.SetActive(true);
         },
         true},
        // Only the object's state owns routines; a switched-off component keeps its own.
        {"component disabled", [](GameObject&, GameObject&, Host& h) { h.SetEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own parent, object and host, because the actions may destroy them.
        GameObject& parent = Spawn("Parent");
        auto parentRef = parent.RefTo();
        GameObject& o = Spawn("O", &parent);
        Host& h = *o.AddComponent<Host>();
        int count = 0;
        RoutineHandle handle = h.StartRoutine(CountFrames(&count));
        engine().StepFrames(2);
        ASSERT_EQ(count, 2);
        c.act(parent, o, h);
        EXPECT_EQ(handle.IsRunning(), !c.stops) << "decided at once, not at the end of the frame";
        engine().StepFrames(3);
        // Two frames were counted before the action. A routine that survives adds the three frames
        // after it, giving 5.
        EXPECT_EQ(count, c.stops ? 2 : 5);
        // The ref is empty if the row destroyed the parent itself. Otherwise the parent goes here,
        // and the extra step carries out the deferred destruction before the next row.
        if (GameObject* left = parentRef.Get()) engine::Destroy(left);
        engine().StepFrames(1);
    }
}

TEST_F(CoreRoutineTest, InactiveOwnersDoNotStartRoutines) {
    bool ran = false;
    holder.SetActive(false);
    // In place before the start, so that it catches the warning. The warning has to name the
    // object that was inactive.
    LogCapture capture;
    RoutineHandle h = host.StartRoutine(SetFlag(&ran));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_FALSE(ran);
    EXPECT_THAT(capture.Texts(engine::LogLevel::Warning), ElementsAre(HasSubstr("Holder")));
}

TEST_F(CoreRoutineTest, StoppingByHandle) {
    int count = 0;
    RoutineHandle h = host.StartRoutine(CountFrames(&count));
    engine().StepFrames(2);
    host.StopRoutine(h);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_FALSE(h);
    engine().StepFrames(2);
    EXPECT_EQ(count, 2);
    host.StopRoutine(h);  // twice is harmless

    int reached = 0;
    RoutineHandle self;
    // The routine first runs while self is still empty, but it reads self only after a frame, when
    // the assignment is done.
    self = host.StartRoutine(StopsItself(&host, &self, &reached));
    engine().StepFrames(1);
    EXPECT_EQ(reached, 1);
    EXPECT_FALSE(self.IsRunning());
    engine().StepFrames(3);
    EXPECT_EQ(reached, 1) << "nothing after its next wait runs";
    EXPECT_EQ(engine().routines().RunningCount(), 0u);
}

TEST_F(CoreRoutineTest, StoppingReleasesEveryNestedFrame) {
    bool outer = false, inner = false;
    RoutineHandle h = host.StartRoutine(HoldNested(&outer, &inner));
    engine().StepFrames(2);
    EXPECT_FALSE(outer || inner);
    // Stopping destroys the outer frame together with the task it waits on, so both destructors
    // have run when the call returns.
    host.StopAllRoutines();
    EXPECT_TRUE(outer);
    EXPECT_TRUE(inner);
}

TEST_F(CoreRoutineTest, AnExceptionIsLoggedAndStopsOnlyThatRoutine) {
    LogCapture capture;
    int plain = 0, nested = 0, predicate = 0, bystander = 0;
    RoutineHandle a = host.StartRoutine(Throws(&plain));
    RoutineHandle b = host.StartRoutine(ParentOfThrower(&nested));
    RoutineHandle c = host.StartRoutine(ThrowingPredicate(&predicate));
    host.StartRoutine(CountFrames(&bystander));
    // The first two routines throw in frame 1 and the condition in frame 3, which gives the order
    // of the logged errors below. Five steps cover them all, and the bystander counts each one.
    engine().StepFrames(5);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(nested, 0) << "the parent does not go on after its child failed";
    EXPECT_EQ(predicate, 0);
    EXPECT_FALSE(a.IsRunning() || b.IsRunning() || c.IsRunning());
    EXPECT_EQ(bystander, 5);
    EXPECT_THAT(capture.Texts(engine::LogLevel::Error),
                ElementsAre(HasSubstr("boom in the routine"), HasSubstr("boom in the child"),
                            HasSubstr("boom in the condition")));
}

struct ScaleCase {
    float scale;
    std::uint64_t gameDone;  // kNever: not within the run
    std::uint64_t realDone;
};

TEST_F(CoreRoutineTest, GameTimeWaitsFollowTheScaleRealTimeWaitsDoNot) {
    // One second takes 60 frames at scale 1, so a stepped frame lasts 1/60 s. Game time advances
    // by that times the scale: 120 frames at 0.5, 30 at 2 and no progress at 0. Real time takes 60
    // in each row.
    const ScaleCase cases[] = {{1, 60, 60}, {0.5f, 120, 60}, {2, 30, 60}, {0, kNever, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        engine::Engine local;
        Host& h = *GameObject::CreateIn("H").AddComponent<Host>();
        Time::SetScale(c.scale);
        std::uint64_t gameDone = kNever, realDone = kNever;
        h.StartRoutine(WaitGameThenMark(1, &gameDone));
        h.StartRoutine(WaitRealThenMark(1, &realDone));
        // Ten seconds of real time, well beyond the longest finite wait of 120 frames.
        local.StepFrames(600);
        EXPECT_EQ(gameDone, c.gameDone);
        EXPECT_EQ(realDone, c.realDone);
    }
}

TEST_F(CoreRoutineTest, PhysicsStepWaitsHoldAtTimeScaleZero) {
    CallLog log;
    // With game time standing still no physics step is taken, so the routine keeps waiting through
    // all 100 frames.
    Time::SetScale(0);
    RoutineHandle h = host.StartRoutine(AfterPhysicsStep(&log));
    engine().StepFrames(100);
    EXPECT_TRUE(h.IsRunning());
    Time::SetScale(1);
    // One frame of 1/60 s is shorter than the fixed step of 0.02 s. Two frames add up to about
    // 0.033 s, enough for a physics step.
    engine().StepFrames(2);
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(CoreRoutineTest, EngineOwnedRoutinesRunWithoutAComponent) {
    int count = 0;
    // With a null owner there is no component or object whose end would stop the routine, so it is
    // stopped through the scheduler.
    RoutineHandle h = engine().routines().Start(CountFrames(&count), nullptr);
    engine().StepFrames(3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(engine().routines().RunningCount(), 1u);
    engine().routines().Stop(h);
    // The count drops as soon as Stop returns, without another frame.
    EXPECT_EQ(engine().routines().RunningCount(), 0u);
}

}  // namespace
