/*
 * Exercises an Animator playing controllers from the test data: state changes, cross-fades,
 * transitions, events, curves and misuse. The shared fixture puts one on a "Runner" object with
 * stickman.json and records the event names it fires. Tests then change parameters or states, move
 * time on, and compare the current state, blend and recorded events. The log is captured
 * throughout, so an unexpected warning fails a fixture test even when its own checks pass.
 */
#include "engine/anim/Animator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AnimComponents.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::LogLevel;
using engine::Time;
using korvex::test::CaseName;
using korvex::test::LogCapture;
using korvex::test::NameByMember;
using korvex::test::Words;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One engine frame in seconds. Advance uses it so that updates made by hand cover time in the same
// steps as StepFrames.
constexpr float kStep = 1.0f / 60.0f;
const std::filesystem::path kAnimData = std::filesystem::path(KORVEX_TEST_DATA_DIR) / "anim";

// A failed load is recorded here as a non-fatal failure and yields null, so the cause appears in
// the output ahead of any failures that follow from it.
std::shared_ptr<const AnimatorController> LoadData(const char* file) {
    auto loaded = AnimatorController::Load(kAnimData / file);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded ? loaded.value() : nullptr;
}

// Captures the log and keeps the lines out of the real korvex.log while alive.
class QuietLog : public LogCapture {
public:
    // The LogCapture base is built before this body runs and destroyed after the destructor's
    // body. Capturing therefore covers the whole time that file output is off.
    QuietLog() : fileWas_(engine::Log::FileEnabled()) { engine::Log::SetFileEnabled(false); }
    ~QuietLog() { engine::Log::SetFileEnabled(fileWas_); }

private:
    // The earlier setting is put back instead of simply switching the file on, so a run that had
    // it off keeps it off.
    bool fileWas_;
};

// A stickman animator on a live object, recording the events it fires. Tests either call Update by
// hand or step the engine (the animator then advances itself); never both in one test.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The object owns the component, and animator_ is only a pointer to it. The controller is
        // handed over directly here, without the content address that the registration test uses.
        animator_ = runner_.AddComponent<Animator>();
        animator_->SetController(LoadData("stickman.json"));
        Record(*animator_);
    }
    // Well-formed use must not warn; the misuse cases check their warnings themselves.
    void TearDown() override {
        // A test that provokes warnings on purpose sets misuse_ before it does so; otherwise this
        // check fails it.
        if (!misuse_) {
            EXPECT_THAT(log_.Texts(LogLevel::Warning), IsEmpty());
        }
    }
    void Record(Animator& animator) {
        animator.onEvent.push_back([this](std::string_view f) {
            // The name arrives as a view, so it is copied into a string that can be kept after the
            // call returns.
            fired_.emplace_back(f);
            firedAt_.push_back(Time::GameTime());
        });
    }
    void Advance(float seconds) {
        // Rounds to the nearest whole number of frames. Cutting off instead could lose one when
        // the division lands just below a whole number: 0.4 s has to give 24 steps, not 23.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kStep)); i < n; ++i)
            animator_->Update(kStep);
    }
    // Counts since the start of the test, not since the last check. A second firing is therefore
    // expected as 2.
    int Fired(std::string_view function) const {
        return static_cast<int>(std::count(fired_.begin(), fired_.end(), function));
    }
    std::string Current(int layer = 0) const { return animator_->GetCurrentState(layer).name; }

    // Declared ahead of runner_ because members are initialised in order and the object is created
    // by runner_'s initialiser, when the engine must already exist. It is also destroyed after
    // log_.
    engine::Engine engine_;
    engine::GameObject& runner_ = engine::GameObject::CreateIn("Runner");
    Animator* animator_ = nullptr;
    std::vector<std::string> fired_;
    std::vector<float> firedAt_;
    QuietLog log_;
    bool misuse_ = false;
};

// No update happens before the checks, so handing over the controller must itself enter the
// default states and load the parameter defaults.
TEST_F(AnimatorTest, EachLayerStartsInItsDefaultState) {
    engine::AnimatorStateInfo base = animator_->GetCurrentState(0);
    EXPECT_EQ(base.name, "GetReady");
    EXPECT_FLOAT_EQ(base.normalizedTime, 0);
    EXPECT_FLOAT_EQ(base.length, 1.0f);
    EXPECT_TRUE(base.loop);
    EXPECT_EQ(animator_->layerCount(), 2);
    EXPECT_EQ(Current(1), "Empty");
    EXPECT_TRUE(animator_->GetBool("Grounded"));
    EXPECT_FLOAT_EQ(animator_->GetFloat("Speed"), 1);
}

