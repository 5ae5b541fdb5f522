/*
 * Runs the weapons through a real race scene: picking up a skill, charging and firing it, then the
 * flight of bomb, missile and saw and the hits they cause. WeaponTest supplies the shared parts:
 * it places runners, links them to a Game, makes weapons from templates and records what the HUD
 * channels announce. Tests then step frames and read the state of runners and weapons. Several
 * checks depend on order, for instance reading a throw before a frame lets physics change it, or
 * taking a Ref before a weapon may be destroyed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/FieldCodecs.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Random.h"
#include "engine/physics/Body.h"
#include "game/race/RunnerScene.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/Game.h"
#include "race/Stickman.h"
#include "race/effects/EffectPresets.h"
#include "race/weapons/Bomb.h"
#include "race/weapons/Missile.h"
#include "race/weapons/Saw.h"
#include "race/weapons/SkillBox.h"
#include "support/CaseName.h"

namespace korvex::test {
namespace {

using engine::Vec2;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The returned reference outlives the local load result, so it relies on the content system
// keeping the asset loaded.
const SkillSO& Skill(const char* name) {
    auto skill = engine::Content::LoadAsset<SkillSO>(std::string("settings/skills/") + name);
    EXPECT_TRUE(skill) << (skill ? "" : skill.error());
    return *skill.value();
}

class WeaponTest : public RunnerScene {
protected:
    // The HUD is replaced by two recorders: each damage overlay raises overlays by one, and each
    // hit message is stored as text, so victim Ana and cause Bomba give "Acertou Ana\n com
    // Bomba!". Tests compare these to tell hits on the player from hits by the player.
    void SetUp() override {
        RunnerScene::SetUp();
        auto& links = RaceChannels::Get();
        Keep(links.hudActivateDamageOverlay.Subscribe([this] { ++overlays; }));
        Keep(links.hudShowHitMessage.Subscribe([this](const std::string& victim, const std::string& cause) {
            messages.push_back("Acertou " + victim + "\n com " + cause + "!");
        }));
    }

    /// The race controller, made after the runners so it does not move them to its start slots.
    /// The player gets its input after the first frame, as the start pistol would give it.
    Game& Race(Stickman& player, const std::vector<Stickman*>& others) {
        Game* game = Spawn("Game").AddComponent<Game>();
        std::vector<engine::Ref<PlayerEntity>> list;
        for (Stickman* o : others) {
            o->isMainPlayer = false;
            list.push_back(o->RefTo<PlayerEntity>());
        }
        // The list holds just the other runners; the player is linked separately through
        // mainPlayer.
        game->SetCompetitors(list);
        Frames(1);
        // Assigned after the frame, so this runner is the main one whatever the controller's first
        // frame did.
        game->mainPlayer = player.RefTo<Stickman>();
        player.SetInputBlocked(false);
        return *game;
    }

    // The name matters because hit messages quote it as the victim.
    Stickman& Bot(Vec2 feet, const std::string& name) {
        Stickman& bot = Runner(feet, false);
        bot.playerName = name;
        return bot;
    }

    // Makes a weapon straight from its template with no skill press, so a test that needs an
    // owner, a target or a short life sets it afterwards.
    template <typename W>
    W& Make(const char* templ, Vec2 at) {
        auto made = engine::Instantiate(engine::ObjectTemplateRef(templ), at, 0);
        EXPECT_TRUE(made) << (made ? "" : made.error());
        return *made.value()->GetComponent<W>();
    }

    /// Destroyed, or on its way out at the end of the frame.
    template <typename T>
    static bool Gone(const engine::Ref<T>& c) {
        // The empty reference is tested first, since IsPendingDestroy needs an object that still
        // exists.
        return !c.Get() || c->IsPendingDestroy();
    }

    int overlays = 0;
    std::vector<std::string> messages;
};

// --- skill box ---------------------------------------------------------------------------------

TEST_F(WeaponTest, BoxGivesItsSkillOnlyToAnEmptyHandAndRefillsAfterTenSeconds) {
    Ground(-20, 40);
    Stickman& holder = Runner({-10, 0});
    Stickman& empty = Runner({-14, 0}, false);
    const SkillSO& saw = Skill("saw");
    // Fills the holder's hand before it reaches the box; the other runner stays empty-handed.
    holder.CollectSkill(&saw);

    engine::GameObject& boxObject = Area("Untagged", {0, 1}, {1, 2});
    boxObject.AddComponent<engine::Animator>()->controller = "anim/skill_box";
    auto* box = boxObject.AddComponent<SkillBox>();
    // The override takes the place of the rank-based draw, so the skill handed out is known in
    // advance.
    box->skillOverride = engine::AssetRef<SkillSO>("settings/skills/bomb", &Skill("bomb"));
    Frames(2);

    holder.transform().SetPosition(Vec2(0, 0.5f));
    Frames(2);
    // A full hand must leave both sides alone: the held skill stays and the box is not used up,
    // which lets the second runner use it straight away.
    EXPECT_EQ(holder.GetCurrentSkill(), &saw);
    EXPECT_TRUE(box->available);

    empty.transform().SetPosition(Vec2(0, 0.5f));
    Frames(2);
    EXPECT_EQ(empty.GetCurrentSkill(), box->skillOverride.Get());
    EXPECT_FALSE(box->available);
    EXPECT_LT(empty.boostDelay, 0.1f) << "collecting restarts the charge";

    // Refills 10 s after the pick-up, not before.
    int frames = FramesUntil([&] { return box->available; }, 600);
    // Frames are converted to seconds with the fixed step. At 0.02 s the refill takes about 500
    // frames, well inside the limit of 600, so running into the limit would fail this check.
    EXPECT_NEAR(frames * engine::Time::kFixedStep, 10, 0.05);
    EXPECT_TRUE(boxObject.GetComponent<engine::Animator>()->IsInState("Recover"));
}

// Rank here is a zero-based index in rankedPlayers. For each rank the test draws many times and
// compares the set of skill types seen, so it checks which skills are possible, not how often they
// come.
TEST_F(WeaponTest, BoxChoosesFromTheTableOfTheRunnersRank) {
    Stickman& r = Runner({0, 0});
    std::vector<Stickman*> others;
    for (int i = 0; i < 5; ++i) others.push_back(&Bot({-5.0f - i, 0}, "Bot"));
    Game& game = Race(r, others);
    auto* box = Spawn("Box").AddComponent<SkillBox>();
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    ASSERT_NE(settings, nullptr);

    // Which skills each rank can get: the table of that rank, the last one beyond.
    auto drawn = [&](int rank) {
        // Rebuilds the ranking with the player behind the given number of bots: drawn(2) puts two
        // bots ahead, leaving the player at index 2. Five bots exist, so 5 is the highest rank
        // this can build.
        game.rankedPlayers.clear();
        for (int i = 0; i < rank; ++i)
            game.rankedPlayers.push_back(others[static_cast<size_t>(i)]->RefTo<PlayerEntity>());
        game.rankedPlayers.push_back(r.RefTo<PlayerEntity>());
        std::set<PowerupSkill> seen;
        // Fixed seeds make the result repeatable, and 300 of them give a rarely drawn skill room
        // to appear.
        for (uint64_t seed = 1; seed <= 300; ++seed) {
            engine::Random random(seed);
            const SkillSO* skill = box->GenerateSkill(r, random);
            EXPECT_NE(skill, nullptr);
            if (skill) seen.insert(skill->skillType);
        }
        return seen;
    };
    using S = PowerupSkill;
    // The leader cannot draw Invincible, and a runner at index 5 cannot draw Bomb; the middle
    // table holds both.
    EXPECT_EQ(drawn(0), (std::set<S>{S::Boost, S::Bomb, S::Saw, S::Missile}));
    EXPECT_EQ(drawn(2), (std::set<S>{S::Boost, S::Bomb, S::Saw, S::Missile, S::Invincible}));
    EXPECT_EQ(drawn(5), (std::set<S>{S::Boost, S::Saw, S::Missile, S::Invincible}));

    // The same seed gives the same skill.
    engine::Random a(42), b(42);
    EXPECT_EQ(box->GenerateSkill(r, a), box->GenerateSkill(r, b));
}

// --- firing --------------------------------------------------------------------------------------

struct ChargeCase {
    const char* name;
    float delayToSkill;
    int framesBeforeFirstPress;
    bool firstPressFires;
};

class WeaponCharge : public WeaponTest, public ::testing::WithParamInterface<ChargeCase> {};

// A press before the charge is complete must leave the skill in hand. With one second to charge,
// 45 frames of 0.02 s reach 0.9 s and fail, while 51 reach 1.02 s and fire. Ten more frames bring
// the early case to 1.1 s, so its second press fires. In the other cases that press meets an empty
// hand and must change nothing, which lets all cases share the final checks.
TEST_P(WeaponCharge, SkillFiresOnlyOnceCharged) {
    const ChargeCase& c = GetParam();
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    r.delayToSkill = c.delayToSkill;
    Frames(1);
    const SkillSO& invincible = Skill("invincible");
    r.CollectSkill(&invincible);
    Frames(c.framesBeforeFirstPress);
    r.SkillInput(true);
    EXPECT_EQ(r.GetCurrentSkill() == nullptr, c.firstPressFires);
    Frames(10);
    r.SkillInput(true);
    EXPECT_EQ(r.GetCurrentSkill(), nullptr);
    EXPECT_GT(r.invincibleSkillTimer, 0);
    // Depending on which press fired, ten frames may have passed since, so the timer is checked
    // against a range instead of an exact value.
    EXPECT_LE(r.invincibleSkillTimer, invincible.parameter);
}

INSTANTIATE_TEST_SUITE_P(, WeaponCharge,
                         ::testing::Values(ChargeCase{"NineTenths", 1, 45, false},
                                           ChargeCase{"OneSecond", 1, 51, true},
                                           ChargeCase{"NoChargeTime", 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponTest, BoostSkillStartsTheBoostOnTheNextFrameStep) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    // With no charge time the press right after collecting already counts.
    r.delayToSkill = 0;
    Frames(1);
    r.CollectSkill(&Skill("boost"));
    r.SkillInput(true);
    Frames(1);
    EXPECT_TRUE(r.isBoosting);
    EXPECT_EQ(Count("purple_boost"), 1);
}

// --- hits ------------------------------------------------------------------------------------------

class WeaponStun : public WeaponTest, public ::testing::WithParamInterface<float> {};

// Both phases grow with the multiplier: 0.2 s of stun, then 2 s of immunity. At 2 that is 0.4 s
// and 4 s, at 0.5 it is 0.1 s and 1 s. haltCommands has to hold through both phases and clear when
// immunity ends.
TEST_P(WeaponStun, StunThenImmunityScaleWithRecoverMultiplier) {
    const float m = GetParam();
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    r.skills.recoverMultiplier = m;
    Game& game = Race(r, {});
    float hitAt = engine::Time::GameTime();
    r.HitPlayer(nullptr, "");
    EXPECT_TRUE(r.isHit);
    EXPECT_TRUE(r.haltCommands);
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(Count("spikes_hit"), 1);
    EXPECT_EQ(Count("damage_taken"), 1);

    FramesUntil([&] { return !r.isHit; }, 1000);
    float recoveredAt = engine::Time::GameTime();
    // The state changes on a frame, so the measured time may be off by one step; the extra 1e-4
    // absorbs float rounding.
    EXPECT_NEAR(recoveredAt - hitAt, 0.2f * m, engine::Time::kFixedStep + 1e-4f);
    EXPECT_TRUE(r.isImmune);
    EXPECT_TRUE(r.haltCommands) << "immunity keeps the drive halved";
    EXPECT_EQ(game.GetHitCount(), 1);

    FramesUntil([&] { return !r.isImmune; }, 1000);
    // Immunity is timed from the recovery, not from the hit, so the two durations do not add up
    // here.
    EXPECT_NEAR(engine::Time::GameTime() - recoveredAt, 2 * m, engine::Time::kFixedStep + 1e-4f);
    EXPECT_FALSE(r.haltCommands);
}

INSTANTIATE_TEST_SUITE_P(, WeaponStun, ::testing::Values(1.0f, 2.0f, 0.5f),
                         [](const auto& info) { return CaseName("recover times " + Words(info.param)); });

TEST_F(WeaponTest, InvincibleRunnerIsNotHitByHazardOrWeapon) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    Frames(1);
    // Three seconds easily outlast the few frames below, so the shield covers both the hazard area
    // and the direct hit.
    r.invincibleSkillTimer = 3;
    Area("Hazard", {3, 0.5f}, {1, 1});
    r.transform().SetPosition(Vec2(3, 0));
    Frames(2);
    r.HitPlayer(nullptr, "Bomba");
    EXPECT_FALSE(r.isHit);
    EXPECT_EQ(overlays, 0);
}

// Of the first three hits just one may give a message: the second has no weapon name and the third
// comes from another bot. The overlay is the opposite case, shown when the player is the one hit,
// and that hit adds no message.
TEST_F(WeaponTest, HitMessageOnlyWhenThePlayerHitsAnotherRunnerWithAWeapon) {
    Ground(-20, 40);
    Stickman& player = Runner({0, 0});
    Stickman& ana = Bot({-3, 0}, "Ana");
    Stickman& bia = Bot({-6, 0}, "Bia");
    Race(player, {&ana, &bia});
    ana.HitPlayer(&player, "Bomba");
    bia.HitPlayer(&player, "");
    bia.HitPlayer(&ana, "Serra");
    EXPECT_THAT(messages, ElementsAre("Acertou Ana\n com Bomba!"));
    EXPECT_EQ(overlays, 0);
    player.HitPlayer(&ana, "Míssel");
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(messages.size(), 1u);
}

// --- bomb -------------------------------------------------------------------------------------------

TEST_F(WeaponTest, OwnerMayTouchItsBombForThreeSecondsAnyoneElseSetsItOff) {
    Ground(-20, 40);
    Stickman& owner = Runner({0, 0});
    Stickman& other = Bot({-10, 0}, "Ana");
    Race(owner, {&other});
    Bomb& bomb = Make<Bomb>("templates/Bombinha", {0, 1});
    bomb.owner = owner.RefTo<PlayerEntity>();
    Frames(40);  // landed, armed
    ASSERT_EQ(bomb.GetComponent<engine::Body>()->bodyType, engine::BodyType::Static)
        << "it sticks where it lands";
    // Walks the owner off the bomb and back three times, so it makes fresh contacts instead of one
    // long one. With the 40 frames before, this ends after 58 frames, about 1.2 s, still inside
    // the owner's three seconds.
    for (int i = 0; i < 3; ++i) {
        owner.transform().SetPosition(Vec2(4, 0));
        Frames(3);
        owner.transform().SetPosition(Vec2(0, 0));
        Frames(3);
    }
    EXPECT_FALSE(Gone(bomb.RefTo<Bomb>()));
    EXPECT_FALSE(owner.isHit);

    // The owner was left at x 0, next to the bomb, so it stands inside the blast that the other
    // runner sets off.
    other.transform().SetPosition(bomb.transform().position2D());
    Frames(2);
    EXPECT_TRUE(other.isHit);
    EXPECT_TRUE(owner.isHit) << "the blast spares no one, its owner included";
}

// Near and Far straddle the limit of 5. From a bomb at height 0.3, Near's feet at 4.9 are about
// 4.91 away and still inside, while Far at 5.1 is outside. The shielded runner is well within
// reach but must give neither a hit nor a message.
TEST_F(WeaponTest, BlastHitsEveryRunnerCloserThanFive) {
    Ground(-40, 40);
    Stickman& owner = Runner({-30, 0});
    Stickman& near = Bot({4.9f, 0}, "Near");
    Stickman& far = Bot({-5.1f, 0}, "Far");
    Stickman& shielded = Bot({1, 0}, "Shielded");
    Race(owner, {&near, &far, &shielded});
    shielded.invincibleSkillTimer = 30;
    Bomb& bomb = Make<Bomb>("templates/Bombinha", {0, 0.3f});
    bomb.owner = owner.RefTo<PlayerEntity>();
    // Lets the bomb go off by itself within the ten frames below, so no runner has to touch it.
    bomb.lifeTime = 0.1f;
    // Taken while the bomb exists; after the blast the plain reference may no longer be used, but
    // the Ref can still be asked.
    engine::Ref<Bomb> ref = bomb.RefTo<Bomb>();
    Frames(10);
    EXPECT_TRUE(Gone(ref));
    EXPECT_TRUE(near.isHit);
    EXPECT_FALSE(far.isHit);
    EXPECT_FALSE(shielded.isHit);
    EXPECT_FALSE(owner.isHit);
    EXPECT_THAT(messages, ElementsAre("Acertou Near\n com Bomba!"));
}

TEST_F(WeaponTest, BombSkillThrowsFromTheBombOrigin) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    r.delayToSkill = 0;
    Race(r, {});
    r.CollectSkill(&Skill("bomb"));
    r.SkillInput(true);
    // No frame runs between the press and these checks, so gravity and movement have not yet
    // changed the thrown velocity or the start position.
    auto bombs = engine::FindObjectsOfType<Bomb>();
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_EQ(bombs[0]->owner.Get(), &r);
    // The player's own bomb: within 3 of the player, so thrown straight down.
    EXPECT_NEAR(bombs[0]->GetComponent<engine::Body>()->velocity().y, -10, 1e-3);
    EXPECT_NEAR(bombs[0]->transform().position2D().x, r.bombOrigin->transform().position2D().x, 1e-4);
}

// The bot's progress is fixed at 0.5, so playerProgress decides whether the player counts as ahead
// or behind; velocity is the expected throw.
struct ThrowCase {
    const char* name;
    float parameter;
    float botX;  // the thrower; the player stands at 0
    float playerProgress;
    Vec2 velocity;
};

class WeaponThrow : public WeaponTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(WeaponThrow, BombFliesTowardThePlayerOrDrops) {
    const ThrowCase& c = GetParam();
    Ground(-40, 40);
    Stickman& player = Runner({0, 0});
    Stickman& bot = Bot({c.botX, 0}, "Ana");
    bot.delayToSkill = 0;
    Race(player, {&bot});
    // Set after Race, because the frame it steps could otherwise overwrite these values.
    player.progress = c.playerProgress;
    bot.progress = 0.5f;
    // Built by hand to vary the parameter. The bot gets its address, so it has to live until the
    // skill has been fired.
    SkillSO bomb{"", PowerupSkill::Bomb, c.parameter};
    bot.CollectSkill(&bomb);
    bot.SkillInput(true);
    auto bombs = engine::FindObjectsOfType<Bomb>();
    ASSERT_EQ(bombs.size(), 1u);
    Vec2 v = bombs[0]->GetComponent<engine::Body>()->velocity();
    EXPECT_NEAR(v.x, c.velocity.x, 0.01);
    EXPECT_NEAR(v.y, c.velocity.y, 0.01);
}

// Ahead or behind comes from progress, not position: the bot stands at -10 in both cases, yet with
// the player at 0.1 the bomb flies to negative x. The forward throw has length 28 in the direction
// (2, 1), the backward one length 10 at 45 degrees. Parameters 0 and 2 release the bomb without
// any speed.
INSTANTIATE_TEST_SUITE_P(
    , WeaponThrow,
    ::testing::Values(ThrowCase{"NearThePlayerDown", 1, -2.5f, 0.9f, {0, -10}},
                      ThrowCase{"PlayerAheadForwardAndUp", 1, -10, 0.9f, {25.044f, 12.522f}},
                      ThrowCase{"PlayerBehindBackAndUp", 1, -10, 0.1f, {-7.071f, 7.071f}},
                      ThrowCase{"ParameterTwoDrops", 2, -10, 0.9f, {0, 0}},
                      ThrowCase{"ParameterZeroDrops", 0, -10, 0.9f, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- missile ---------------------------------------------------------------------------------------

TEST_F(WeaponTest, MissileTargetIsTheCompetitorMostAheadAndNearestNeverTheOwner) {
    auto entity = [&](const char* name, Vec2 at) -> PlayerEntity& {
        engine::GameObject& o = Spawn(name);
        o.transform().SetPosition(at);
        return *o.AddComponent<PlayerEntity>();
    };
    PlayerEntity& owner = entity("Owner", {0, 0});
    PlayerEntity& aheadNear = entity("AheadNear", {4, 0});
    PlayerEntity& aheadFar = entity("AheadFar", {12, 0});
    PlayerEntity& behind = entity("Behind", {-2, 0});
    PlayerEntity& above = entity("Above", {0.5f, 6});
    // The list starts with an empty reference, which must be skipped, and puts the expected target
    // last, so taking the first match would fail.
    std::vector<engine::Ref<PlayerEntity>> list{{},
                                                behind.RefTo<PlayerEntity>(),
                                                above.RefTo<PlayerEntity>(),
                                                aheadFar.RefTo<PlayerEntity>(),
                                                aheadNear.RefTo<PlayerEntity>()};
    // AheadNear at 4 beats AheadFar at 12 in the same direction. Above is nearer than AheadFar but
    // almost sideways: its direction has an x part of only about 0.08. Reversing the heading makes
    // Behind the best choice.
    EXPECT_EQ(Missile::ChooseTarget(list, {0, 0}, {0, 0}, {1, 0}, &owner), &aheadNear);
    EXPECT_EQ(Missile::ChooseTarget(list, {0, 0}, {0, 0}, {-1, 0}, &owner), &behind);
    std::vector<engine::Ref<PlayerEntity>> onlyOwner{{}, owner.RefTo<PlayerEntity>()};
    // With nobody but the owner, or with an empty list, there is no target and the result is null.
    EXPECT_EQ(Missile::ChooseTarget(onlyOwner, {0, 0}, {0, 0}, {1, 0}, &owner), nullptr);
    EXPECT_EQ(Missile::ChooseTarget({}, {0, 0}, {0, 0}, {1, 0}, &owner), nullptr);
}

TEST_F(WeaponTest, MissileSwitchesToABetterTargetAtItsNextRefresh) {
    Stickman& r = Runner({0, 30});
    Stickman& first = Bot({60, 30}, "Ana");
    Stickman& better = Bot({-60, 30}, "Bia");
    Race(r, {&first, &better});
    Missile& missile = Make<Missile>("templates/Missil", {0, 0});
    missile.owner = r.RefTo<PlayerEntity>();
    missile.target = first.RefTo<PlayerEntity>();
    // Barely moving: only the choice is under test.
    missile.maxSpeed = 1;
    missile.acceleration = 0;
    Frames(1);
    // Until now this runner was as far away as the first target; at 6 units it becomes clearly
    // better, and the missile should notice at its next refresh.
    better.transform().SetPosition(Vec2(6, 0));
    int frames = FramesUntil([&] { return missile.target.Get() == &better; }, 30);
    // The move can fall just after a refresh, so a full interval plus one step is allowed.
    EXPECT_LE(frames * engine::Time::kFixedStep, missile.refreshTargetRate + engine::Time::kFixedStep);
    EXPECT_GE(frames, 1);
}

// The reach is the distance beyond which the curve stays at zero, capped by the given maximum. A
// line from 0.6 down to zero at 0.8 gives 0.8, a constant 0.1 gives the whole 1000, and an empty
// or all-zero curve gives 0.
TEST_F(WeaponTest, RepulsionProbesReachAsFarAsTheCurveActs) {
    using engine::FloatCurve;
    using engine::Keyframe;
    EXPECT_FLOAT_EQ(Missile::RepulsionReach(
                        FloatCurve({{0, 0.6f}, {0.8f, 0}, {1000, 0}}, engine::CurveMode::Linear), 1000),
                    0.8f);
    EXPECT_FLOAT_EQ(Missile::RepulsionReach(FloatCurve::Constant(0.1f), 1000), 1000);
    EXPECT_FLOAT_EQ(Missile::RepulsionReach(FloatCurve(), 1000), 0);
    EXPECT_FLOAT_EQ(Missile::RepulsionReach(FloatCurve::Constant(0), 1000), 0);
    // A smooth curve leaving a zero key with a slope still acts past it.
    FloatCurve bulge({{0, 1, 0, 0}, {2, 0, -1, -1}, {4, 0, 0, 0}});
    EXPECT_FLOAT_EQ(Missile::RepulsionReach(bulge, 1000), 4);
}

TEST_F(WeaponTest, MissileHomesOntoACompetitorAndExplodesOnIt) {
    Ground(-20, 60);
    Stickman& r = Runner({0, 0});
    Stickman& target = Bot({14, 0}, "Ana");
    Stickman& aside = Bot({-8, 0}, "Bia");
    r.delayToSkill = 0;
    Race(r, {&target, &aside});
    r.CollectSkill(&Skill("missile"));
    r.SkillInput(true);
    auto missiles = engine::FindObjectsOfType<Missile>();
    ASSERT_EQ(missiles.size(), 1u);
    // Bia is closer, 8 units against 14, but lies behind, so the missile must start out aimed at
    // Ana.
    EXPECT_EQ(missiles[0]->target.Get(), &target);
    FramesUntil([&] { return target.isHit; }, 200);
    EXPECT_TRUE(target.isHit);
    EXPECT_FALSE(aside.isHit);
    EXPECT_FALSE(r.isHit);
    EXPECT_THAT(messages, ElementsAre("Acertou Ana\n com Míssel!"));
    EXPECT_EQ(Count("boss1_Bomb explosion"), 1);
    // The hit is seen in the frame of the explosion; one more frame lets the destroyed missile
    // leave the scene.
    Frames(1);
    EXPECT_TRUE(engine::FindObjectsOfType<Missile>().empty());
}

TEST_F(WeaponTest, MissileWithoutCompetitorsFliesOnIntoTheWall) {
    Ground(-20, 60);
    // Box takes centre and size, so the wall's near face is at x 11.5 and it rises from 0 to 6,
    // across the path of a missile flying level at 1.2.
    Box("Wall", {12, 3}, {1, 6});
    Stickman& r = Runner({0, 0});
    Race(r, {});
    Missile& missile = Make<Missile>("templates/Missil", {1, 1.2f});
    missile.owner = r.RefTo<PlayerEntity>();
    FramesUntil([&] { return engine::FindObjectsOfType<Missile>().empty(); }, 200);
    EXPECT_TRUE(engine::FindObjectsOfType<Missile>().empty());
    EXPECT_FALSE(r.isHit);
    EXPECT_EQ(Count("boss1_Bomb explosion"), 1);
}

// --- saw ------------------------------------------------------------------------------------------

TEST_F(WeaponTest, SawRunsAlongTheFloorUpTheWallAndAcrossTheCeiling) {
    Ground(-20, 20);
    Box("Right Wall", {10.5f, 4}, {1, 8});
    Box("Ceiling", {0, 8.5f}, {40, 1});
    Saw& saw = Make<Saw>("templates/Saw", {0, 0.5f});
    engine::Ref<Saw> ref = saw.RefTo<Saw>();
    std::vector<Vec2> downs;
    for (int i = 0; i < 400 && !Gone(ref); ++i) {
        Frames(1);
        // The saw may have vanished in the frame just run, so this check must come before its
        // fields are read.
        if (Gone(ref)) break;
        // Stores a direction when it differs clearly from the last one. Perpendicular unit vectors
        // lie about 1.41 apart, so a new surface passes the 0.5 limit and small wobble does not.
        if (downs.empty() || Vec2::Distance(downs.back(), saw.down) > 0.5f) downs.push_back(saw.down);
        // Stops once the saw has crossed the middle of the ceiling, which proves it is running
        // back to the left.
        if (downs.size() == 3 && saw.transform().position2D().x < 0) break;
    }
    ASSERT_FALSE(Gone(ref));
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_NEAR(downs[0].y, -1, 1e-3);  // floor
    EXPECT_NEAR(downs[1].x, 1, 1e-3);   // wall on the right
    EXPECT_NEAR(downs[2].y, 1, 1e-3);   // ceiling, heading back left
    EXPECT_LT(saw.velocity.x, 0);
    EXPECT_NEAR(saw.transform().position2D().y, 8, 0.05);
}

// The ground ends at x 5 and the lower floor's top lies at y -10. The saw has to disappear after
// the edge even though there is another floor further down.
TEST_F(WeaponTest, SawThatDrivesOffALedgeIsGone) {
    Ground(-20, 5);
    Box("Low Floor", {0, -11}, {80, 2});
    engine::Ref<Saw> saw = Make<Saw>("templates/Saw", {0, 0.5f}).RefTo<Saw>();
    bool touched = false;
    int frames = FramesUntil(
        [&] {
            // Recorded while polling, because the saw no longer exists when the wait ends.
            touched = touched || (saw && saw->touchedFloor);
            return Gone(saw);
        },
        300);
    EXPECT_LT(frames, 300);
    EXPECT_TRUE(touched) << "it ran on the ground before the edge";
}

TEST_F(WeaponTest, SawHitsEveryRunnerOnItsWayButItsOwner) {
    Ground(-20, 60);
    Stickman& owner = Runner({0, 0});
    // Beyond where the saw is armed (0.5 s at 12 units per second).
    Stickman& a = Bot({12, 0}, "Ana");
    Stickman& b = Bot({20, 0}, "Bia");
    Race(owner, {&a, &b});
    Saw& saw = Make<Saw>("templates/Saw", {0.5f, 0.5f});
    saw.owner = owner.RefTo<PlayerEntity>();
    // Waits for the farther runner, so the saw has already had to pass the nearer one without
    // stopping there.
    FramesUntil([&] { return b.isHit; }, 300);
    EXPECT_TRUE(b.isHit);
    EXPECT_FALSE(owner.isHit);
    // Both messages appear because the owner is the main player, and their order follows the saw's
    // path.
    EXPECT_THAT(messages, ElementsAre("Acertou Ana\n com Serra!", "Acertou Bia\n com Serra!"));
}

// --- shared effect pieces --------------------------------------------------------------------------

TEST_F(WeaponTest, ExplosionRayCountsAndOneQueuedExplosionPerFrame) {
    // Pairs such as 2.19 and 2.2, or 7.99 and 8, sit on either side of a step and show that the
    // limit itself belongs to the higher count. From 8 upward the count stays at 32.
    const std::vector<std::pair<float, int>> table{{1, 8},     {1.3f, 12}, {2.19f, 12}, {2.2f, 16}, {3, 20},
                                                   {5.9f, 24}, {6, 28},    {7.99f, 28}, {8, 32},    {50, 32}};
    for (auto [radius, rays] : table) EXPECT_EQ(EffectPresets::RayCount(radius), rays) << radius;
    Spawn("Effects").AddComponent<EffectPresets>();
    // Two explosions are queued in the same frame, so one must remain after the first step and
    // none after the second.
    EffectPresets::Explosion({{0, 0}, 2});
    EffectPresets::Explosion({{0, 0}, 3});
    Frames(1);
    EXPECT_EQ(EffectPresets::explosionQueue().size(), 1u);
    Frames(1);
    EXPECT_TRUE(EffectPresets::explosionQueue().empty());
}

}  // namespace
}  // namespace korvex::test
