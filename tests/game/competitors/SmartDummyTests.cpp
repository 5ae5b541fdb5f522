/*
 * Drives the computer-controlled runner through real race frames and checks the inputs it
 * produces: steering, jumping, firing the hook and using powerups. Most tests build a race and a
 * route of path nodes first, then the bot, then start the race and move the bot into place,
 * because starting up is what fills the bot's path and difficulty. The inputs are read after each
 * stepped frame, as a press shows for a single frame. Difficulty sets the reaction delay and speed
 * behind those inputs, so its tests draw from a seeded generator, and the powerup tests fix it at
 * a value without delay. Other cases cover the trigger areas that change a bot's route or jumping,
 * and the segment geometry.
 */
#include "competitors/SmartDummy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "competitors/BotAreas.h"
#include "engine/core/Time.h"
#include "game/competitors/BotFixture.h"
#include "race/hook/HookController.h"
#include "race/hook/HookPoint.h"
#include "support/CaseName.h"

namespace korvex::test {
namespace {

// --- difficulty --------------------------------------------------------------------------------

struct DifficultyCase {
    float factor;
    // The delay shrinks in a straight line, 0.05 x (1 - factor), and stops at 0: a factor of 0.5
    // gives 0.025, and 1.5 gives 0 instead of a negative wait. A negative factor lengthens it, so
    // -1 gives 0.1.
    float delay;
    // The band runs from 0.1 + 0.17 x factor to 0.2 + 0.2 x factor, with no clamping at either
    // end. A factor of 1.5 therefore gives 0.355 to 0.5, and -1 gives a band below zero.
    float speedLow;
    float speedHigh;
};

class BotDifficulty : public ::testing::TestWithParam<DifficultyCase> {};

TEST_P(BotDifficulty, SetsDelayAndDrawsTheSpeedInItsBand) {
    const DifficultyCase& c = GetParam();
    auto bot = std::make_shared<SmartDummy>();
    // A multiplier other than 1 makes the force check notice if recalculating the difficulty reset
    // it.
    bot->skills.speedMultiplier = 2;
    bot->difficultyFactor = c.factor;
    // The generator is a local that the engine reaches through a pointer, so it is unset again
    // below before this function ends.
    engine::Random seeded(42);
    engine::SetRng(&seeded);
    // Starts the extremes on the wrong sides so that the first draw replaces both.
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 400; ++i) {
        bot->CalculateDifficulty();
        EXPECT_NEAR(bot->delay, c.delay, 1e-6f);
        const float s = bot->skills.speed;
        lowest = std::min(lowest, s);
        highest = std::max(highest, s);
        // The runner values follow the drawn speed, the multiplier kept.
        EXPECT_FLOAT_EQ(bot->skills.force, (10 * s + 15) * 2);
        // For a speed of 0.2 this is 1.35 + 13.75 + 9 / 0.866, about 25.5. The divisor stays
        // positive even for the lowest band here, which starts at -0.07.
        EXPECT_FLOAT_EQ(bot->skills.trailOn, 6.75f * s + 13.75f + 9 / (s + 0.666f));
    }
    engine::SetRng(nullptr);
    EXPECT_GE(lowest, c.speedLow - 1e-6f);
    EXPECT_LE(highest, c.speedHigh + 1e-6f);
    const float band = c.speedHigh - c.speedLow;
    // With 400 draws, the lowest and the highest should each land within 5 % of their end. Bounds
    // alone would also pass for a bot that drew the same speed each time.
    EXPECT_LT(lowest, c.speedLow + 0.05f * band) << "the whole band is drawn";
    EXPECT_GT(highest, c.speedHigh - 0.05f * band);
    EXPECT_EQ(bot->skills.maxJumps, 2);
    EXPECT_FLOAT_EQ(bot->skills.friction, 1.35f);
}

INSTANTIATE_TEST_SUITE_P(, BotDifficulty,
                         ::testing::Values(DifficultyCase{0, 0.05f, 0.1f, 0.2f},
                                           DifficultyCase{0.5f, 0.025f, 0.185f, 0.3f},
                                           DifficultyCase{1, 0, 0.27f, 0.4f},
                                           DifficultyCase{1.5f, 0, 0.355f, 0.5f},
                                           DifficultyCase{-1, 0.1f, -0.07f, 0}),
                         [](const auto& info) { return CaseName("factor " + Words(info.param.factor)); });

TEST(BotDifficultySeed, TheSameSeedDrawsTheSameSpeeds) {
    auto bot = std::make_shared<SmartDummy>();
    bot->difficultyFactor = 0.3f;
    // Each call builds a fresh generator from the seed, so its sequence starts over. The same bot
    // is reused, which also shows that a draw does not depend on the speed left by the previous
    // one.
    auto draw = [&](uint64_t seed) {
        engine::Random seeded(seed);
        engine::SetRng(&seeded);
        std::vector<float> speeds;
        for (int i = 0; i < 5; ++i) {
            bot->CalculateDifficulty();
            speeds.push_back(bot->skills.speed);
        }
        engine::SetRng(nullptr);
        return speeds;
    };
    EXPECT_EQ(draw(3), draw(3));
    EXPECT_NE(draw(3), draw(4));
}

struct StartBoostCase {
    int position;
    // Expected boost with a constant curve of 1: it falls by a sixth per slot, 1 - position / 6,
    // so slot 3 gets 0.5 and slot 6 gets nothing.
    float boostStart;
};

// BotFixture is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class BotStartBoost : public BotFixture, public ::testing::WithParamInterface<StartBoostCase> {};

TEST_P(BotStartBoost, ShrinksWithTheSlotAndOutweighsTheDistance) {
    MakeBotRace();
    BotPath& path = MakePath();
    MakeNode(path, "Only", {50, 1});
    // The distance term is fixed at -3, below any boost in the table, so the factor must equal the
    // boost. A sum of the two would come out negative.
    SmartDummy& bot = MakeBot("Bot", GetParam().position, -3);
    // A flat curve takes elapsed time out of the result, leaving the slot as the one thing that
    // varies.
    bot.startBoostCurve = engine::FloatCurve::Constant(1);
    StartRace();
    engine().StepFrames(1);
    EXPECT_FLOAT_EQ(bot.boostStart, GetParam().boostStart);
    EXPECT_FLOAT_EQ(bot.distanceDifficulty, -3);
    EXPECT_FLOAT_EQ(bot.difficultyFactor, GetParam().boostStart);
    // The front slot reaches a factor of 1, the point where the reaction delay has shrunk to 0.
    if (GetParam().position == 0) {
        EXPECT_GE(bot.difficultyFactor, 1);
        EXPECT_FLOAT_EQ(bot.delay, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(, BotStartBoost,
                         ::testing::Values(StartBoostCase{0, 1}, StartBoostCase{3, 0.5f},
                                           StartBoostCase{5, 1.0f / 6}, StartBoostCase{6, 0}),
                         [](const auto& info) { return CaseName("slot " + Words(info.param.position)); });

TEST_F(BotFixture, BotDifficultyMultiplierScalesTheLargerTerm) {
    MakeBotRace();
    MakeNode(MakePath(), "Only", {50, 1});
    SmartDummy& bot = MakeBot("Bot", 3, 0.8f);
    bot.startBoostCurve = engine::FloatCurve::Constant(1);
    bot.difficultyMultiplier = 0.5f;
    StartRace();
    engine().StepFrames(1);
    // Slot 3 gives a boost of 0.5 and the distance term is 0.8. The larger one is taken and then
    // halved to 0.4; scaling the sum would give 0.65.
    EXPECT_FLOAT_EQ(bot.difficultyFactor, 0.4f);
}

// --- start-up ----------------------------------------------------------------------------------

TEST_F(BotFixture, BotJoinsTheCompetitorsAndWaitsForTheStart) {
    Game& game = MakeBotRace();
    BotPath& path = MakePath();
    PathNode& a = MakeNode(path, "A", {5, 1});
    PathNode& b = MakeNode(path, "B", {10, 1});
    Connect(a, {&b});
    SmartDummy& bot = MakeBot("Bot", 1);
    // Go is used here instead of StartRace, so the frame below runs while the race is still
    // waiting.
    Go();
    engine().StepFrames(1);
    ASSERT_EQ(game.competitors.size(), 1u);
    EXPECT_EQ(game.competitors[0].Get(), &bot);
    EXPECT_TRUE(bot.inputBlocked);
    // The path already holds both connected nodes while input is blocked, so the bot can steer as
    // soon as the race starts.
    ASSERT_EQ(bot.path.size(), 2u);
    EXPECT_EQ(bot.GetTargetNode(), &a);
    EXPECT_FLOAT_EQ(bot.inputX, 0) << "no steering before the start";
}

// --- steering, jumping, advancing --------------------------------------------------------------

struct SteerCase {
    float botX;
    // The target is at x = 10. Being exactly on it counts as heading right, so the input is 1 or
    // -1 and not 0.
    float inputX;
};

class BotSteering : public BotFixture, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(BotSteering, HeadsForTheTargetNeverStandingStill) {
    MakeBotRace();
    MakeNode(MakePath(), "Target", {10, 1});
    SmartDummy& bot = MakeBot("Bot", 1);
    StartRace();
    // Moved after the start, so the single measured frame steers from this spot and not from where
    // the bot was created.
    Place(bot, {GetParam().botX, 1});
    engine().StepFrames(1);
    EXPECT_FLOAT_EQ(bot.inputX, GetParam().inputX);
}

INSTANTIATE_TEST_SUITE_P(, BotSteering,
                         ::testing::Values(SteerCase{0, 1}, SteerCase{10, 1}, SteerCase{10.01f, -1},
                                           SteerCase{30, -1}),
                         [](const auto& info) { return CaseName("bot at " + Words(info.param.botX)); });

/// Frames in `seconds` on which the bot pressed jump.
int CountPresses(engine::Engine& eng, const bool& input, float seconds) {
    // The input arrives by reference, so each pass reads its value after the frame that has just
    // run. An input held for several frames would be counted once per frame.
    int presses = 0;
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        eng.StepFrames(1);
        if (input) ++presses;
    }
    return presses;
}

struct JumpCase {
    const char* name;
    engine::Vec2 from;
    engine::Vec2 to;
    // When false, the route is the From node alone and the To position is ignored.
    bool twoNodes;
    bool prevent;
    bool expectJumps;
};

class BotJumping : public BotFixture, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(BotJumping, JumpsWhereTheRouteRunsHighAboveIt) {
    const JumpCase& c = GetParam();
    MakeBotRace();
    BotPath& path = MakePath();
    PathNode& from = MakeNode(path, "From", c.from);
    // Connecting the nodes is what puts the second one on the bot's path, which currentNode = 1
    // below relies on.
    if (c.twoNodes) Connect(from, {&MakeNode(path, "To", c.to)});
    SmartDummy& bot = MakeBot("Bot", 1);
    bot.preventJumping = c.prevent;
    StartRace();
    // The segment looked at runs from the previous node to the current one, so the bot has to be
    // heading for the second node to have one at all.
    if (c.twoNodes) bot.currentNode = 1;
    // From here a route at height 5 is 5 above the bot and triggers jumps, while one at exactly 4
    // does not. The single node 9 above has no segment leading to it, so it triggers nothing
    // either.
    Place(bot, {5, 0});
    const int presses = CountPresses(engine(), bot.jumpInput, 1);
    if (c.expectJumps) {
        // One decided jump per 0.3 s at the most.
        EXPECT_GE(presses, 3);
        // Decisions 0.3 s apart fit four times into one second, at 0, 0.3, 0.6 and 0.9 s; starting
        // a little later leaves three.
        EXPECT_LE(presses, 4);
    } else {
        EXPECT_EQ(presses, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(, BotJumping,
                         ::testing::Values(JumpCase{"HighSegment", {0, 5}, {20, 5}, true, false, true},
                                           JumpCase{"ExactlyFourAbove", {0, 4}, {20, 4}, true, false, false},
                                           JumpCase{"LowSegment", {0, 1}, {20, 3}, true, false, false},
                                           JumpCase{"Prevented", {0, 5}, {20, 5}, true, true, false},
                                           JumpCase{
                                               "FirstNodeHasNoSegment", {5, 9}, {}, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BotFixture, BotInAWallJumpAreaJumpsAgainAndAgain) {
    MakeBotRace();
    MakeNode(MakePath(), "Low", {50, 0});
    SmartDummy& bot = MakeBot("Bot", 1);
    StartRace();
    Place(bot, {5, 0});
    // The route is low, so a quiet first second shows that the later presses come from wall
    // jumping and not from the height check.
    EXPECT_EQ(CountPresses(engine(), bot.jumpInput, 1), 0);
    bot.SetWallJumping(true);
    // 0.3 s apart within 10 %.
    const int presses = CountPresses(engine(), bot.jumpInput, 2);
    // Gaps of 0.27 to 0.33 s fit about six to seven times into two seconds, and a press right at
    // the start can add one more.
    EXPECT_GE(presses, 6);
    EXPECT_LE(presses, 8);
}

TEST_F(BotFixture, BotAdvancesOneNodePerFrameAndNeverPassesTheLast) {
    MakeBotRace();
    BotPath& path = MakePath();
    // The nodes are 4 wide and half a unit apart, so a bot at 20.5 stands in all three at once.
    // Moving on by every node reached would jump straight to the last one.
    PathNode& a = MakeNode(path, "A", {20, 1}, {4, 4});
    PathNode& b = MakeNode(path, "B", {20.5f, 1}, {4, 4});
    PathNode& c = MakeNode(path, "C", {21, 1}, {4, 4});
    Connect(a, {&b});
    Connect(b, {&c});
    SmartDummy& bot = MakeBot("Bot", 1);
    StartRace();
    ASSERT_EQ(bot.currentNode, 0);
    Place(bot, {20.5f, 1});
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        engine().StepFrames(1);
        seen.push_back(bot.currentNode);
    }
    // One step per frame gives 1 and then 2. After that the index stays on the last node, keeping
    // it a valid position in the path.
    EXPECT_THAT(seen, ::testing::ElementsAre(1, 2, 2, 2));
    EXPECT_EQ(bot.GetTargetNode(), &c);
}

TEST_F(BotFixture, BotRedirectedToANodeWithoutConnectionsStaysThere) {
    MakeBotRace();
    BotPath& path = MakePath();
    PathNode& a = MakeNode(path, "A", {0, 1});
    PathNode& b = MakeNode(path, "B", {30, 1});
    Connect(a, {&b});
    // The leaf is tied to neither A nor B, so the redirect has to replace the old path with one
    // holding just this node.
    PathNode& leaf = MakeNode(path, "Leaf", {10, 1}, {2, 2});
    SmartDummy& bot = MakeBot("Bot", 1);
    StartRace();
    Place(bot, {20, 1});
    bot.RedirectTo(&leaf);
    ASSERT_EQ(bot.path.size(), 1u);
    EXPECT_EQ(bot.currentNode, 0);
    engine().StepFrames(1);
    // The bot stands at 20 and the leaf is at 10, so it turns back instead of carrying on to B at
    // 30.
    EXPECT_FLOAT_EQ(bot.inputX, -1);
    Place(bot, {10, 1});
    // Standing on the leaf for several frames must not run past the end of a path with one entry.
    engine().StepFrames(3);
    EXPECT_EQ(bot.GetTargetNode(), &leaf);
}

// --- hook --------------------------------------------------------------------------------------

struct HookCase {
    const char* name;
    /// In range, frame by frame.
    std::vector<bool> inRange;
    // Permission comes from the node the bot is heading for; without it the bot ignores hook
    // points in range.
    bool grabHook;
    int presses;
};

class BotHook : public BotFixture, public ::testing::WithParamInterface<HookCase> {};

TEST_P(BotHook, PressesOncePerHookPointComingIntoRange) {
    const HookCase& c = GetParam();
    // Stands in for the course's hook points. The provider below captures it by reference, so
    // changing it between frames changes the answer the bot gets.
    bool inRange = false;
    const auto hookPointInRangeServed =
        RaceChannels::Get().hookPointInRange.Provide([&inRange](engine::Vec2, float) { return inRange; });
    MakeBotRace();
    MakeNode(MakePath(), "Hook Node", {50, 1}).grabHook = c.grabHook;
    SmartDummy& bot = MakeBot("Bot", 1);
    StartRace();
    int presses = 0;
    for (bool frameInRange : c.inRange) {
        inRange = frameInRange;
        engine().StepFrames(1);
        if (bot.fireInput) ++presses;
    }
    // A few frames out of range let a press that comes late still be counted, and show that
    // leaving the range causes none.
    inRange = false;
    for (int i = 0; i < 3; ++i) {
        engine().StepFrames(1);
        if (bot.fireInput) ++presses;
    }
    EXPECT_EQ(presses, c.presses);
}

INSTANTIATE_TEST_SUITE_P(
    , BotHook,
    ::testing::Values(
        // Two points one after the other with no gap between them: hookAux stays set.
        HookCase{"TwoPointsWithoutAGap", std::vector<bool>(20, true), true, 1},
        HookCase{"TwoPointsWithAGap", {true, true, true, true, false, true, true, true, true}, true, 2},
        HookCase{"NodeForbidsTheHook", std::vector<bool>(20, true), false, 0},
        HookCase{"NothingInRange", std::vector<bool>(20, false), true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

/// A real hook ring above and ahead of the bot, for runners facing right (true) or left.
class BotHookRegistry : public BotFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(BotHookRegistry, AsksTheCoursesHookPointsFacingItsWay) {
    const bool pointFacesRight = GetParam();
    engine::GameObject& hooks = Root("Hooks");
    hooks.AddComponent<HookController>();
    engine::GameObject& ring = Root("Hook Ring");
    ring.AddComponent<HookBase>();
    auto* point = Child(ring, "Point").AddComponent<HookPoint>();
    // The same two angles are swapped to turn the ring's accepted direction round, so the
    // parameter changes nothing else about the setup.
    point->enterAngle = pointFacesRight ? engine::Vec2{200, 340} : engine::Vec2{340, 200};
    MakeBotRace();
    MakeNode(MakePath(), "Far Right", {500, 1});
    SmartDummy& bot = MakeBot("Bot", 1);
    StartRace();
    point->Setup();
    // The ring is placed relative to where the bot is after the start, 1 ahead and 3 above.
    ring.transform().SetPosition(bot.transform().position2D() + engine::Vec2{1, 3});
    int presses = 0;
    for (int i = 0; i < 20; ++i) {
        engine().StepFrames(1);
        if (bot.fireInput) ++presses;
    }
    // Confirms that the route to x = 500 kept the bot facing right, which the expected press count
    // depends on.
    EXPECT_FALSE(bot.facingLeft);
    EXPECT_EQ(presses, pointFacesRight ? 1 : 0);

    engine::Destroy(&hooks);
    engine().StepFrames(1);
    EXPECT_FALSE(RaceChannels::Get().hookPointInRange) << "the registry's answer goes with it";
}

INSTANTIATE_TEST_SUITE_P(, BotHookRegistry, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "PointForRunnersFacingRight" : "PointForRunnersFacingLeft");
});

// --- powerups ----------------------------------------------------------------------------------

/// A bot that notes when it presses its powerup button.
class ButtonBot : public SmartDummy {
public:
    std::vector<float> uses;
    // Notes the game time and then passes the call on, so the powerup is still used as usual.
    // Calls are noted whatever the value of input.
    void SkillInput(bool input) override {
        uses.push_back(engine::Time::GameTime());
        SmartDummy::SkillInput(input);
    }
};

/// A race with one button-noting bot at full difficulty (no reaction delay), its route far away.
class BotPowerups : public BotFixture {
protected:
    // Returns before the race starts, so that a test can still set skills and delays that the
    // start-up will read.
    ButtonBot* MakeButtonBot() {
        MakeBotRace();
        MakeNode(MakePath(), "Only", {500, 1});
        auto* bot = Root("Bot").AddComponent<ButtonBot>();
        bot->position = 1;
        // A distance term of 1 brings the factor to at least 1 and so the reaction delay to 0,
        // which keeps the delay out of the expected waits.
        bot->distanceDifficultyCurve = engine::FloatCurve::Constant(1);
        return bot;
    }
};

TEST_F(BotPowerups, WithInfiniteSkillsTheSawIsUsedAgainAfterEachWait) {
    ButtonBot* bot = MakeButtonBot();
    bot->infiniteSkills = true;
    bot->delayToSkill = 0.5f;
    SkillSO saw;
    saw.skillType = PowerupSkill::Saw;
    StartRace();
    const float collected = engine::Time::GameTime();
    bot->CollectSkill(&saw);
    // Forty seconds hold at least eight waits of at most about 4.5 s, which is where the minimum
    // below comes from.
    engine().StepFrames(60 * 40);
    ASSERT_GE(bot->uses.size(), 8u);
    float last = collected;
    constexpr float kFrame = 1.0f / 60;
    for (float use : bot->uses) {
        // 1..4 s, plus delayToSkill, plus twice the reaction delay (0 at full difficulty).
        EXPECT_GE(use - last, 1.5f - kFrame);
        EXPECT_LE(use - last, 4.5f + 2 * kFrame);
        last = use;
    }
    // With infiniteSkills the powerup stays in the bot's hands after use, which is what lets the
    // next wait begin.
    EXPECT_EQ(bot->currentSkill, &saw);
}

TEST_F(BotPowerups, BoostIsHeldWhileWallJumping) {
    ButtonBot* bot = MakeButtonBot();
    bot->delayToSkill = 0;
    SkillSO boost;
    boost.skillType = PowerupSkill::Boost;
    StartRace();
    // Wall jumping is on before the powerup is collected, so the boost comes due while the bot is
    // already in the area.
    bot->SetWallJumping(true);
    bot->CollectSkill(&boost);
    // Seven seconds is past the longest wait of 6 s, so an empty use list means the boost was held
    // back and not that it was still pending.
    engine().StepFrames(60 * 7);
    EXPECT_TRUE(bot->waitingForBoost) << "due after 2..6 s, held inside the area";
    EXPECT_TRUE(bot->uses.empty());
    bot->SetWallJumping(false);
    // The held boost is released in the first frame after leaving, without a new wait.
    engine().StepFrames(1);
    EXPECT_FALSE(bot->waitingForBoost);
    EXPECT_EQ(bot->uses.size(), 1u);
}

TEST_F(BotPowerups, APowerupCarriedFromTheStartIsUsed) {
    ButtonBot* bot = MakeButtonBot();
    bot->delayToSkill = 0;
    SkillSO bomb;
    bomb.skillType = PowerupSkill::Bomb;
    // Assigned directly, with no CollectSkill call, so the start-up itself has to notice the
    // powerup and schedule its use.
    bot->currentSkill = &bomb;
    StartRace();
    engine().StepFrames(60 * 7);
    EXPECT_EQ(bot->uses.size(), 1u) << "a Bomb is used 2..6 s after the start-up";
}

// --- areas -------------------------------------------------------------------------------------

TEST_F(BotFixture, BotAreasRedirectAndSwitchWallJumping) {
    MakeBotRace();
    BotPath& path = MakePath();
    PathNode& a = MakeNode(path, "A", {0, 1});
    PathNode& far = MakeNode(path, "Far", {100, 1});
    // Other is not connected to the route, so the redirect is the one way for the bot to reach it.
    PathNode& other = MakeNode(path, "Other", {-100, 1});
    Connect(a, {&far});
    engine::GameObject& redirectArea = Root("Redirect", {20, 1});
    Trigger(redirectArea, {1, 4});
    redirectArea.AddComponent<RedirectPath>()->redirectNode = other.RefTo<PathNode>();
    engine::GameObject& wallArea = Root("Wall Jumps", {40, 1});
    Trigger(wallArea, {1, 4});
    // The area affects only bots heading for a listed node. Here that is Far, so the same area can
    // act on the bot now and ignore it after the redirect.
    wallArea.AddComponent<BotWallJump>()->specificNodes = {far.RefTo<PathNode>()};

    // A bot with a body, so its collider meets the areas.
    engine::GameObject& object = Root("Bot");
    object.SetLayer(engine::Layers::kRunner);
    // Without gravity the bot stays at the height of the areas while frames are stepped between
    // teleports.
    object.AddComponent<engine::Body>()->gravityScale = 0;
    object.AddComponent<engine::CapsuleCollider>()->size = {0.6f, 1.8f};
    auto* bot = object.AddComponent<SmartDummy>();
    bot->position = 1;
    StartRace();
    // Makes Far the current target, as the wall-jump area requires.
    bot->currentNode = 1;

    // The wall-jump area is tried before the redirect at 20, because the redirect swaps the target
    // for Other and the area would then no longer apply.
    Teleport(*bot, 40);
    engine().StepFrames(3);
    EXPECT_TRUE(bot->wallJumping) << "steering to one of its nodes";
    Teleport(*bot, 60);
    engine().StepFrames(3);
    EXPECT_FALSE(bot->wallJumping);

    Teleport(*bot, 20);
    engine().StepFrames(3);
    // The old two-node path is gone, and Other leads nowhere, so one entry remains.
    ASSERT_EQ(bot->path.size(), 1u);
    EXPECT_EQ(bot->GetTargetNode(), &other);

    // Steering to another node now: the wall-jump area leaves it alone.
    Teleport(*bot, 40);
    engine().StepFrames(3);
    EXPECT_FALSE(bot->wallJumping);
}

// --- geometry ----------------------------------------------------------------------------------

TEST(BotGeometry, ProjectsOntoTheSegmentClamped) {
    using V = engine::Vec2;
    EXPECT_EQ(SmartDummy::ProjectPointIntoSegment({5, 5}, {0, 0}, {10, 0}), V(5, 0));
    // The point lies before the start of the segment, so the projection is held at that end; the
    // next case does the same at the far end.
    EXPECT_EQ(SmartDummy::ProjectPointIntoSegment({-5, 5}, {0, 0}, {10, 0}), V(0, 0));
    EXPECT_EQ(SmartDummy::ProjectPointIntoSegment({15, -5}, {0, 0}, {10, 0}), V(10, 0));
    EXPECT_FLOAT_EQ(SmartDummy::DistancePointSegment({5, 5}, {0, 0}, {10, 0}), 5);
    // Past the end, the distance is measured to the end point: offsets of 3 and 4 give 5, while
    // the distance to the endless line would be 4.
    EXPECT_FLOAT_EQ(SmartDummy::DistancePointSegment({13, 4}, {0, 0}, {10, 0}), 5);
    // A segment of zero length has no direction to project on, so the answer is -1, a value no
    // real distance can take, and not the 2.83 to the point itself.
    EXPECT_FLOAT_EQ(SmartDummy::DistancePointSegment({1, 1}, {3, 3}, {3, 3}), -1);
}

}  // namespace
}  // namespace korvex::test