TEST_F(AnimatorTest, PlayJumpsAtOnceOnItsOwnLayer) {
    // The last argument is a fraction of the state's length: 0.5 is halfway through a cycle.
    // Looping states accept more than 1, as the curve test does with 2.5, while a one-shot is held
    // at 1.
    animator_->Play("Movement", 0, 0.5f);
    EXPECT_TRUE(animator_->IsInState("Movement"));
    EXPECT_FLOAT_EQ(animator_->GetCurrentState().normalizedTime, 0.5f);
    EXPECT_FALSE(animator_->IsInCrossFade());
    // With no fade running, the blend names the current state on both sides at weight 1, so a
    // reader of the blend needs no separate case for it.
    engine::AnimatorBlend blend = animator_->GetBlend();
    EXPECT_EQ(blend.from.name, "Movement");
    EXPECT_EQ(blend.to.name, "Movement");
    EXPECT_FLOAT_EQ(blend.weight, 1);

    animator_->Play("Finish Line 1", 1);
    EXPECT_TRUE(animator_->IsInState("Finish Line 1", 1));
    EXPECT_TRUE(animator_->IsInState("Movement", 0));

    // A one-shot cannot start past its end.
    animator_->Play("Jump", 0, 3);
    EXPECT_FLOAT_EQ(animator_->GetCurrentState().normalizedTime, 1);
}

TEST_F(AnimatorTest, CrossFadeSwitchesAtOnceAndBlendsOverTheDuration) {
    animator_->Play("Movement");
    animator_->CrossFade("Wall", 0.2f);
    // The target counts as the current state from the moment of the call, even though its weight
    // is still 0. Code that asks for the state sees the new one before it is visible.
    EXPECT_EQ(Current(), "Wall");
    EXPECT_TRUE(animator_->IsInState("Wall"));
    engine::AnimatorBlend blend = animator_->GetBlend();
    EXPECT_EQ(blend.from.name, "Movement");
    EXPECT_EQ(blend.to.name, "Wall");
    EXPECT_FLOAT_EQ(blend.weight, 0);

    // 0.05 s steps over a 0.2 s fade; Movement (0.5 s) keeps moving underneath.
    const float weights[] = {0.25f, 0.5f, 0.75f};
    // Each step adds 0.05 / 0.2 = 0.25 to the weight and 0.05 / 0.5 = 0.1 to Movement's normalized
    // time. Wall is expected to move at the same pace, which shows that both sides run during the
    // fade.
    for (int i = 0; i < 3; ++i) {
        animator_->Update(0.05f);
        blend = animator_->GetBlend();
        EXPECT_EQ(blend.from.name, "Movement") << "step " << i;
        EXPECT_NEAR(blend.weight, weights[i], 1e-5f) << "step " << i;
        EXPECT_NEAR(blend.from.normalizedTime, 0.1f * (i + 1), 1e-5f) << "step " << i;
        EXPECT_NEAR(blend.to.normalizedTime, 0.1f * (i + 1), 1e-5f) << "step " << i;
    }
    // The fourth step brings the total to 0.2 s, which completes the fade. The outgoing state is
    // dropped and Wall stands on both sides of the blend.
    animator_->Update(0.05f);
    EXPECT_FALSE(animator_->IsInCrossFade());
    blend = animator_->GetBlend();
    EXPECT_EQ(blend.from.name, "Wall");
    EXPECT_FLOAT_EQ(blend.weight, 1);
}

// Play comes 0.1 s into a 1 s fade, so 0.9 s of it is still to run. Neither Wall nor the state
// before it may remain in the blend.
TEST_F(AnimatorTest, PlayEndsACrossFade) {
    animator_->CrossFade("Wall", 1);
    animator_->Update(0.1f);
    animator_->Play("Dizzy");
    EXPECT_FALSE(animator_->IsInCrossFade());
    EXPECT_EQ(animator_->GetBlend().from.name, "Dizzy");
}

// The two rates to set and the totals expected after 3 s. The effective rate is the product of the
// state's speed parameter and the animator's own speed.
struct Cycles {
    float speedParameter;
    float animatorSpeed;
    int footsteps;
    float normalizedTime;
};

// AnimatorTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class AnimatorEventCycles : public AnimatorTest, public ::testing::WithParamInterface<Cycles> {};

