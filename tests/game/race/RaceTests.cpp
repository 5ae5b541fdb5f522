// The race on real physics: runners crossing checkpoints and the finish line, progress read from
// a real course map, and the runners stepped by UpdateManager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/physics/EdgeCollider.h"
#include "engine/physics/PolygonCollider.h"
#include "game/race/RaceFixture.h"
#include "race/MapProgress.h"
#include "race/UpdateManager.h"
#include "race/devices/CourseDevices.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checkpoints at x 4 and 8, the finish line at 12 with its gate at 11; runners start at x <= 0
// and move right at 10 units per second.
constexpr float kFinishX = 12;
// Two units beyond the line, so a runner whose centre is past this has its whole body clear of the
// finish area.
constexpr float kPastFinish = 14;

// Lap rules on a straight run. The tests count laps by letting a runner cross and putting it back
// before the line, since the course has no way round.
class RaceLaps : public RaceFixture {
protected:
    /// Runs `runner` on until it is past the finish line, then puts it back at `restartX`.
    void Lap(Stickman& runner, float restartX = -1) {
        // A fatal assertion in a helper returns from the helper only, so a stuck runner ends this
        // Lap but the calling test goes on to its own checks.
        ASSERT_TRUE(StepUntil([&] { return X(runner) > kPastFinish; })) << "runner stuck at x " << X(runner);
        Teleport(runner, restartX);
        // One step with the runner already back at restartX, so the caller's checks read the state
        // after the return and not the state at the crossing.
        engine().StepFrames(1);
    }
    // The gate blocks while its collider is solid and lets runners through while it is a trigger,
    // so open and closed are read from that one flag.
    static bool Solid(const FinishLine& finish) { return !finish.doorCollider->isTrigger; }
};

struct LapCase {
    const char* name;
    int totalLaps;
    bool checkpoints;
    int crossings;  // crossings until the player finishes
    // The (laps done, total laps) pairs the HUD receives, in order. The first is the one sent
    // before any crossing.
    std::vector<std::pair<int, int>> hud;
    // The finishing crossing plays no lap sound, so this is one less than the crossings: three
    // laps give two sounds.
    int lapSounds;
};

class RaceLapTable : public RaceLaps, public ::testing::WithParamInterface<LapCase> {};

// Runs the player through exactly the expected number of crossings, then once more to show that
// the finish is final.
TEST_P(RaceLapTable, ThePlayerFinishesAfterTheLaps) {
    const LapCase& c = GetParam();
    Game& game = MakeGame(c.totalLaps);
    if (c.checkpoints) MakeCheckpoints({4, 8});
    FinishLine& finish = MakeFinish(kFinishX, /*gateOpen=*/true);
    Stickman& player = MakeRunner("Player", 0, true);
    game.mainPlayer = player.RefTo<Stickman>();
    int finishedCalls = 0;
    // The callback writes to finishedCalls by reference, so the counter is declared before the
    // handle and outlives it.
    const auto counting = player.OnPlayerFinished.Subscribe([&] { ++finishedCalls; });
    Go();
    EXPECT_EQ(game.checkpointCount, c.checkpoints ? 2 : 0);

    for (int i = 0; i < c.crossings; ++i) {
        // Checked ahead of every crossing, so the race has to end at the last one and not sooner.
        EXPECT_FALSE(game.IsLevelFinished()) << "before crossing " << i + 1;
        Lap(player);
    }
    EXPECT_TRUE(game.IsLevelFinished());
    EXPECT_TRUE(player.hasFinished);
    EXPECT_EQ(player.lapCount, c.crossings);
    // Ranks count from 0, so the only runner in the race gets 0.
    EXPECT_EQ(player.finishedRank, 0);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FLOAT_EQ(player.finishTime, game.GetFinishTime());
    EXPECT_EQ(links.laps, c.hud);
    EXPECT_EQ(std::count(links.sounds3D.begin(), links.sounds3D.end(), "lap_complete"), c.lapSounds);
    // Lap has put the runner back at x -1, short of checkpoint 0 at x 4, so nothing has closed the
    // gate again since the last checkpoint opened it.
    EXPECT_FALSE(c.checkpoints && Solid(finish)) << "the last checkpoint opened the gate";

    // A finished runner crossing again counts nothing.
    Lap(player);
    EXPECT_EQ(player.lapCount, c.crossings);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(links.laps, c.hud);
}

