/*
 * Checks the runner from its smallest parts up to its controls. Skill tuning and the PID
 * controller are tested as plain values, then a body steered by such controllers, then whole
 * runners stepped in RunnerScene, either bare or from the shipped template. The last groups follow
 * animation events out to the sound channels, and keys and HUD buttons in to the runner's input
 * fields. RaceChannels and engine::Input are shared by the whole process, so tests hold their
 * channel handles in locals and the control fixture resets the input around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/figure/StickFigure.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Body.h"
#include "engine/physics/CircleCollider.h"
#include "game/race/RunnerScene.h"
#include "race/MimicBodyTransform.h"
#include "race/PID.h"
#include "race/PlayerControl.h"
#include "race/StickAnim.h"
#include "race/StickSkills.h"
#include "race/Stickman.h"
#include "support/CaseName.h"

namespace korvex::test {
namespace {

using engine::Vec2;

// --- skills ----------------------------------------------------------------------------------

struct SkillCase {
    float speed;
    float multiplier;
    // Fits (15 + 10 * speed) * multiplier: speed 0.3 gives 18, and a multiplier of 1.2 makes it
    // 21.6.
    float force;
    // Fits 13.75 + 6.75 * speed, so 0.3 gives 15.775. The multiplier has no part in it.
    float trailOff;
    // Lies above trailOff by 9 / (speed + 0.666), a gap that narrows as the speed rises.
    float trailOn;
};

class StickmanSkills : public ::testing::TestWithParam<SkillCase> {};

TEST_P(StickmanSkills, CalculateDerivesTheTuning) {
    const SkillCase& c = GetParam();
    StickSkills skills;
    skills.speed = c.speed;
    skills.speedMultiplier = c.multiplier;
    skills.Calculate();
    EXPECT_FLOAT_EQ(skills.force, c.force);
    EXPECT_FLOAT_EQ(skills.trailOff, c.trailOff);
    EXPECT_NEAR(skills.trailOn, c.trailOn, 1e-4);
    // From here on the values are the same for each row, so neither the speed nor the multiplier
    // may leak into them.
    EXPECT_FLOAT_EQ(skills.friction, 1.35f);
    EXPECT_EQ(skills.maxJumps, 2);
    EXPECT_FLOAT_EQ(skills.boostDuration, 0.5f);
    EXPECT_FLOAT_EQ(skills.tyroForce, 8);
    EXPECT_FLOAT_EQ(skills.hookBoost, 10);
    EXPECT_FLOAT_EQ(skills.mapBoostImpulse, 13.5f);
    EXPECT_FLOAT_EQ(skills.boostImpulse, 10);
    EXPECT_FLOAT_EQ(skills.boostForce, 25);
}

INSTANTIATE_TEST_SUITE_P(, StickmanSkills,
                         ::testing::Values(SkillCase{0.1f, 1, 16, 14.425f, 14.425f + 9 / 0.766f},
                                           SkillCase{0.3f, 1, 18, 15.775f, 15.775f + 9 / 0.966f},
                                           SkillCase{0.4f, 1, 19, 16.45f, 16.45f + 9 / 1.066f},
                                           // The pre-race Boost scales the drive only.
                                           SkillCase{0.3f, 1.2f, 21.6f, 15.775f, 15.775f + 9 / 0.966f}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // Two rows share speed 0.3 and test names have to be unique, so the
                             // multiplier is part of the name.
                             return CaseName("speed " + Words(p.speed) + " multiplier " +
                                             Words(p.multiplier));
                         });

// --- PID -------------------------------------------------------------------------------------

TEST(StickmanPID, SumsProportionalIntegralAndDerivative) {
    PID pid;
    EXPECT_FLOAT_EQ(pid.Kp, 0.2f);
    EXPECT_FLOAT_EQ(pid.Ki, 0.05f);
    EXPECT_FLOAT_EQ(pid.Kd, 1);
    // First step: derivative from 0.
    EXPECT_NEAR(pid.Update(2, 0.5f), 0.2f * 2 + 0.05f * 1 + 1 * 4, 1e-5);
    // The integral is now 2 * 0.5 + 1 * 0.5 = 1.5 and the derivative (1 - 2) / 0.5 = -2, so the
    // falling error outweighs the rest and the sum is -1.725.
    EXPECT_NEAR(pid.Update(1, 0.5f), 0.2f * 1 + 0.05f * 1.5f + 1 * -2, 1e-5);
    EXPECT_FLOAT_EQ(pid.lastError, 1);
    EXPECT_FLOAT_EQ(pid.integral, 1.5f);
    // The one-argument form uses the physics step.
    PID fixed(1, 0, 0);
    // With Ki and Kd at 0 the step length drops out, so the result is just the error.
    EXPECT_FLOAT_EQ(fixed.Update(3), 3);
    // A new target clears the memory, so the error of the old one cannot show up as a sudden
    // derivative or a leftover sum.
    pid.NewTarget();
    EXPECT_EQ(pid.lastError, 0);
    EXPECT_EQ(pid.integral, 0);
}

class StickmanMimic : public EngineFixture {};

TEST_F(StickmanMimic, BodyChasesItsTargetAndTurnsToIt) {
    engine::GameObject& target = Spawn("Target");
    target.transform().SetPosition(Vec2(4, 3));
    target.transform().SetRotation(60);
    engine::GameObject& limb = Spawn("Limb");
    auto* body = limb.AddComponent<engine::Body>();
    // Without gravity the controllers are the only thing that moves the limb, and the drag below
    // takes the swing out of its approach.
    body->gravityScale = 0;
    body->linearDrag = 2;
    body->angularDrag = 4;
    limb.AddComponent<engine::CircleCollider>();
    auto* mimic = limb.AddComponent<MimicBodyTransform>();
    mimic->targetTransform = target.TransformRef();
    mimic->proportionalConstant_pos = 20;
    mimic->derivativeConstant_pos = 0.05f;
    mimic->proportionalConstant_rot = 0.5f;
    mimic->derivativeConstant_rot = 0.01f;
    // The component has found the body on its own object as soon as it is added, before any frame.
    // The body therefore has to be added first.
    EXPECT_EQ(mimic->body.Get(), body);
    engine().StepFrames(600);
    EXPECT_NEAR(limb.transform().position().x, 4, 0.1f);
    EXPECT_NEAR(limb.transform().position().y, 3, 0.1f);
    EXPECT_NEAR(limb.transform().rotation(), 60, 3);
    // Constants changed while running reach the controllers at the next step.
    mimic->proportionalConstant_pos = 7;
    // The constants are public fields that are copied into the controllers as the limb steps, so a
    // change needs frames before it shows in pidX and pidY.
    engine().StepFrames(2);
    EXPECT_FLOAT_EQ(mimic->pidX.Kp, 7);
    EXPECT_FLOAT_EQ(mimic->pidY.Kp, 7);
}

// --- runner without a course ---------------------------------------------------------------

class StickmanTest : public RunnerScene {};

TEST_F(StickmanTest, TemplateFindsItsPartsAndMovesTheHookOut) {
    // A parent for the runner, needed to see where the hook ends up when it leaves the runner.
    engine::GameObject& course = Spawn("Course");
    auto tmpl = engine::Content::LoadTemplate("templates/Stickman");
    ASSERT_TRUE(tmpl) << tmpl.error();
    auto made = engine::Instantiate(*tmpl.value(), &course);
    ASSERT_TRUE(made) << made.error();
    Stickman& r = *made.value()->GetComponent<Stickman>();
    EXPECT_TRUE(r.myRB);
    EXPECT_TRUE(r.myGripJoint);
    EXPECT_TRUE(r.mySliderJoint);
    EXPECT_TRUE(r.myDistanceJoint);
    // The joints come with the template but hold nothing at first, so a fresh runner moves freely.
    EXPECT_FALSE(r.myGripJoint->IsConnected());
    EXPECT_FALSE(r.mySliderJoint->IsConnected());
    ASSERT_TRUE(r.myVisual);
    EXPECT_EQ(r.myVisual->gameObject().name(), "Animation");
    EXPECT_TRUE(r.myAnim);
    ASSERT_TRUE(r.myStickAnim);
    EXPECT_EQ(r.myStickAnim->stickman.Get(), &r);
    EXPECT_TRUE(r.psBoost);
    EXPECT_FALSE(r.psBoost->IsPlaying());
    EXPECT_FLOAT_EQ(r.visualBaseScale, 1);
    ASSERT_TRUE(r.myHook);
    ASSERT_TRUE(r.myHookTip);
    EXPECT_EQ(r.myHookTip->gameObject().name(), "Tip");
    // The rope hangs from the runner's parent; its rest place stays on the runner.
    EXPECT_EQ(r.myHook->gameObject().parent(), &course);
    ASSERT_TRUE(r.myHookAttach);
    EXPECT_EQ(r.myHookAttach->gameObject().name(), "Hook Attach");
    EXPECT_EQ(r.myHookAttach->gameObject().parent(), &r.gameObject());
    // The hook itself now belongs to the course, so this point, 1.2 above the runner's origin, is
    // what still marks its place on the runner.
    EXPECT_EQ(r.myHookAttach->localPosition(), engine::Vec3(0, 1.2f, 0));
    EXPECT_EQ(r.layerMaskScenario, engine::LayerMask::Layer(engine::Layers::kScenario));
    EXPECT_EQ(r.layerMaskPassthrough, engine::LayerMask::Layer(engine::Layers::kPassthrough));
    // The same force as the table above gives for speed 0.3 and multiplier 1.
    EXPECT_FLOAT_EQ(r.skills.force, 18);
    EXPECT_EQ(r.skills.maxJumps, 2);
    EXPECT_EQ(r.trailCount, 1) << "the equipped trail, or one in its colours";

    // The figure wears the runner's colour, flash and skins.
    auto* figure = r.myVisual->gameObject().GetComponent<engine::StickFigure>();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->characterColor, r.characterColor);
    r.hat_skin = "stickman_head";
    r.isImmune = true;
    // Far beyond the frames stepped here, so the immunity cannot run out before the figure's flash
    // is compared.
    r.immunityEndTime = 100;
    Frames(3);
    EXPECT_EQ(figure->flashColor, r.flashMaterial.color);
    ASSERT_TRUE(r.headSpriteResolver);
    EXPECT_EQ(r.headSpriteResolver->GetCategory(), "Hat");
    EXPECT_EQ(r.headSpriteResolver->GetLabel(), "normal");
    ASSERT_EQ(r.bodySpriteResolvers.size(), 1u);
    EXPECT_EQ(r.bodySpriteResolvers[0]->GetCategory(), "Body");
}

TEST_F(StickmanTest, InputIsIgnoredWhileBlocked) {
    Stickman& r = *Spawn("Bare").AddComponent<Stickman>();
    r.MovementInput(0.5f);
    r.JumpInput(true);
    r.FireInput(true);
    // Set by hand, because no frame has turned the input into movement yet. Blocking has to clear
    // this value.
    r.movHorizontal = 0.5f;
    r.SetInputBlocked(true);
    EXPECT_EQ(r.movHorizontal, 0);
    r.MovementInput(-1);
    r.JumpInput(false);
    r.FireInput(false);
    // Blocking stops the movement but leaves the last inputs as they were. The calls made
    // meanwhile are dropped, not kept for later.
    EXPECT_EQ(r.inputX, 0.5f);
    EXPECT_TRUE(r.jumpInput);
    EXPECT_TRUE(r.fireInput);
    r.SetInputBlocked(false);
    r.MovementInput(-1);
    EXPECT_EQ(r.inputX, -1);
    // Without a body the speed reads 1, so footsteps of a bodiless figure are heard.
    EXPECT_EQ(r.GetCurrentSpeed(), 1);
    EXPECT_FALSE(r.Jumped());
    r.jumpDetection = true;
    EXPECT_TRUE(r.Jumped());
    // Jumped() clears the flag as it reads it, so one jump is reported to one caller only.
    EXPECT_FALSE(r.Jumped());
}

TEST_F(StickmanTest, SetFacingTurnsTheSpeedWithTheRunner) {
    Ground(-10, 10);
    Stickman& r = Runner({0, 0});
    Frames(2);
    r.myRB->SetVelocity({6, 1});
    r.SetFacing(false);
    EXPECT_TRUE(r.facingLeft);
    EXPECT_EQ(r.movHorizontal, -1);
    // Only the horizontal part is mirrored. The vertical speed stays, so turning in the air does
    // not alter a jump.
    EXPECT_FLOAT_EQ(Velocity(r).x, -6);
    EXPECT_FLOAT_EQ(Velocity(r).y, 1);
    r.SetFacing(true);
    EXPECT_FALSE(r.facingLeft);
    EXPECT_FLOAT_EQ(Velocity(r).x, 6);
}

TEST_F(StickmanTest, SkillChargesOverDelayToSkill) {
    Stickman& r = *Spawn("Bare").AddComponent<Stickman>();
    SkillSO boost;
    r.CollectSkill(&boost);
    EXPECT_EQ(r.GetCurrentSkill(), &boost);
    EXPECT_EQ(r.GetSkillFactor(), 0);
    // Half the charge takes 25 frames and the whole 50, so the 55 frames reached below also show
    // that the factor stops at 1.
    Frames(25);
    EXPECT_NEAR(r.GetSkillFactor(), 0.5f, 0.01f);
    Frames(30);
    EXPECT_EQ(r.GetSkillFactor(), 1);
    r.isImmune = r.haltCommands = true;
    r.ImmunityEnd();
    EXPECT_FALSE(r.isImmune);
    EXPECT_FALSE(r.haltCommands);
}

// The flash is black, pulses white to black while immune and yellow to red while invincible.
TEST_F(StickmanTest, FlashColourFollowsImmunityAndInvincibility) {
    Stickman& r = *Spawn("Bare").AddComponent<Stickman>();
    Frames(1);
    EXPECT_EQ(r.flashMaterial.color, (engine::Color{0, 0, 0, 1}));
    r.isImmune = true;
    r.immunityEndTime = 100;
    bool sawWhite = false;
    // Twenty frames are enough to meet a bright part of the pulse. Every frame on the way has to
    // be a pure grey, with red, green and blue equal.
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        const engine::Color& c = r.flashMaterial.color;
        EXPECT_FLOAT_EQ(c.r, c.g);
        EXPECT_FLOAT_EQ(c.g, c.b);
        sawWhite |= c.r > 0.5f;
    }
    EXPECT_TRUE(sawWhite);
    // Immunity is still on, so the colours below also show that invincibility takes precedence
    // over it.
    r.invincibleSkillTimer = 10;
    Frames(1);
    const engine::Color& c = r.flashMaterial.color;
    EXPECT_FLOAT_EQ(c.r, 1);
    // Yellow here is (1, 0.92, 0.016) and red (1, 0, 0), so green and blue shrink by the same
    // share: halfway they are 0.46 and 0.008, and both quotients are 0.5.
    EXPECT_NEAR(c.g / 0.92f, c.b / 0.016f, 1e-3) << "one blend of yellow toward red";
}

// --- animation events ------------------------------------------------------------------------

struct FootstepCase {
    bool mainPlayer;
    float velocityX;
    float volume;
};

class StickmanFootstep : public RunnerScene, public ::testing::WithParamInterface<FootstepCase> {};

TEST_P(StickmanFootstep, VolumeIsTheSpeedCappedAtOneForThePlayerOnly) {
    const FootstepCase& c = GetParam();
    Stickman& r = Runner({0, 5}, c.mainPlayer);
    r.myRB->SetVelocity({c.velocityX, 0});
    // Drops anything heard while the runner was made, so exactly one sound is left to check.
    sounds.clear();
    // Called directly with no frame in between, so gravity and drag cannot change the speed that
    // was just set.
    r.myStickAnim->Footstep();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], "footsteps");
    EXPECT_FLOAT_EQ(volumes[0], c.volume);
}

// A bot's footstep is still sent, but at volume 0. For the player the direction does not matter:
// -0.4 sounds at 0.4, and 9 is capped at 1.
INSTANTIATE_TEST_SUITE_P(, StickmanFootstep,
                         ::testing::Values(FootstepCase{true, 0.4f, 0.4f}, FootstepCase{true, -0.4f, 0.4f},
                                           FootstepCase{true, 9, 1}, FootstepCase{true, -9, 1},
                                           FootstepCase{false, 9, 0}, FootstepCase{false, -0.4f, 0}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return CaseName(std::string(p.mainPlayer ? "player" : "bot") + " at " +
                                             Words(p.velocityX));
                         });

TEST_F(StickmanTest, FootstepsAreSilentWhileTheHudIsPausedAndSinksStaySilent) {
    Stickman& r = Runner({0, 5});
    // The handle stays in scope to the end of the test, so the HUD reads as paused for everything
    // below.
    const auto hudIsPausedServed = RaceChannels::Get().hudIsPaused.Provide([] { return true; });
    r.myStickAnim->Footstep();
    EXPECT_TRUE(sounds.empty());
    std::vector<std::string> flat;
    const auto playSfxServed =
        RaceChannels::Get().playSfx.Subscribe([&](const std::string& name, float) { flat.push_back(name); });
    // The arrival goes out on the flat sound channel, not the 3D one, and is heard although the
    // HUD is still paused.
    r.myStickAnim->PlayerArrive();
    EXPECT_EQ(flat, std::vector<std::string>{"player_arrive"});
    // Figures without sound take the event and do nothing.
    auto* sink = Spawn("Ghost Figure").AddComponent<FootstepFunc>();
    EXPECT_EQ(sink->gameObject().SendEvent("Footstep"), 1);
    EXPECT_EQ(r.myStickAnim->gameObject().SendEvent("Footstep"), 1);
}

// --- player control --------------------------------------------------------------------------

class StickmanControl : public RunnerScene {
protected:
    StickmanControl() : input_(engine::InputSystemDef{}) {
        // Key state outlives a test, so it is cleared before this fixture's system starts and
        // again in the destructor.
        engine::Input::Reset();
        engine().AddSystem(&input_);
    }
    void TearDown() override {
        // The engine holds a plain pointer to input_, a member of this fixture, so the system is
        // taken out before the base class tears the rest down.
        engine().RemoveSystem(&input_);
        RunnerScene::TearDown();
    }
    ~StickmanControl() override { engine::Input::Reset(); }

private:
    engine::InputSystem input_;
};

/// Records the skill button the control passes on.
class SkillProbe : public Stickman {
public:
    // Counts presses only, so it does not matter whether the control also passes false in the
    // frames without one.
    void SkillInput(bool input) override { skillPresses += input ? 1 : 0; }
    int skillPresses = 0;
};

TEST_F(StickmanControl, KeysAndHudButtonsBecomeRunnerInput) {
    auto& runnerObject = Spawn("Runner");
    auto* runner = runnerObject.AddComponent<SkillProbe>();
    auto* control = Spawn("Control").AddComponent<PlayerControl>();
    control->stickman = runner->RefTo<Stickman>();
    // The HUD buttons by index: 0 jumps, 1 fires the hook and 2 uses the skill.
    int hudButtons[3] = {PlayerControl::up, PlayerControl::up, PlayerControl::up};
    float analog = 0;
    int clears = 0;
    RaceChannels& links = RaceChannels::Get();
    // The lambdas capture by reference, so setting an entry of hudButtons or analog below is what
    // the control reads in the next frame.
    const auto hudButtonStateServed = links.hudButtonState.Provide([&](int b) { return hudButtons[b]; });
    const auto hudAnalogValueServed = links.hudAnalogValue.Provide([&] { return analog; });
    const auto hudClearTutorialServed = links.hudClearTutorial.Subscribe([&] { ++clears; });

    engine::Input::InjectKey(engine::Key::Right, true);
    // Space is not released again in this test, so the later jump can only come from the HUD
    // button.
    engine::Input::InjectKey(engine::Key::Space, true);
    engine::Input::InjectKey(engine::Key::J, true);
    Frames(1);
    EXPECT_EQ(runner->inputX, 1);
    EXPECT_TRUE(runner->jumpInput);
    EXPECT_TRUE(runner->fireInput);
    Frames(1);  // the jump key is down for one frame only; the hook key while held
    EXPECT_FALSE(runner->jumpInput);
    EXPECT_TRUE(runner->fireInput);

    engine::Input::InjectKey(engine::Key::Right, false);
    engine::Input::InjectKey(engine::Key::J, false);
    // With the Right key up, the on-screen stick's value goes through as it is, half strength
    // included.
    analog = -0.5f;
    hudButtons[0] = PlayerControl::pressed;
    // The hook counts as held while its button is down, whereas a jump needs the single frame in
    // which its button reads pressed.
    hudButtons[1] = PlayerControl::down;
    Frames(1);
    EXPECT_FLOAT_EQ(runner->inputX, -0.5f);
    EXPECT_TRUE(runner->jumpInput);
    EXPECT_TRUE(runner->fireInput);
    hudButtons[0] = PlayerControl::down;  // held on screen: no new jump
    hudButtons[1] = PlayerControl::released;
    Frames(1);
    EXPECT_FALSE(runner->jumpInput);
    EXPECT_FALSE(runner->fireInput);

    EXPECT_EQ(runner->skillPresses, 0);
    engine::Input::InjectKey(engine::Key::K, true);
    Frames(1);
    engine::Input::InjectKey(engine::Key::K, false);
    // The second press comes from the HUD after K is released, so keyboard and screen each add one
    // to the count of 2.
    hudButtons[2] = PlayerControl::pressed;
    Frames(1);
    EXPECT_EQ(runner->skillPresses, 2);
    EXPECT_EQ(clears, 1) << "the skill hint clears once";
    // This flag remembers that the hint is gone, which fits the second press not clearing it
    // again.
    EXPECT_TRUE(control->tutorialOff);
}

}  // namespace
}  // namespace korvex::test