// Movement lasts 0.5 s with footsteps at 0.25 and 0.75: four a second at rate 1.
TEST_P(AnimatorEventCycles, FireOnEveryLoopAtTheScaledRate) {
    const Cycles& c = GetParam();
    animator_->SetFloat("Speed", c.speedParameter);
    animator_->speed = c.animatorSpeed;
    animator_->Play("Movement");
    // 180 frames are 3 s, or six cycles of 0.5 s at rate 1, hence 12 footsteps.
    engine_.StepFrames(180);
    EXPECT_EQ(Fired("Footstep"), c.footsteps);
    // The total must match too, so that an event of another name cannot slip through.
    EXPECT_EQ(fired_.size(), static_cast<size_t>(c.footsteps));
    // Normalized time keeps counting whole cycles and does not wrap at 1, so six loops read as 6.
    EXPECT_NEAR(animator_->GetCurrentState().normalizedTime, c.normalizedTime, 1e-4f);
}

// Doubling either rate gives 3 / 0.5 * 2 = 12 cycles and 24 footsteps. Rate 0 stands still and
// fires nothing. Rate -1 runs backwards to -6 and still passes 12 footsteps, so events fire in
// both directions.
INSTANTIATE_TEST_SUITE_P(AnimRates, AnimatorEventCycles,
                         ::testing::Values(Cycles{1, 1, 12, 6}, Cycles{2, 1, 24, 12}, Cycles{0.5f, 1, 6, 3},
                                           Cycles{1, 2, 24, 12}, Cycles{1, 0.5f, 6, 3}, Cycles{0, 1, 0, 0},
                                           Cycles{-1, 1, 12, -6}),
                         [](const auto& info) {
                             // Cycles has no name member, so the test name is built from the two
                             // rates. Each pair must stay unique, because gtest refuses duplicate
                             // names.
                             const auto& p = info.param;
                             return CaseName("speed " + Words(p.speedParameter) + " rate " +
                                             Words(p.animatorSpeed));
                         });

TEST_F(AnimatorTest, OneShotEndEventFiresOnceWhenTheStateEnds) {
    engine::GameObject& pistol = engine::GameObject::CreateIn("Pistol");
    Animator* gun = pistol.AddComponent<Animator>();
    gun->SetController(LoadData("pistol.json"));
    std::vector<std::string> gunEvents;
    std::vector<float> gunTimes;
    gun->onEvent.push_back([&](std::string_view f) {
        gunEvents.emplace_back(f);
        gunTimes.push_back(Time::GameTime());
    });

    // 71 / 60 = 1.183 s stops just short of the 1.2 s end, so the event must still be waiting.
    engine_.StepFrames(71);  // 1.183 s
    EXPECT_TRUE(gunEvents.empty());
    EXPECT_TRUE(gun->IsInState("Intro"));
    EXPECT_LT(gun->GetCurrentState().normalizedTime, 1);

    // Five more seconds, far beyond the end, so that a repeated event would show up as a second
    // entry.
    engine_.StepFrames(300);
    ASSERT_THAT(gunEvents, ElementsAre("StartRun"));
    // The event may come up to one frame late because time moves in whole steps. The small margin
    // absorbs rounding in the summed frame times.
    EXPECT_GE(gunTimes[0], 1.2f - 1e-4f);
    EXPECT_LE(gunTimes[0], 1.2f + kStep + 1e-4f);
    // Its exit-time transition left on the same frame.
    EXPECT_TRUE(gun->IsInState("Idle"));
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesIt) {
    animator_->Play("Movement");
    engine_.StepFrames(10);
    float before = animator_->GetCurrentState().normalizedTime;
    size_t eventsBefore = fired_.size();
    // Guards the test itself: if the animator had not moved at all, the comparison after freezing
    // would pass without proving anything.
    ASSERT_GT(before, 0);

    Time::SetScale(0);
    animator_->SetBool("Grounded", false);  // would leave for Fall if the animator ran
    engine_.StepFrames(120);
    EXPECT_FLOAT_EQ(animator_->GetCurrentState().normalizedTime, before);
    EXPECT_EQ(fired_.size(), eventsBefore);
    EXPECT_EQ(Current(), "Movement");

    // The scale is global, so setting it back also keeps the freeze out of later tests. The
    // parameter changed while frozen was kept, and one running frame is enough to act on it.
    Time::SetScale(1);
    engine_.StepFrames(1);
    EXPECT_EQ(Current(), "Fall");
}