// A total of 0 or less ends the race at the first crossing, as a total of 1 does, but the HUD
// still receives the total as it was given, so NegativeLaps shows {1, -1}.
INSTANTIATE_TEST_SUITE_P(
    , RaceLapTable,
    ::testing::Values(LapCase{"OneLap", 1, false, 1, {{0, 1}, {1, 1}}, 0},
                      LapCase{"OneLapCheckpoints", 1, true, 1, {{0, 1}, {1, 1}}, 0},
                      LapCase{"TwoLaps", 2, true, 2, {{0, 2}, {1, 2}, {2, 2}}, 1},
                      LapCase{"ThreeLapsNoCheckpoints", 3, false, 3, {{0, 3}, {1, 3}, {2, 3}, {3, 3}}, 2},
                      LapCase{"NoLapCount", 0, false, 1, {{0, 0}, {1, 0}}, 0},
                      LapCase{"NegativeLaps", -1, true, 1, {{0, -1}, {1, -1}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows currentCheckpoint and the gate through one lap and into the next. The index is -1 until
// a checkpoint counts, checkpoint 0 closes the gate and the last one opens it.
TEST_F(RaceLaps, CheckpointsCountOnlyInOrderAndDriveTheGate) {
    Game& game = MakeGame(2);
    MakeCheckpoints({4, 8});
    FinishLine& finish = MakeFinish(kFinishX, /*gateOpen=*/true);
    Stickman& player = MakeRunner("Player", 0, true);
    Stickman& bot = MakeRunner("Bot", 1, false, 0);  // stands still: bots do not count checkpoints
    game.mainPlayer = player.RefTo<Stickman>();
    Go();
    // Puts the bot right on checkpoint 0. With speed 0 it stays there, so the two frames give the
    // checkpoint every chance to count it.
    Teleport(bot, 4);
    engine().StepFrames(2);
    EXPECT_EQ(game.currentCheckpoint, -1);

    // Checkpoint 1 before checkpoint 0 is ignored.
    Teleport(player, 6);
    // Starting from x 6 the runner meets only the checkpoint at 8, which is number 1. Stopping
    // just past x 9 keeps it short of the gate at 11.
    ASSERT_TRUE(StepUntil([&] { return X(player) > 9; }));
    EXPECT_EQ(game.currentCheckpoint, -1);
    EXPECT_FALSE(Solid(finish));

    // From x 2 to just past 5 the runner meets only the checkpoint at 4.
    Teleport(player, 2);
    ASSERT_TRUE(StepUntil([&] { return X(player) > 5; }));
    EXPECT_EQ(game.currentCheckpoint, 0);
    EXPECT_TRUE(Solid(finish)) << "checkpoint 0 closes the gate";

    // Checkpoint 0 again in the same lap changes nothing.
    Teleport(player, 2);
    ASSERT_TRUE(StepUntil([&] { return X(player) > 5; }));
    EXPECT_EQ(game.currentCheckpoint, 0);

    // No teleport here: the runner goes on from about x 5 and meets the checkpoint at 8 in its
    // turn. The gate has to open there, before the runner reaches it at 11.
    ASSERT_TRUE(StepUntil([&] { return X(player) > 9; }));
    EXPECT_EQ(game.currentCheckpoint, 1);
    EXPECT_FALSE(Solid(finish)) << "the last checkpoint opens it";

    // Getting past the line at all shows that the gate really lets the runner through, beyond the
    // flag checked above.
    ASSERT_TRUE(StepUntil([&] { return X(player) > kPastFinish; }));
    EXPECT_EQ(game.currentCheckpoint, -1) << "a lap starts the checkpoints over";
    EXPECT_THAT(links.laps, ElementsAre(std::pair{0, 2}, std::pair{1, 2}));
    Teleport(player, 2);
    ASSERT_TRUE(StepUntil([&] { return X(player) > 5; }));
    EXPECT_EQ(game.currentCheckpoint, 0);
    EXPECT_TRUE(Solid(finish)) << "checkpoint 0 closes the gate again";
}

// Laps are kept in two places. The runner's own lapCount goes up at every crossing and decides its
// finish, while the HUD count and the lap sound need the checkpoints of that lap as well.
TEST_F(RaceLaps, ACrossingWithoutTheCheckpointsCountsOnlyForTheRunner) {
    Game& game = MakeGame(2);
    MakeCheckpoints({4, 8});
    MakeFinish(kFinishX, /*gateOpen=*/true);
    Stickman& player = MakeRunner("Player", 0, true);
    game.mainPlayer = player.RefTo<Stickman>();
    Go();
    Teleport(player, 10);  // past both checkpoints: none counted
    engine().StepFrames(1);

    // Restarting at x 10 keeps the runner beyond both checkpoints, so the second lap goes without
    // them too.
    Lap(player, 10);
    EXPECT_EQ(player.lapCount, 1);
    EXPECT_FALSE(player.lapEvent);
    EXPECT_THAT(links.laps, ElementsAre(std::pair{0, 2})) << "the HUD is untouched";
    EXPECT_TRUE(links.sounds3D.empty());

    // The second crossing brings lapCount to the total of 2, which ends the race although the HUD
    // still stands at lap 0.
    Lap(player, 10);
    EXPECT_EQ(player.lapCount, 2);
    EXPECT_TRUE(player.hasFinished) << "the runner's own laps still finish it";
    EXPECT_TRUE(game.IsLevelFinished());
    EXPECT_THAT(links.laps, ElementsAre(std::pair{0, 2}));
}

// Speeds of 20, 10 and 4 fix the order of arrival whatever the starting slots, so the ranks can be
// named exactly.
TEST_F(RaceLaps, BotsFinishAtTheirRankAndLeaveTheRace) {
    Game& game = MakeGame(1);
    MakeFinish(kFinishX, /*gateOpen=*/true);
    Stickman& fast = MakeRunner("Fast", 1, false, 20);
    Stickman& player = MakeRunner("Player", 0, true, 10);
    Stickman& slow = MakeRunner("Slow", 2, false, 4);
    game.mainPlayer = player.RefTo<Stickman>();
    Go();

    ASSERT_TRUE(StepUntil([&] { return fast.hasFinished; }));
    EXPECT_FALSE(fast.gameObject().activeSelf()) << "a finished bot leaves the course";
    EXPECT_EQ(fast.finishedRank, 0);
    // The moment its front (0.3 ahead of its centre) met the line's near side, inside the frame;
    // to within a physics step's share of it, as the physics clock need not tick with the frames.
    const float nearSide = kFinishX - 0.25f;
    // The time is the frame's time less what the runner has travelled since. With the centre at
    // 11.75 its front is at 12.05, 0.3 past the near side at 11.75, and at 20 units per second
    // that is 0.015 s before the frame's end.
    EXPECT_NEAR(fast.finishTime, Game::gameTime() - (X(fast) + 0.3f - nearSide) / 20, 1.0f / 120);
    EXPECT_GT(fast.finishTime, Game::gameTime() - 1.0f / 60);
    EXPECT_LE(fast.finishTime, Game::gameTime());
    // Rank 0 reads 11 here and rank 2 reads 9 in RaceProgress, which fits 11 minus the rank. A
    // finished runner thus sorts ahead of those still running, whose progress stays within 1.
    EXPECT_FLOAT_EQ(fast.GetProgress(), 11);

    ASSERT_TRUE(StepUntil([&] { return game.IsLevelFinished(); }));
    EXPECT_EQ(player.finishedRank, 1);
    EXPECT_GT(player.finishTime, fast.finishTime);
    EXPECT_TRUE(player.gameObject().activeSelf());

    // The level is already finished when this starts, so the slow bot shows that running and
    // ranking go on after the player's finish. At 4 units per second it gets a longer limit of
    // 900.
    ASSERT_TRUE(StepUntil([&] { return slow.hasFinished; }, 900));
    EXPECT_EQ(slow.finishedRank, 2) << "later finishers still rank themselves";

    // Fast is switched off by now and still has to be listed first, so the standings cannot be
    // drawn from the active runners alone.
    auto rows = game.CalculatePlayersRank(-1, 4, false, -1);
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.playerName);
    EXPECT_THAT(names, ElementsAre("Fast", "Player", "Slow"));
}

TEST_F(RaceLaps, ARunnerPassingAboveOrBelowTheLineCrossesIt) {
    // The line's area reaches 2 above and below y 1; a double jump clears it.
    Game& game = MakeGame(1);
    MakeFinish(kFinishX, /*gateOpen=*/true);
    Stickman& player = MakeRunner("Player", 0, true);
    Stickman& bot = MakeRunner("Bot", 1, false);
    game.mainPlayer = player.RefTo<Stickman>();
    Go();
    // The area spans y -1 to 3, so a runner at 9 and one at -7 both miss it by a wide margin and
    // only their x can count as the crossing.
    player.transform().SetPosition(engine::Vec2{0, 9});
    bot.transform().SetPosition(engine::Vec2{-1, -7});
    ASSERT_TRUE(StepUntil([&] { return player.hasFinished && bot.hasFinished; }));
    EXPECT_TRUE(game.IsLevelFinished());
    EXPECT_NEAR(player.transform().position2D().y, 9, 1e-3) << "it went over, not through";
    // The finish has to be noticed within a unit of the line, which is a tenth of a second at this
    // speed.
    EXPECT_LT(X(player), kFinishX + 1);
    // The two run almost level, so either may come first. What matters is that no rank is given
    // twice.
    EXPECT_NE(player.finishedRank, bot.finishedRank);
}

TEST_F(RaceLaps, ALapCountsAgainOnlyAfterGoingBackAWholeLineWidth) {
    Game& game = MakeGame(3);
    MakeFinish(kFinishX, /*gateOpen=*/true);
    Stickman& player = MakeRunner("Player", 0, true);
    game.mainPlayer = player.RefTo<Stickman>();
    Go();
    Lap(player, kFinishX - 0.8f);  // its front 0.25 behind the near side: less than the width, 0.5
    EXPECT_EQ(player.lapCount, 1);
    ASSERT_TRUE(StepUntil([&] { return X(player) > kPastFinish; }));
    EXPECT_EQ(player.lapCount, 1) << "hovering at the line is one crossing";
    // From x 10 the front is at 10.3, which is 1.45 behind the near side at 11.75 and well over
    // the width of 0.5, so the next crossing counts.
    Teleport(player, kFinishX - 2);
    ASSERT_TRUE(StepUntil([&] { return X(player) > kPastFinish; }));
    EXPECT_EQ(player.lapCount, 2);
}

// Separates two states: HasFinished() is true from the moment the run-out begins at the jump
// trigger, while hasFinished, the rank and the time wait for the line.
TEST_F(RaceLaps, ARunOutStartedBeforeTheLineIsTimedAtTheLine) {
    Game& game = MakeGame(1);
    MakeFinish(kFinishX, /*gateOpen=*/true);
    engine::GameObject& trigger = Root("Jump Trigger", {6, 1});
    Trigger(trigger, {0.5f, 4});
    trigger.AddComponent<JumpTrigger>();
    Stickman& player = MakeRunner("Player", 0, true);
    Stickman& bot = MakeRunner("Bot", 1, false);
    game.mainPlayer = player.RefTo<Stickman>();
    Go();
    ASSERT_TRUE(StepUntil([&] { return player.HasFinished(); }));
    const float leapAt = Game::gameTime();
    EXPECT_FALSE(game.IsLevelFinished()) << "the run-out is not the finish";
    ASSERT_TRUE(StepUntil([&] { return game.IsLevelFinished() && bot.hasFinished; }));
    // 6 more units at 10 per second to the line.
    EXPECT_GT(player.finishTime, leapAt + 0.4f);
    EXPECT_FLOAT_EQ(player.finishTime, game.GetFinishTime());
    EXPECT_GT(bot.finishTime, player.finishTime) << "a slot behind, the same speed";
    auto rows = game.CalculatePlayersRank(-1, 4, false, -1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FLOAT_EQ(rows[0].time, game.GetFinishTime()) << "the standings show the time the race ended";
}

// With one contact per collider, a runner with a body and a head would count two laps at each
// crossing. A total of 3 keeps it racing through both checks.
TEST_F(RaceLaps, ARunnerOfSeveralCollidersCrossesOnce) {
    Game& game = MakeGame(3);
    MakeFinish(kFinishX, /*gateOpen=*/true);
    Stickman& player = MakeRunner("Player", 0, true);
    auto* head = player.gameObject().AddComponent<engine::BoxCollider>();
    head->size = {0.5f, 0.5f};
    head->offset = {0, 1};
    game.mainPlayer = player.RefTo<Stickman>();
    Go();
    Lap(player);
    EXPECT_EQ(player.lapCount, 1);
    Lap(player);
    EXPECT_EQ(player.lapCount, 2);
}

TEST_F(RaceLaps, AClosedGateKeepsRunnersOffTheLine) {
    Game& game = MakeGame(1);
    MakeCheckpoints({4});
    FinishLine& finish = MakeFinish(kFinishX, /*gateOpen=*/false);
    Stickman& player = MakeRunner("Player", 0, true);
    game.mainPlayer = player.RefTo<Stickman>();
    Go();
    Teleport(player, 6);  // past the only checkpoint: the gate stays shut
    // At 10 units per second, 120 frames would take the runner about 20 units if nothing stopped
    // it, far beyond the line from x 6.
    engine().StepFrames(120);
    EXPECT_LT(X(player), kFinishX);
    EXPECT_EQ(player.lapCount, 0);

    // The runner is still pushing against the gate, so opening it is enough and no teleport is
    // needed.
    finish.OpenDoor();
    ASSERT_TRUE(StepUntil([&] { return player.hasFinished; }));
}

// --- progress on a real course map ---------------------------------------------------------------

struct ProgressCase {
    const char* name;
    bool key;
    int laps;
    int totalLaps;
    // p is the map value at the runner: x / 100 on the straight course below.
    float x;
    // Without the key this is (laps + p) / total, a total of 0 counting as 1: SecondOfTwo is (1 +
    // 0.4) / 2 = 0.7. With the key it is 1 - p / 2 whatever the laps: KeyOnTheWayBack is 1 - 0.4 /
    // 2 = 0.8.
    float progress;
};

class RaceProgress : public RaceFixture, public ::testing::WithParamInterface<ProgressCase> {
protected:
    // The map is built on worker threads: frames go on, in real time, until it is ready.
    bool WaitForMap(const MapProgress& map) {
        // The limit is in real time and not in frames, because the workers' speed has nothing to
        // do with the simulated clock.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!map.mapReady && std::chrono::steady_clock::now() < until) {
            engine().StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // False after the time limit, so the caller has to assert on it before reading any
        // progress.
        return map.mapReady;
    }
};

TEST_P(RaceProgress, FollowsTheCourseMap) {
    const ProgressCase& c = GetParam();
    MakeGame(c.totalLaps);
    engine::GameObject& mapObject = Root("Map");
    auto* line = mapObject.AddComponent<engine::EdgeCollider>();
    // The course line runs from x 0 to 100, which makes the map value at a runner simply x / 100.
    line->points = {{0, 0}, {100, 0}};
    line->isTrigger = true;
    engine::GameObject& area = Root("Bounds");
    auto* bounds = area.AddComponent<engine::PolygonCollider>();
    // The bounds leave 10 units around the line on every side, so runners at either end of the
    // course are still inside the map.
    bounds->points = {{-10, -10}, {110, -10}, {110, 10}, {-10, 10}};
    bounds->isTrigger = true;
    auto* map = mapObject.AddComponent<MapProgress>();
    map->bounds = bounds->RefTo<engine::PolygonCollider>();

    engine::GameObject& runnerObject = Root("Runner", {c.x, 0});
    PlayerEntity* runner = runnerObject.AddComponent<PlayerEntity>();
    runner->hasKey = c.key;
    runner->lapCount = c.laps;
    Go();
    ASSERT_TRUE(WaitForMap(*map));
    // One more frame once the map is ready, so that the progress checked below is worked out from
    // the finished map.
    engine().StepFrames(1);
    EXPECT_NEAR(runner->progress, c.progress, 1e-3);

    // A finished runner no longer follows the map: its progress is 1 wherever it stands, and
    // GetProgress goes by its rank.
    runner->hasFinished = true;
    runner->finishedRank = 2;
    engine().StepFrames(1);
    EXPECT_EQ(runner->progress, 1);
    EXPECT_EQ(runner->GetProgress(), 9);
}

INSTANTIATE_TEST_SUITE_P(, RaceProgress,
                         ::testing::Values(ProgressCase{"NoLapsPlain", false, 0, 0, 40, 0.4f},
                                           ProgressCase{"OneLap", false, 0, 1, 40, 0.4f},
                                           ProgressCase{"FirstOfTwo", false, 0, 2, 40, 0.2f},
                                           ProgressCase{"SecondOfTwo", false, 1, 2, 40, 0.7f},
                                           ProgressCase{"KeyAtTheFarEnd", true, 0, 1, 100, 0.5f},
                                           ProgressCase{"KeyOnTheWayBack", true, 0, 1, 40, 0.8f},
                                           ProgressCase{"KeyIgnoresLaps", true, 1, 2, 20, 0.9f}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- UpdateManager -------------------------------------------------------------------------------

/// A bot that counts its frame steps (bots override UpdateMe).
class CountingBot : public Stickman {
public:
    int updates = 0;
    void UpdateMe() override {
        ++updates;
        // The base step still runs, so a counted bot behaves as a real runner and can also be used
        // to test movement.
        Stickman::UpdateMe();
    }
};

class RaceUpdateManager : public RaceFixture {
protected:
    // Builds a runner without a template. The body and the capsule go on before the bot itself,
    // and with no gravity and a fixed rotation it needs no ground to stay level and upright.
    CountingBot& MakeBot(std::string name, int slot) {
        engine::GameObject& object = Root(std::move(name));
        object.SetLayer(engine::Layers::kRunner);
        auto* body = object.AddComponent<engine::Body>();
        body->gravityScale = 0;
        body->fixedRotation = true;
        object.AddComponent<engine::CapsuleCollider>()->size = {0.6f, 1.8f};
        auto* bot = object.AddComponent<CountingBot>();
        bot->position = slot;
        return *bot;
    }
};

TEST_F(RaceUpdateManager, StepsTheRunnersFoundAtTheStart) {
    MakeGame(1);
    CountingBot& first = MakeBot("First", 0);
    CountingBot& second = MakeBot("Second", 1);
    // The manager gathers its runners at the start, so it only has to be in the scene with them
    // before the first frame.
    Root("Manager").AddComponent<UpdateManager>();
    Go();
    engine().StepFrames(5);
    ASSERT_TRUE(UpdateManager::ST());
    EXPECT_EQ(UpdateManager::ST()->refStickman.size(), 2u);
    EXPECT_EQ(first.updates, 5);
    EXPECT_EQ(second.updates, 5);

    // Runners made later are not stepped, and time scale 0 skips the frame step.
    engine::GameObject& late = engine::GameObject::CreateIn("Late");
    auto* lateBot = late.AddComponent<CountingBot>();
    engine::Time::SetScale(0);
    engine().StepFrames(3);
    engine::Time::SetScale(1);
    engine().StepFrames(1);
    // Five steps from before, none in the three frames at scale 0 and one after the scale is back,
    // which makes 6.
    EXPECT_EQ(first.updates, 6);
    EXPECT_EQ(lateBot->updates, 0);

    // A finished runner, switched off, is left alone.
    second.gameObject().SetActive(false);
    engine().StepFrames(2);
    // Two more frames take the first bot from 6 to 8, while the second stays at the 6 it had when
    // it was switched off.
    EXPECT_EQ(first.updates, 8);
    EXPECT_EQ(second.updates, 6);
}

TEST_F(RaceUpdateManager, MovesTheRunnersByTheirOwnSteps) {
    Game& game = MakeGame(1);
    CountingBot& runner = MakeBot("Runner", 0);
    runner.isMainPlayer = true;
    game.mainPlayer = runner.RefTo<Stickman>();
    Root("Manager").AddComponent<UpdateManager>();
    Go();
    engine().StepFrames(1);
    // Without a running race the movement below would prove nothing, so this stops the test first.
    ASSERT_TRUE(Game::isRunning());
    const float start = X(runner);
    runner.MovementInput(1);
    engine().StepFrames(60);
    EXPECT_GT(X(runner), start + 1) << "the physics step drives the runner";
    EXPECT_GT(runner.movVelocity, 0) << "the status step measured it";
}

}  // namespace
}  // namespace korvex::test