// With manualUpdate set, 60 engine frames leave the animator where it was. The single Update of
// 0.25 s then moves it 0.25 / 0.5 = half a cycle, past the footstep at 0.25 but not the one at
// 0.75.
TEST_F(AnimatorTest, ManualUpdateLeavesItToTheOwner) {
    animator_->manualUpdate = true;
    animator_->Play("Movement");
    engine_.StepFrames(60);
    EXPECT_FLOAT_EQ(animator_->GetCurrentState().normalizedTime, 0);
    animator_->Update(0.25f);
    EXPECT_FLOAT_EQ(animator_->GetCurrentState().normalizedTime, 0.5f);
    EXPECT_EQ(Fired("Footstep"), 1);
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsesIt) {
    animator_->Play("Movement");
    animator_->SetTrigger("Skill-Throw");
    EXPECT_TRUE(animator_->IsTriggerSet("Skill-Throw"));
    animator_->Update(kStep);
    EXPECT_EQ(Current(), "Throw");
    EXPECT_FALSE(animator_->IsTriggerSet("Skill-Throw"));

    // Throw (0.35 s) leaves for Movement at its end and, the trigger spent, does not come back.
    Advance(0.5f);
    EXPECT_EQ(Current(), "Movement");
    EXPECT_EQ(Fired("ReleaseProjectile"), 1);

    animator_->SetTrigger("Skill-Throw");
    // Withdraws the trigger before any update has looked at it, so the transition must not be
    // taken.
    animator_->ResetTrigger("Skill-Throw");
    animator_->Update(kStep);
    EXPECT_EQ(Current(), "Movement");
}

TEST_F(AnimatorTest, ConditionsDriveTransitions) {
    struct Step {
        const char* parameter;
        bool value;
        const char* state;
    };
    // Parameters keep their values from row to row, so the order matters. The repeated Hook row
    // checks that Tyro is held while its condition stays true. Clearing Hook then leads to Fall,
    // because Grounded is still false from the first row.
    const Step steps[] = {
        {"Grounded", false, "Fall"}, {"Hook", true, "Tyro"},         {"Hook", true, "Tyro"},
        {"Hook", false, "Fall"},     {"Grounded", true, "Movement"},
    };
    animator_->Play("Movement");
    for (const Step& s : steps) {
        animator_->SetBool(s.parameter, s.value);
        animator_->Update(kStep);
        EXPECT_EQ(Current(), s.state) << s.parameter << " = " << s.value;
    }
}

TEST_F(AnimatorTest, AnyStateTransitionDoesNotRestartTheStateItTargets) {
    animator_->SetBool("Hook", true);
    animator_->Update(kStep);
    ASSERT_EQ(Current(), "Tyro");
    // Hook stays true, so the condition is met again on each of these updates. Restarting every
    // time would keep the normalized time near 0 instead of letting it reach 0.5.
    Advance(0.4f);
    EXPECT_EQ(Current(), "Tyro");
    EXPECT_NEAR(animator_->GetCurrentState().normalizedTime, 0.5f, 1e-4f);
}

TEST_F(AnimatorTest, FadingOutStateFiresNoEvents) {
    animator_->Play("Movement");
    animator_->CrossFade("Wall", 1.0f);
    // 0.9 s lies inside the 1 s fade and takes Movement through 0.9 / 0.5 = 1.8 cycles, past four
    // footsteps. The last check confirms that it really moved, so the missing events are not due
    // to it standing still.
    Advance(0.9f);
    EXPECT_EQ(Fired("Footstep"), 0);
    EXPECT_GT(animator_->GetBlend().from.normalizedTime, 1.5f);
}

TEST_F(AnimatorTest, EventAtTimeZeroFiresOnTheFirstAdvanceAfterPlay) {
    animator_->Play("Jump 2");
    // Play only places the state and fires nothing itself. An event at the very start waits for
    // the next advance, and playing the state again makes it due again.
    EXPECT_EQ(Fired("DoubleJumpPuff"), 0);
    animator_->Update(kStep);
    EXPECT_EQ(Fired("DoubleJumpPuff"), 1);
    Advance(0.2f);
    EXPECT_EQ(Fired("DoubleJumpPuff"), 1);

    animator_->Play("Jump 2");
    animator_->Update(kStep);
    EXPECT_EQ(Fired("DoubleJumpPuff"), 2);

    // Starting halfway skips what lies before that point, so the event at 0 is not made up for and
    // the count stays at 2.
    animator_->Play("Jump 2", 0, 0.5f);
    animator_->Update(kStep);
    EXPECT_EQ(Fired("DoubleJumpPuff"), 2);
}

TEST_F(AnimatorTest, ListenerThatChangesStateStopsTheOldStatesEvents) {
    animator_->Play("Movement");
    // Added after the recorder from SetUp, so the first footstep is both recorded and used to
    // change state from inside Update. The footstep at 0.75 belongs to a state that has been left
    // and must be dropped.
    animator_->onEvent.push_back([this](std::string_view f) {
        if (f == "Footstep") animator_->Play("Wall");
    });
    animator_->Update(0.5f);  // passes both footsteps in one advance
    EXPECT_EQ(Fired("Footstep"), 1);
    EXPECT_EQ(Current(), "Wall");
}

TEST_F(AnimatorTest, CurvesAreReadAtThePlaceInTheCycle) {
    animator_->Play("Movement", 0, 0.25f);
    ASSERT_TRUE(animator_->GetCurveValue("bob").has_value());
    EXPECT_NEAR(*animator_->GetCurveValue("bob"), 1, 1e-5f);
    // Curves are read at the place within the cycle, so 2.5 is looked up at 0.5.
    animator_->Play("Movement", 0, 2.5f);
    EXPECT_NEAR(*animator_->GetCurveValue("bob"), 0, 1e-5f);
    // An unknown curve gives an empty result and no warning; a warning would fail the check in
    // TearDown.
    EXPECT_FALSE(animator_->GetCurveValue("lean").has_value());
}

// Stands in for a game component with a method animation events call by name.
class AnimEventProbe : public engine::Component {
public:
    int startRuns = 0;
    void StartRun() { ++startRuns; }
    // Makes StartRun callable by its name, which has to match the function text of the event in
    // pistol.json.
    ENGINE_METHODS(AnimEventProbe, StartRun)
};

TEST_F(AnimatorTest, EventsReachTheObjectsComponentsByName) {
    // Static: components built from it keep pointing at their type until the engine goes.
    static engine::ComponentRegistry registry;
    // Being static, this runs once per process, so repeating the test in one run does not register
    // the name again.
    static const engine::ComponentType* probeType = registry.Register<AnimEventProbe>("AnimEventProbe");
    ASSERT_TRUE(probeType);

    engine::GameObject& pistol = engine::GameObject::CreateIn("Pistol");
    // Built through the registered type rather than with AddComponent<AnimEventProbe>(), so the
    // instance is tied to the type that lists its methods. The cast relies on that type creating
    // exactly this class.
    auto* probe = static_cast<AnimEventProbe*>(pistol.AddComponent(probeType->create()));
    Animator* gun = pistol.AddComponent<Animator>();
    gun->SetController(LoadData("pistol.json"));
    // A single advance past the 1.2 s end of Intro, enough to fire its end event.
    gun->Update(1.3f);
    EXPECT_EQ(probe->startRuns, 1);
}

// This animator is not attached to an object, so there are no components to call. The listeners
// must still hear the event, once, even though the 2 s advance runs well past the end of Intro.
TEST_F(AnimatorTest, DrivenWithoutAnObjectItStillFiresToListeners) {
    auto bare = std::make_shared<Animator>();
    bare->SetController(LoadData("pistol.json"));
    int starts = 0;
    bare->onEvent.push_back([&](std::string_view f) { starts += f == "StartRun"; });
    bare->Update(2);
    EXPECT_EQ(starts, 1);
}

// A wrong call and the part of the warning it must cause. The prefix naming the object is the same
// for all rows and is checked by the test.
struct Misuse {
    const char* name;
    std::function<void(Animator&)> call;
    const char* warning;
};

// Shows the case name in failure output, where gtest would otherwise print the struct's bytes.
void PrintTo(const Misuse& m, std::ostream* os) {
    *os << m.name;
}

class AnimatorMisuse : public AnimatorTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(AnimatorMisuse, WarnsOnceAndChangesNothing) {
    misuse_ = true;
    // The call is made twice on purpose: the same mistake must be logged only once, so code that
    // repeats it each frame does not flood the log.
    GetParam().call(*animator_);
    GetParam().call(*animator_);
    animator_->Update(kStep);
    // ElementsAre with one matcher also requires that there is exactly one warning.
    EXPECT_THAT(log_.Texts(LogLevel::Warning),
                ElementsAre(AllOf(HasSubstr("Animator on \"Runner\""), HasSubstr(GetParam().warning))));
    // After an update, both layers and the parameters must still hold what SetUp left, so a
    // rejected call has neither a direct nor a delayed effect.
    EXPECT_EQ(Current(), "GetReady");
    EXPECT_EQ(Current(1), "Empty");
    EXPECT_TRUE(animator_->GetBool("Grounded"));
    EXPECT_FLOAT_EQ(animator_->GetFloat("Speed"), 1);
}

// The rows cover unknown names, a real state asked for on the wrong layer, a layer index beyond
// the two that exist, and parameters used as the wrong type. "Lives" counts as unknown because
// stickman.json has no such parameter, although the controller tests declare one.
INSTANTIATE_TEST_SUITE_P(
    AnimCases, AnimatorMisuse,
    ::testing::Values(Misuse{"Play unknown state", [](Animator& a) { a.Play("Sprint"); },
                             R"(no state "Sprint" on layer "Base")"},
                      Misuse{"CrossFade unknown state", [](Animator& a) { a.CrossFade("Sprint", 0.2f); },
                             R"(no state "Sprint")"},
                      Misuse{"Play a state of another layer", [](Animator& a) { a.Play("Finish Line 1"); },
                             R"(no state "Finish Line 1" on layer "Base")"},
                      Misuse{"Play on a missing layer", [](Animator& a) { a.Play("Movement", 3); },
                             "layer 3 does not exist"},
                      Misuse{"SetBool unknown", [](Animator& a) { a.SetBool("Ghost", true); },
                             R"(no parameter "Ghost")"},
                      Misuse{"GetInteger unknown", [](Animator& a) { (void)a.GetInteger("Lives"); },
                             R"(no parameter "Lives")"},
                      Misuse{"SetFloat on a bool", [](Animator& a) { a.SetFloat("Grounded", 0); },
                             R"("Grounded" is a bool parameter, not a float)"},
                      Misuse{"SetTrigger on a float", [](Animator& a) { a.SetTrigger("Speed"); },
                             R"("Speed" is a float parameter, not a trigger)"},
                      Misuse{"SetBool on a trigger", [](Animator& a) { a.SetBool("Skill-Throw", true); },
                             R"("Skill-Throw" is a trigger parameter, not a bool)"}),
    NameByMember<&Misuse::name>());

TEST(AnimatorWithoutControllerTest, WarnsAndDoesNothing) {
    engine::Engine engine;
    QuietLog log;
    engine::GameObject& object = engine::GameObject::CreateIn("Crate");
    Animator* animator = object.AddComponent<Animator>();
    animator->Play("Jump");
    animator->SetBool("Grounded", true);
    animator->Update(kStep);
    // Stepped frames are included so that a warning repeated on every update would push the count
    // above the two expected.
    engine.StepFrames(2);
    EXPECT_EQ(animator->GetCurrentState().name, "");
    EXPECT_FALSE(animator->IsInState("Jump"));
    EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 2u);
}

TEST(AnimatorRegistrationTest, ControllerIsADesignerFieldLoadedFromContent) {
    engine::ComponentRegistry registry;
    engine::RegisterAnimComponents(registry);
    const engine::ComponentType* type = registry.Find("Animator");
    ASSERT_TRUE(type);
    for (const char* field : {"controller", "speed", "manualUpdate"})
        EXPECT_TRUE(type->FindField(field)) << field;

    // The content root is global, so it is saved here and put back at the end. The inner block
    // destroys the engine and its objects before that happens.
    std::filesystem::path rootWas = engine::Content::Root();
    engine::Content::SetRoot(KORVEX_TEST_DATA_DIR);
    {
        engine::Engine engine;
        QuietLog log;
        engine::GameObject& object = engine::GameObject::CreateIn("Pistol");
        auto animator = std::make_shared<Animator>();
        // The address must be set before the component is attached, because attaching loads the
        // controller: the check below finds the default state without any update. That is why the
        // animator is built with make_shared instead of AddComponent<Animator>().
        animator->controller = "anim/pistol";
        object.AddComponent(animator);
        EXPECT_TRUE(animator->IsInState("Intro"));

        auto broken = std::make_shared<Animator>();
        broken->controller = "anim/revolver";
        object.AddComponent(broken);
        // A failed load leaves the component attached without a controller and logs one error that
        // names the address, rather than a warning.
        EXPECT_EQ(broken->controllerData(), nullptr);
        EXPECT_THAT(log.Texts(LogLevel::Error), ElementsAre(HasSubstr("anim/revolver")));
    }
    engine::Content::SetRoot(rootWas);
}

}  // namespace
