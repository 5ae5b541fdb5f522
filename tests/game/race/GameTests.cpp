/*
 * Exercises Game, which runs a race: start slots, ranking, final standings, trophies, the powerup
 * offer, the start sequence, diamonds, stars and the finish. Most tests build objects through
 * RaceFixture, set fields, call Go(), and then step frames until the start sequence has run. The
 * game talks to its surroundings through RaceChannels, so a test provides the channels it needs
 * and reads the recorded calls from links. The pure rules, such as RanksAhead and
 * ChooseOfferedPowerups, are tested without a scene, with scripted or seeded draws.
 */
#include "race/Game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/content/Content.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/RectNode.h"
#include "game/race/RaceFixture.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// --- start slots -------------------------------------------------------------------------------

struct SlotCase {
    const char* name;
    // When false, no "Start Position" child is made, and the slots are expected at the origin.
    bool hasStart;
    engine::Vec2 start;
    // The x scale of the start object, which serves as the distance between neighbouring slots.
    float scale;
};

class GameStartSlots : public RaceFixture, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(GameStartSlots, StepLeftByTheStartScale) {
    const SlotCase& c = GetParam();
    // The child and its scale are set up before Go(), so they are in place when the game starts
    // up. The game is not given the child; it has to find it by itself.
    engine::GameObject& object = Root("Game");
    if (c.hasStart) {
        engine::GameObject& start = Child(object, "Start Position", c.start);
        start.transform().SetLocalScale(engine::Vec2{c.scale, 1});
    }
    Game* game = object.AddComponent<Game>();
    Go();
    for (int i = 0; i < Game::kStartSlots; ++i) {
        // Slot i lies i scaled steps to the left at the same height. With a start of (10, 2) and a
        // scale of 1.5, slot 2 is at x = 10 - 2 * 1.5 = 7.
        engine::Vec2 want = c.hasStart ? engine::Vec2{c.start.x - static_cast<float>(i) * c.scale, c.start.y}
                                       : engine::Vec2{0, 0};
        EXPECT_FLOAT_EQ(game->GetPlayerStartPosition(i).x, want.x) << "slot " << i;
        EXPECT_FLOAT_EQ(game->GetPlayerStartPosition(i).y, want.y) << "slot " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(, GameStartSlots,
                         ::testing::Values(SlotCase{"Scaled", true, {10, 2}, 1.5f},
                                           SlotCase{"Unit", true, {-3, 0.5f}, 1},
                                           SlotCase{"NoStartPosition", false, {}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaceFixture, GameRunnersTakeTheirSlotWhenCreated) {
    Game& game = MakeGame(1);
    Stickman& second = MakeRunner("Second", 2, false);
    Go();
    EXPECT_FLOAT_EQ(X(second), game.GetPlayerStartPosition(2).x);
    // The literal keeps the check above honest: without it, a slot and a runner both left at 0
    // would pass.
    EXPECT_FLOAT_EQ(X(second), -3.0f);
}

TEST_F(RaceFixture, GameSwitchesItsToolsOnAndCountsTheCheckpoints) {
    MakeGame(1);
    engine::GameObject& tools = Child(*PendingRoot("Game"), "Tools");
    // Switched off before Go(), so the check below shows that the game itself turned it on.
    tools.SetActive(false);
    MakeCheckpoints({4, 8, 12});
    Go();
    EXPECT_TRUE(tools.activeInHierarchy());
    EXPECT_EQ(Game::ST()->checkpointCount, 3);
    // Checkpoints count from 0, so -1 is the state before the first one is reached.
    EXPECT_EQ(Game::ST()->currentCheckpoint, -1);
    EXPECT_FALSE(Game::isRunning());
}

// --- ranking order -----------------------------------------------------------------------------

TEST(GameRanking, ComparisonIsAStrictWeakOrder) {
    // Sorting needs a strict weak order, and a plain "closer than 0.001 is a tie" rule is not one:
    // 0.4999 would tie with 0.5004 and 0.5004 with 0.501, yet 0.4999 and 0.501 are 0.0011 apart.
    // The list packs values around 0.5 to expose that, and adds NaN, the infinities, negative zero
    // and the scores of finished runners.
    const std::vector<float> values{kNaN,   -kInf, -1, 0, 0.0004f, 0.4999f, 0.5f, 0.5004f, 0.5009f,
                                    0.501f, 0.75f, 1,  8, 10,      11,      kInf, -0.0f};
    auto less = [](float a, float b) { return Game::RanksAhead(a, b); };
    // A tie is not a result of its own; it means that neither runner ranks ahead of the other.
    auto tie = [&](float a, float b) { return !less(a, b) && !less(b, a); };
    for (float a : values) {
        EXPECT_FALSE(less(a, a)) << a;
        for (float b : values) {
            EXPECT_FALSE(less(a, b) && less(b, a)) << a << " " << b;
            for (float c : values) {
                // Being ahead must carry over from a to b to c, and on the next line so must being
                // tied. The second rule is the one that a tolerance easily breaks.
                EXPECT_FALSE(less(a, b) && less(b, c) && !less(a, c)) << a << " " << b << " " << c;
                EXPECT_FALSE(tie(a, b) && tie(b, c) && !tie(a, c)) << a << " " << b << " " << c;
            }
        }
    }
}

struct OrderCase {
    // The runner that must not be placed behind the other. In a tied pair the two fields could be
    // swapped.
    float ahead;
    float behind;
    bool tie;
};

class GameRankingPairs : public ::testing::TestWithParam<OrderCase> {};

// Checks both directions: the reverse order must be false for any pair, and the forward one true
// unless the pair ties. So 0.502 beats 0.5 while 0.5004 does not, and NaN loses even to minus
// infinity.
TEST_P(GameRankingPairs, HigherProgressRanksFirstWithinAThousandth) {
    const OrderCase& c = GetParam();
    EXPECT_FALSE(Game::RanksAhead(c.behind, c.ahead));
    EXPECT_EQ(Game::RanksAhead(c.ahead, c.behind), !c.tie);
}

INSTANTIATE_TEST_SUITE_P(, GameRankingPairs,
                         ::testing::Values(OrderCase{0.5004f, 0.5f, true}, OrderCase{0.502f, 0.5f, false},
                                           OrderCase{0.4f, 0.1f, false}, OrderCase{11, 10, false},
                                           OrderCase{8, 1, false}, OrderCase{0, kNaN, false},
                                           OrderCase{-kInf, kNaN, false}, OrderCase{kNaN, kNaN, true}),
                         [](const auto& info) {
                             // gtest allows just letters, digits and underscores in a case name,
                             // so the numbers are turned into words first.
                             const auto& p = info.param;
                             return CaseName("ahead " + Words(p.ahead) + " behind " + Words(p.behind));
                         });

TEST_F(RaceFixture, GameRankingSortsBestFirstAndShowsThePlayersRank) {
    Game& game = MakeGame(1);
    Stickman& player = MakeRunner("Player", 0, true, 0);
    std::vector<Stickman*> others{&MakeRunner("A", 1, false, 0), &MakeRunner("B", 2, false, 0),
                                  &MakeRunner("C", 3, false, 0), &MakeRunner("D", 4, false, 0)};
    game.mainPlayer = player.RefTo<Stickman>();
    Go();
    engine().StepFrames(1);  // no pistol: the race starts at once
    ASSERT_TRUE(Game::isRunning());
    ASSERT_EQ(game.rankedPlayers.size(), 5u);

    // The expected scores are C 10, A 0.9, the player 0.5, D 0.5004 and B NaN. D is ahead of the
    // player by less than a thousandth, so they tie and the player keeps the earlier place; NaN
    // goes last.
    player.progress = 0.5f;
    others[0]->progress = 0.9f;
    others[1]->progress = kNaN;
    others[2]->hasFinished = true;
    others[2]->finishedRank = 1;  // 11 - 1 = 10, above every runner still running
    others[3]->progress = 0.5004f;
    // Drops the ranks reported since the start, so that the list below holds just the call made by
    // this update.
    links.ranks.clear();
    game.UpdatePlayerRank();

    std::vector<std::string> order;
    for (auto& r : game.rankedPlayers) order.push_back(r->gameObject().name());
    EXPECT_THAT(order, ElementsAre("C", "A", "Player", "D", "B"));
    // The rank shown on screen counts from 1, whereas GetPlayerRank counts from 0: the same third
    // place is 3 here and 2 on the next line.
    EXPECT_THAT(links.ranks, ElementsAre(3));
    EXPECT_EQ(game.GetPlayerRank(&player), 2);
    // C is first in the list but gets 1, because a finished runner answers with its finishedRank
    // and not with its position.
    EXPECT_EQ(game.GetPlayerRank(others[2]), 1);

    // A tie keeps the order the runners had, so equal runners do not swap every frame.
    player.progress = 0.5004f;
    // The tiny lead has changed sides since the first update, and the order must still be the
    // same.
    others[3]->progress = 0.5f;
    game.UpdatePlayerRank();
    EXPECT_EQ(game.GetPlayerRank(&player), 2);
    EXPECT_EQ(game.GetPlayerRank(others[3]), 3);
}

TEST_F(RaceFixture, GamePlayerRankOfAStrangerIsMinusOne) {
    Game& game = MakeGame(1);
    Go();
    auto& object = engine::GameObject::CreateIn("Late");
    // Created after Go() and not put into the ranking, so there is no position to find for it.
    PlayerEntity* late = object.AddComponent<PlayerEntity>();
    EXPECT_EQ(game.GetPlayerRank(late), -1);
    EXPECT_EQ(game.GetPlayerRank(nullptr), -1);
    late->hasFinished = true;
    late->finishedRank = 3;
    // Once finished, the runner has a rank without being in the list, since finishedRank is used
    // directly.
    EXPECT_EQ(game.GetPlayerRank(late), 3);
}

struct FinishedProgressCase {
    int finishedRank;
    float progress;
};

class GameFinishedProgress : public ::testing::TestWithParam<FinishedProgressCase> {};

// The score falls as the rank number rises, so one "higher is better" comparison serves both
// finished and running runners. Rank 0 scores 11 and rank 3 scores 8, well above a running
// progress such as 0.3. GetProgress needs just these fields, so the runner can be a plain local
// without a game object.
TEST_P(GameFinishedProgress, IsElevenMinusTheFinishedRank) {
    PlayerEntity runner;
    runner.progress = 0.3f;
    EXPECT_FLOAT_EQ(runner.GetProgress(), 0.3f);
    runner.hasFinished = true;
    runner.finishedRank = GetParam().finishedRank;
    EXPECT_FLOAT_EQ(runner.GetProgress(), GetParam().progress);
}

INSTANTIATE_TEST_SUITE_P(, GameFinishedProgress,
                         ::testing::Values(FinishedProgressCase{0, 11}, FinishedProgressCase{1, 10},
                                           FinishedProgressCase{2, 9}, FinishedProgressCase{3, 8}),
                         [](const auto& info) { return CaseName("rank " + Words(info.param.finishedRank)); });

// --- final standings ---------------------------------------------------------------------------

struct WindowCase {
    const char* name;
    int runners;
    int finished;  // the first `finished` runners of the ranking have finished
    int player;    // the player's place in the ranking
    // The most rows the standings may show; 0 must give an empty result.
    int maxPlayers;
    // The places expected in the rows, in order from the best down.
    std::vector<int> ranks;
};

class GamePlayersRankWindow : public RaceFixture, public ::testing::WithParamInterface<WindowCase> {};

// The cases fit a window that starts two places before the player and is then shifted to stay full
// and inside the finishers. Among eight finishers with four rows, a player at place 3 gives 1 to
// 4, one at 0 gives 0 to 3, and one at 7 gives 4 to 7. A player who has not finished has no row,
// and the window ends at the last finisher.
TEST_P(GamePlayersRankWindow, ShowsTheFinishersAroundThePlayer) {
    const WindowCase& c = GetParam();
    Game& game = MakeGame(1);
    Go();
    for (int i = 0; i < c.runners; ++i) {
        auto& object = engine::GameObject::CreateIn("R" + std::to_string(i));
        // mainPlayer refers to a Stickman, so the runner at the player's index must be one. That
        // is what makes the static_cast below valid.
        PlayerEntity* runner =
            i == c.player ? object.AddComponent<Stickman>() : object.AddComponent<PlayerEntity>();
        runner->playerName = object.name();
        runner->isMainPlayer = i == c.player;
        // Place and time both follow from the index, which lets the rows be checked from their
        // rank alone.
        if (i < c.finished) {
            runner->hasFinished = true;
            runner->finishedRank = i;
            runner->finishTime = 30.0f + static_cast<float>(i);
        }
        if (i == c.player) game.mainPlayer = static_cast<Stickman*>(runner)->RefTo<Stickman>();
        game.rankedPlayers.push_back(runner->RefTo<PlayerEntity>());
    }
    game.diamondCount = 4;
    game.totalDiamonds = 9;

    // 28.5 is the best time, repeated in the rows below. The race counts as not won and no
    // trophies are forced, so the trophies stay at 0.
    auto rows = game.CalculatePlayersRank(28.5f, c.maxPlayers, false, -1);
    std::vector<int> ranks;
    for (const auto& row : rows) {
        ranks.push_back(row.rank);
        EXPECT_EQ(row.playerName, "R" + std::to_string(row.rank));
        EXPECT_EQ(row.isPlayer, row.rank == c.player);
        // The diamonds collected belong to the player's row, while the total is the same in the
        // others too.
        EXPECT_EQ(row.diamonds, row.isPlayer ? 4 : 0);
        EXPECT_EQ(row.totalDiamonds, 9);
        EXPECT_FLOAT_EQ(row.time, 30.0f + static_cast<float>(row.rank));
        EXPECT_FLOAT_EQ(row.bestTime, 28.5f);
        EXPECT_FALSE(row.stillRunning);
        EXPECT_EQ(row.trophies, 0);
    }
    EXPECT_EQ(ranks, c.ranks);
}

INSTANTIATE_TEST_SUITE_P(
    , GamePlayersRankWindow,
    ::testing::Values(WindowCase{"ThreeFinishedPlayerFirst", 3, 3, 0, 4, {0, 1, 2}},
                      WindowCase{"SixPlayerFifth", 6, 6, 4, 4, {2, 3, 4, 5}},
                      WindowCase{"EightPlayerFirst", 8, 8, 0, 4, {0, 1, 2, 3}},
                      WindowCase{"EightPlayerLast", 8, 8, 7, 4, {4, 5, 6, 7}},
                      WindowCase{"EightPlayerThird", 8, 8, 2, 4, {0, 1, 2, 3}},
                      WindowCase{"EightPlayerFourth", 8, 8, 3, 4, {1, 2, 3, 4}},
                      WindowCase{"HalfStillRunning", 6, 3, 1, 4, {0, 1, 2}},
                      // A player still running stands after the last finisher: nobody is dropped.
                      WindowCase{"PlayerNotFinished", 6, 2, 5, 4, {0, 1}},
                      WindowCase{"PlayerNotFinishedBehindThree", 4, 3, 3, 8, {0, 1, 2}},
                      WindowCase{"PlayerNotFinishedBehindSix", 8, 6, 7, 4, {2, 3, 4, 5}},
                      WindowCase{"NoRoom", 4, 4, 0, 0, {}}, WindowCase{"NobodyFinished", 4, 0, 0, 4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaceFixture, GamePlayersRankFollowsThePlacesNotTheList) {
    // Once the player is in the list is no longer sorted, and a ghost never sorts it.
    Game& game = MakeGame(1);
    Go();
    // The list is filled in the order 2, 0, 1 and the rows must come out as 0, 1, 2, so their
    // order has to come from finishedRank.
    const int places[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        auto& object = engine::GameObject::CreateIn("R" + std::to_string(places[i]));
        auto* runner = object.AddComponent<PlayerEntity>();
        runner->playerName = object.name();
        runner->hasFinished = true;
        runner->finishedRank = places[i];
        game.rankedPlayers.push_back(runner->RefTo<PlayerEntity>());
    }
    std::vector<std::pair<int, std::string>> rows;
    for (const auto& row : game.CalculatePlayersRank(-1, 4, false, -1))
        rows.emplace_back(row.rank, row.playerName);
    EXPECT_THAT(rows, ElementsAre(std::pair{0, std::string("R0")}, std::pair{1, std::string("R1")},
                                  std::pair{2, std::string("R2")}));
}

// --- places of the finishers -----------------------------------------------------------------

struct PlaceCase {
    const char* name;
    /// Time and progress of each finisher, in the order they are placed.
    std::vector<std::pair<float, float>> finishers;
    // The places after the last finisher is in, in the same order as the finishers.
    std::vector<int> places;
};

class GameFinisherPlaces : public RaceFixture, public ::testing::WithParamInterface<PlaceCase> {};

// A finisher can push back those placed before it. With the times 10, 12, 11 and 9, the runners
// get 0 and 1, then 11 takes 1 and moves 12 to 2, then 9 takes 0 and moves the others to 1, 3 and
// 2. The result is {1, 3, 2, 0}.
TEST_P(GameFinisherPlaces, EveryFinisherHasItsOwnPlaceByTimeThenProgress) {
    const PlaceCase& c = GetParam();
    Game& game = MakeGame(1);
    Go();
    std::vector<PlayerEntity*> runners;
    for (auto [time, progress] : c.finishers) {
        auto* runner = engine::GameObject::CreateIn("R").AddComponent<PlayerEntity>();
        runner->finishTime = time;
        runner->progress = progress;
        // Time and progress must be set before this call, as they decide the place. hasFinished
        // follows after it, so a runner is placed among the others before it counts as a finisher
        // itself.
        game.PlaceFinisher(*runner);
        runner->hasFinished = true;
        runners.push_back(runner);
    }
    // Placing a runner again changes nothing.
    game.PlaceFinisher(*runners.front());
    std::vector<int> places;
    // Read after the loop and not inside it, because a later finisher may still change an earlier
    // place.
    for (const PlayerEntity* runner : runners) places.push_back(runner->finishedRank);
    EXPECT_EQ(places, c.places);
}

INSTANTIATE_TEST_SUITE_P(
    , GameFinisherPlaces,
    ::testing::Values(
        PlaceCase{"InTurn", {{10, 1}, {11, 1}, {12, 1}}, {0, 1, 2}},
        // Two in one frame, the one behind handled first: the one further on wins.
        PlaceCase{"SameTimeFurtherAheadFirst", {{21.783f, 1}, {21.817f, 0.97f}, {21.817f, 0.99f}}, {0, 2, 1}},
        PlaceCase{"SameTimeAndProgressKeepTheirTurn", {{10, 1}, {10, 1}}, {0, 1}},
        // A ghost's recorded finish can come in after a slower runner's.
        PlaceCase{"EarlierTimePlacedLater", {{10, 1}, {12, 1}, {11, 1}, {9, 1}}, {1, 3, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TrophyCase {
    const char* name;
    bool challenge;
    int world;
    int playerRank;
    // Without a win the player gets 0, whatever the table holds.
    bool win;
    // -1 means nothing is forced. A value from 0 up replaces the table, so a forced 0 gives no
    // trophies even in a won race.
    int forced;
    // Index into the settings' table (world or challenge), or -1 for `fixed`.
    int tableIndex;
    // The amount expected when tableIndex is -1.
    int fixed;
};

class GameTrophies : public RaceFixture, public ::testing::WithParamInterface<TrophyCase> {};

// A challenge reads the table in the settings and a normal race the one of its world, both indexed
// by the player's place. Places past the fourth use the fourth entry: the player at place 4 gets
// table[3].
TEST_P(GameTrophies, ComeFromTheTableForThePlayersRank) {
    const TrophyCase& c = GetParam();
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    ASSERT_NE(settings, nullptr);
    // The race kind and the world are handed over through shared values, set here before the game
    // is made.
    LevelHandOver::Challenge() = c.challenge;
    LevelHandOver::WorldIndex() = c.world;
    Game& game = MakeGame(1);
    Go();
    for (int i = 0; i < 5; ++i) {
        auto& object = engine::GameObject::CreateIn("R" + std::to_string(i));
        PlayerEntity* runner =
            i == c.playerRank ? object.AddComponent<Stickman>() : object.AddComponent<PlayerEntity>();
        runner->isMainPlayer = i == c.playerRank;
        runner->hasFinished = true;
        runner->finishedRank = i;
        if (runner->isMainPlayer) game.mainPlayer = static_cast<Stickman*>(runner)->RefTo<Stickman>();
        game.rankedPlayers.push_back(runner->RefTo<PlayerEntity>());
    }
    int want = c.fixed;
    if (c.tableIndex >= 0) {
        const auto& table =
            c.challenge ? settings->trophyPrizesPerRank : settings->GetWorld(c.world)->trophyPrizesPerRank;
        ASSERT_GT(table.size(), static_cast<size_t>(c.tableIndex));
        // The expected amount is read from the loaded settings, so retuning the prizes does not
        // break the test, but picking the wrong table or index does.
        want = table[static_cast<size_t>(c.tableIndex)];
    }
    auto rows = game.CalculatePlayersRank(-1, 5, c.win, c.forced);
    ASSERT_EQ(rows.size(), 5u);
    // The other runners get 0 even when the player wins.
    for (const auto& row : rows) EXPECT_EQ(row.trophies, row.isPlayer ? want : 0) << row.rank;

    // The first row must show this icon whether it belongs to the player or to another runner, as
    // the cases cover both. If the settings hold no such icon, an empty address is expected.
    const SpriteAddress* head = settings->skinIcons.Find("stickman_head");
    EXPECT_EQ(rows[0].playerHead, head ? *head : SpriteAddress());
}

INSTANTIATE_TEST_SUITE_P(, GameTrophies,
                         ::testing::Values(TrophyCase{"FirstWorld0", false, 0, 0, true, -1, 0, 0},
                                           TrophyCase{"FourthWorld0", false, 0, 3, true, -1, 3, 0},
                                           TrophyCase{"FifthClampsToFourth", false, 0, 4, true, -1, 3, 0},
                                           TrophyCase{"SecondWorld1", false, 1, 1, true, -1, 1, 0},
                                           TrophyCase{"ChallengeSecond", true, 0, 1, true, -1, 1, 0},
                                           TrophyCase{"Forced", false, 0, 0, true, 7, -1, 7},
                                           TrophyCase{"ForcedZero", false, 0, 2, true, 0, -1, 0},
                                           TrophyCase{"NotWon", false, 0, 0, false, -1, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the pre-race powerup offer ----------------------------------------------------------------

PowerupSO MakePowerup(PowerupType type, std::string id, float weight = 1) {
    // The offer lists hold raw pointers, so callers keep the returned value in a named local for
    // as long as the offer is used. The default weight of 1 gives equal chances.
    PowerupSO p;
    p.powerupType = type;
    p.powerupId = std::move(id);
    p.weight = weight;
    return p;
}

/// Answers draws from a script of indices; past its end it fails the test.
Game::WeightedDraw Scripted(std::vector<size_t> picks, int& used) {
    // The script moves into the function, but the counter stays with the caller, who must keep it
    // alive while the draw is in use and can read from it how many draws were made.
    return [picks = std::move(picks), &used](std::span<const float> weights) -> std::optional<size_t> {
        // ADD_FAILURE does not stop the test, so an empty draw is returned to avoid reading past
        // the script.
        if (static_cast<size_t>(used) >= picks.size()) {
            ADD_FAILURE() << "more draws than scripted";
            return std::nullopt;
        }
        size_t pick = picks[static_cast<size_t>(used++)];
        // A pick counts within the weights of that one draw, not within the source list. The
        // candidates shrink as powerups are taken.
        EXPECT_LT(pick, weights.size());
        return pick;
    };
}

struct DrawCase {
    const char* name;
    // Listed in source order; a missing entry counts as 0.
    std::vector<int> owned;  // amount per source powerup
    int count;
    // Must be used up exactly: an extra draw fails inside Scripted, and a missing one fails the
    // count at the end of the test.
    std::vector<size_t> picks;
    std::vector<std::string> offer;
};

class GameOfferedPowerups : public ::testing::TestWithParam<DrawCase> {};

// In "AllOwned" the picks are 3, 0, 1: index 3 of four is recover, index 0 of the remaining three
// is boost_a, and index 1 of the remaining boost_b and freeze is freeze. When fewer are owned than
// offered, no draw is made; the owned ones go first and unowned ones fill up in source order.
TEST_P(GameOfferedPowerups, DrawOwnedByWeightThenTopUp) {
    const DrawCase& c = GetParam();
    const PowerupSO boostA = MakePowerup(PowerupType::Boost, "boost_a");
    const PowerupSO boostB = MakePowerup(PowerupType::Boost, "boost_b");
    const PowerupSO freeze = MakePowerup(PowerupType::Freeze, "freeze");
    const PowerupSO recover = MakePowerup(PowerupType::Recover, "recover");
    const std::vector<const PowerupSO*> source{&boostA, &boostB, &freeze, &recover};
    std::map<std::string, int> owned;
    for (size_t i = 0; i < source.size(); ++i)
        owned[source[i]->powerupId] = i < c.owned.size() ? c.owned[i] : 0;

    int used = 0;
    auto offer = Game::ChooseOfferedPowerups(
        source, [&](const std::string& id) { return owned[id]; }, c.count, Scripted(c.picks, used));
    std::vector<std::string> ids;
    for (const PowerupSO* p : offer) ids.push_back(p->powerupId);
    EXPECT_EQ(ids, c.offer);
    EXPECT_EQ(used, static_cast<int>(c.picks.size())) << "draws made";
}

INSTANTIATE_TEST_SUITE_P(
    , GameOfferedPowerups,
    ::testing::Values(
        // Boost, Boost, Freeze owned: a second Boost is redrawn...
        DrawCase{"DuplicateRedrawn", {1, 1, 1, 0}, 2, {0, 0, 1}, {"boost_a", "freeze"}},
        // ...four times at most; the fifth duplicate is taken.
        DrawCase{
            "DuplicateAcceptedAfterFourRedraws", {1, 1, 1, 0}, 2, {0, 0, 0, 0, 0, 0}, {"boost_a", "boost_b"}},
        DrawCase{"FreezeFirst", {1, 1, 1, 0}, 2, {2, 1}, {"freeze", "boost_b"}},
        // Fewer owned than offered: all owned, then unowned ones in source order.
        DrawCase{"FewOwned", {0, 0, 3, 0}, 2, {}, {"freeze", "boost_a"}},
        DrawCase{"NoneOwned", {0, 0, 0, 0}, 3, {}, {"boost_a", "boost_b", "freeze"}},
        DrawCase{"AllOwned", {2, 1, 5, 1}, 3, {3, 0, 1}, {"recover", "boost_a", "freeze"}},
        DrawCase{"NothingOffered", {1, 1, 1, 1}, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameOfferedPowerupsSeeded, SameSeedSameOfferAndBothOutcomesOccur) {
    const PowerupSO boostA = MakePowerup(PowerupType::Boost, "boost_a");
    const PowerupSO boostB = MakePowerup(PowerupType::Boost, "boost_b");
    const PowerupSO freeze = MakePowerup(PowerupType::Freeze, "freeze");
    const std::vector<const PowerupSO*> source{&boostA, &boostB, &freeze};
    auto owned = [](const std::string&) { return 1; };
    // Runs one whole offer from a new generator and returns how many Boosts it holds. Calling it
    // twice with the same seed must therefore give the same count.
    auto draw = [&](uint64_t seed) {
        engine::Random random(seed);
        auto offer = Game::ChooseOfferedPowerups(source, owned, 2, Game::SettingsDraw(random));
        int boosts = 0;
        for (const PowerupSO* p : offer) boosts += p->powerupType == PowerupType::Boost;
        EXPECT_EQ(offer.size(), 2u);
        // The same powerup must not be offered twice. The size is tested first so that a short
        // offer fails the line above without being indexed here.
        EXPECT_TRUE(offer.size() != 2 || offer[0] != offer[1]);
        return boosts;
    };
    int doubleBoost = 0;
    for (uint64_t seed = 0; seed < 400; ++seed) {
        int boosts = draw(seed);
        EXPECT_EQ(boosts, draw(seed)) << "seed " << seed;
        doubleBoost += boosts == 2;
    }
    // Both Boosts only after four redraws in a row: rare, but it happens.
    EXPECT_GT(doubleBoost, 0);
    // With equal weights a Boost comes first in 2 of 3 offers, and five draws in a row must then
    // hit the other Boost, a chance of 1 in 32. That makes about 1 in 48, or some 8 of 400 offers.
    // Without redraws it would be about 1 in 3, far above this limit.
    EXPECT_LT(doubleBoost, 40);
}

TEST(GameOfferedPowerupsSeeded, ZeroWeightIsNeverDrawn) {
    // Owned like the others, but with weight 0. Two powerups with a positive weight remain, just
    // enough to fill the offer without it.
    const PowerupSO boost = MakePowerup(PowerupType::Boost, "boost", 0);
    const PowerupSO freeze = MakePowerup(PowerupType::Freeze, "freeze", 1);
    const PowerupSO recover = MakePowerup(PowerupType::Recover, "recover", 1);
    const std::vector<const PowerupSO*> source{&boost, &freeze, &recover};
    for (uint64_t seed = 0; seed < 50; ++seed) {
        engine::Random random(seed);
        auto offer = Game::ChooseOfferedPowerups(
            source, [](const std::string&) { return 1; }, 2, Game::SettingsDraw(random));
        EXPECT_EQ(offer.size(), 2u);
        for (const PowerupSO* p : offer) EXPECT_NE(p, &boost) << "seed " << seed;
    }
}

// --- the start sequence ------------------------------------------------------------------------

/// A pistol animator with the shipped controller, on its own object.
engine::Animator& MakePistol(engine::GameObject& object) {
    auto* animator = object.AddComponent<engine::Animator>();
    // The address must name a real controller, because the start sequence test waits for its
    // "Intro" state and for the shot that follows.
    animator->controller = "anim/pistol";
    return *animator;
}

TEST_F(RaceFixture, GameStartSequenceRunsEachPartThenThePistolStartsTheRace) {
    Game& game = MakeGame(1);
    Stickman& player = MakeRunner("Player", 0, true, 0);
    game.mainPlayer = player.RefTo<Stickman>();
    game.startDialog = "dialogs/intro";
    engine::Animator& pistol = MakePistol(Root("Pistol"));
    game.pistolAnimator = pistol.RefTo<engine::Animator>();

    std::vector<std::string> steps;
    // Holds the sequence at the wait for the competitors until the test flips it.
    bool competitorsLoaded = false;
    auto& l = RaceChannels::Get();
    const auto tutorialInitializeServed = l.tutorialInitialize.Provide([&]() -> engine::Routine {
        steps.push_back("tutorial");
        // Spends a frame inside the step, so the recorded order also shows that the game waits for
        // one part to end before it starts the next. The dialog below does the same.
        co_await engine::NextFrame();
    });
    const auto playDialogServed = l.playDialog.Provide([&](const std::string& address) -> engine::Routine {
        steps.push_back("dialog " + address);
        co_await engine::NextFrame();
    });
    const auto levelControllerInitializeServed =
        l.levelControllerInitialize.Provide([&]() -> engine::Routine {
            steps.push_back("level controller");
            co_return;
        });
    const auto levelControllerCompetitorsLoadedServed =
        l.levelControllerCompetitorsLoaded.Provide([&] { return competitorsLoaded; });
    int started = 0;
    const auto counting = game.onGameStart.Subscribe([&] { ++started; });
    Go();

    // More frames than the steps need, so the sequence is now stuck at the competitors: input is
    // blocked, the lap display is set, and the pistol has not sounded.
    engine().StepFrames(10);
    EXPECT_THAT(steps, ElementsAre("tutorial", "dialog dialogs/intro", "level controller"));
    EXPECT_TRUE(player.inputBlocked);
    EXPECT_THAT(links.laps, ElementsAre(std::pair{0, 1}));
    EXPECT_TRUE(links.sounds.empty()) << "waits for the competitors";

    competitorsLoaded = true;
    engine().StepFrames(2);
    EXPECT_THAT(links.sounds, ElementsAre("gun_spin"));
    EXPECT_TRUE(pistol.IsInState("Intro"));
    // The spin has begun but the race has not: with a pistol, the start comes with the shot and
    // not with the end of the loading.
    EXPECT_FALSE(Game::isRunning());

    // Waits for the shot with an upper limit of 120, so a shot that does not come fails the test
    // instead of hanging it.
    ASSERT_TRUE(StepUntil([] { return Game::isRunning(); }, 120));
    EXPECT_THAT(links.sounds, ElementsAre("gun_spin", "gun_shoot"));
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(player.inputBlocked);
    EXPECT_EQ(game.rankedPlayers.size(), 1u);
    // The race clock counts from this moment, not from the loading of the scene. After 30 more
    // frames, gameTime must equal the engine time minus this value.
    const float startedAt = game.gameStartTime;
    engine().StepFrames(30);
    EXPECT_NEAR(Game::gameTime(), engine::Time::GameTime() - startedAt, 1e-4);
    EXPECT_EQ(started, 1) << "the shot fires once";
}

TEST_F(RaceFixture, GameShowsTheLoadingOverlayWhileTheSequenceRuns) {
    auto prototype = engine::GameObject::Create("Loading");
    prototype->AddComponent<engine::RectNode>();
    // The game refers to this template by pointer, so the template and its prototype must stay
    // alive until the overlay has been created.
    const engine::ObjectTemplate overlay("test/Loading", "test/Loading.json", prototype);
    Game& game = MakeGame(1);
    engine::GameObject& canvas = Root("Canvas");
    game.loadingOverlay = engine::ObjectTemplateRef("test/Loading", &overlay);
    game.parentCanvas = canvas.TransformRef();
    // Keeps the sequence waiting, and with it the overlay on screen.
    bool loaded = false;
    const auto levelControllerInitializeServed =
        RaceChannels::Get().levelControllerInitialize.Provide([]() -> engine::Routine { co_return; });
    const auto levelControllerCompetitorsLoadedServed =
        RaceChannels::Get().levelControllerCompetitorsLoaded.Provide([&] { return loaded; });
    Go();
    engine().StepFrames(2);
    ASSERT_EQ(canvas.childCount(), 1u);
    auto* box = canvas.child(0)->GetComponent<engine::RectNode>();
    ASSERT_NE(box, nullptr);
    // The prototype's box is left as created, so the anchors from (0, 0) to (1, 1), which stretch
    // it over the whole canvas, have to be set by the game.
    EXPECT_EQ(box->anchorMin, (engine::Vec2{0, 0}));
    EXPECT_EQ(box->anchorMax, (engine::Vec2{1, 1}));
    EXPECT_FALSE(Game::isRunning());

    loaded = true;
    // There is no pistol in this scene, so the race starts within these frames and the overlay
    // must be gone by then.
    engine().StepFrames(2);
    EXPECT_TRUE(Game::isRunning());
    EXPECT_EQ(canvas.childCount(), 0u) << "gone when the pistol spins";
}

TEST_F(RaceFixture, GameWithoutPistolStartsWhenTheSequenceEnds) {
    LogCapture log;
    Game& game = MakeGame(1);
    Go();
    engine().StepFrames(1);
    EXPECT_TRUE(Game::isRunning());
    // Both sounds are played even without a pistol to animate.
    EXPECT_THAT(links.sounds, ElementsAre("gun_spin", "gun_shoot"));
    EXPECT_EQ(game.rankedPlayers.size(), 0u);
}

TEST_F(RaceFixture, GameStartRunWarnsOfEmptyCompetitorsAndCrossFadesTheOthers) {
    LogCapture log;
    Game& game = MakeGame(1);
    engine::GameObject& ghost = Root("Ghost");
    PlayerEntity* ghostRunner = ghost.AddComponent<PlayerEntity>();
    auto* animator = Child(ghost, "Animation").AddComponent<engine::Animator>();
    // Loaded from the test data and not from the shipped content, so the state checked below does
    // not depend on the game's own animation files.
    auto controller = engine::AnimatorController::Load(KORVEX_TEST_DATA_DIR "/anim/stickman.json");
    ASSERT_TRUE(controller.ok()) << controller.error();
    animator->SetController(controller.value());
    Go();
    // The empty reference is added on purpose. The two calls leave two competitors, so
    // SetCompetitors appends to the list; the empty one is at index 0, which is the index named in
    // the warning.
    game.SetCompetitors({engine::Ref<PlayerEntity>()});
    game.SetCompetitors({ghostRunner->RefTo<PlayerEntity>()});
    ASSERT_EQ(game.competitors.size(), 2u);
    engine().StepFrames(1);
    ASSERT_TRUE(Game::isRunning());
    EXPECT_THAT(log.Texts(engine::LogLevel::Warning),
                ::testing::Contains("MPDummy nulo na lista de competidores, index: 0"));
    EXPECT_TRUE(animator->IsInState("Movement"));
    // The empty competitor takes no place in the ranking, so the ghost comes first although it is
    // second in the list.
    EXPECT_EQ(game.GetPlayerRank(ghostRunner), 0);
}

struct OfferCase {
    const char* name;
    bool challenge;
    std::vector<int> chosen;  // indices into the offer
};

class GamePowerupOffer : public RaceFixture, public ::testing::WithParamInterface<OfferCase> {};

// The popup is replaced by a routine that returns the chosen entries of the offer. The test then
// follows the choice through the HUD, the analytics events, the particles and the runner's skills.
TEST_P(GamePowerupOffer, AppliesWhatThePlayerChoseAndReportsIt) {
    const OfferCase& c = GetParam();
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_GE(settings->powerups.size(), 3u);
    LevelHandOver::Challenge() = c.challenge;

    Game& game = MakeGame(1);
    Stickman& player = MakeRunner("Player", 0, true, 0);
    auto* speedParticles = Child(player.gameObject(), "Speed").AddComponent<engine::ParticleSystem>();
    auto* recoverParticles = Child(player.gameObject(), "Recover").AddComponent<engine::ParticleSystem>();
    player.speedPowerupParticle = speedParticles->RefTo<engine::ParticleSystem>();
    player.recoverPowerupParticle = recoverParticles->RefTo<engine::ParticleSystem>();
    // Noted before the race, because without a Boost this rate must be left as it was.
    const float speedRateWas = speedParticles->emissionRateOverDistance;
    game.mainPlayer = player.RefTo<Stickman>();
    game.powerupsPopup = "popups/powerups";
    // Bans the first powerup, so the offer must consist of the second and the third.
    game.prohibitedPowerups = {settings->powerups[0]};
    std::vector<const PowerupSO*> offered;
    auto& l = RaceChannels::Get();
    const auto isRewardedLoadedServed = l.isRewardedLoaded.Provide([] { return true; });
    const auto choosePowerupsServed = l.choosePowerups.Provide(
        [&](const std::string& popup,
            const std::vector<const PowerupSO*>& offer) -> engine::Task<PowerupChoice> {
            EXPECT_EQ(popup, "popups/powerups");
            offered = offer;
            // Keeps the popup open for a frame, so the game has to wait for the answer before it
            // starts the race.
            co_await engine::NextFrame();
            PowerupChoice choice;
            for (int i : c.chosen) choice.activePowerups.push_back(offer[static_cast<size_t>(i)]);
            // An arbitrary number that must arrive unchanged in the usage event.
            choice.availablePowerups = 5;
            co_return choice;
        });
    Go();
    engine().StepFrames(3);
    ASSERT_TRUE(Game::isRunning());

    // Nothing owned without a save: the offer is the first unprohibited ones in settings order.
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], settings->powerups[1].Get());
    EXPECT_EQ(offered[1], settings->powerups[2].Get());
    // The HUD is hidden for the popup and shown again after it, once each.
    EXPECT_THAT(links.hudVisible, ElementsAre(false, true));

    std::vector<std::string> want;
    // The usage event is sent outside challenges and comes first. The cheat events follow in both
    // kinds of race, with one more for each powerup chosen.
    if (!c.challenge) want.push_back("booster_usage");
    want.push_back("cheat_offer");
    if (!c.chosen.empty()) want.push_back("cheat_accepted");
    for (int i : c.chosen) want.push_back("cheat_" + offered[static_cast<size_t>(i)]->powerupId);
    EXPECT_EQ(links.events, want);
    if (!c.challenge) {
        const auto& usage = links.eventParameters[0];
        ASSERT_EQ(usage.size(), 2u);
        EXPECT_EQ(usage[0].name, "boosters_used");
        EXPECT_EQ(std::get<int>(usage[0].value), static_cast<int>(c.chosen.size()));
        EXPECT_EQ(usage[1].name, "boosters_available");
        EXPECT_EQ(std::get<int>(usage[1].value), 5);
    }
    // In a challenge there is no usage event before it, so the offer event moves from index 1 to
    // index 0.
    const auto& offerEvent = links.eventParameters[c.challenge ? 0 : 1];
    // Says whether something was accepted, not how much: two powerups taken still give "1".
    EXPECT_EQ(std::get<std::string>(offerEvent.at(0).value), c.chosen.empty() ? "0" : "1");
    EXPECT_EQ(game.activePowerups.size(), c.chosen.size());

    StickSkills expected;
    // The runner's own speed is copied so that the derived values below start from the same base.
    expected.speed = player.skills.speed;
    float recoverRate = 0;  // off from the start sequence until a Recover is taken
    float speedRate = speedRateWas;
    for (int i : c.chosen) {
        const PowerupSO& p = *offered[static_cast<size_t>(i)];
        if (p.powerupType == PowerupType::Boost) {
            expected.speedMultiplier = p.parameter;
            // The rate grows with the strength of the boost: a parameter of 1.25 gives 0.25 * 6 +
            // 0.5 = 2.
            speedRate = (p.parameter - 1) * 6 + 0.5f;
        }
        if (p.powerupType == PowerupType::Recover) {
            expected.recoverMultiplier = p.parameter;
            recoverRate = 30;
        }
    }
    EXPECT_FLOAT_EQ(recoverParticles->emissionRateOverTime, recoverRate);
    EXPECT_FLOAT_EQ(speedParticles->emissionRateOverDistance, speedRate);
    // Has to follow the multipliers, because force, compared below, is a calculated value.
    expected.Calculate();
    EXPECT_FLOAT_EQ(player.skills.speedMultiplier, expected.speedMultiplier);
    EXPECT_FLOAT_EQ(player.skills.recoverMultiplier, expected.recoverMultiplier);
    EXPECT_FLOAT_EQ(player.skills.force, expected.force);
}

INSTANTIATE_TEST_SUITE_P(, GamePowerupOffer,
                         ::testing::Values(OfferCase{"BothTaken", false, {0, 1}},
                                           OfferCase{"NoneTaken", false, {}},
                                           OfferCase{"ChallengeOne", true, {1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The runner kind that has an ice block (the competitors' ghosts), as the race sees it.
class IceableRunner : public PlayerEntity {
public:
    // Records the call and leaves out any visible ice.
    void EnableIceBlock() override { iced = true; }
    bool iced = false;
};

TEST_F(RaceFixture, GameFreezeIcesEveryCompetitor) {
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    ASSERT_NE(settings, nullptr);
    Game& game = MakeGame(1);
    // Bans the other kinds, so Freeze is the sole powerup that can be offered.
    for (const auto& p : settings->powerups)
        if (p->powerupType != PowerupType::Freeze) game.prohibitedPowerups.push_back(p);
    engine::GameObject& ghost = Root("Ghost");
    IceableRunner* ghostRunner = ghost.AddComponent<IceableRunner>();
    auto& l = RaceChannels::Get();
    const auto isRewardedLoadedServed = l.isRewardedLoaded.Provide([] { return true; });
    const auto choosePowerupsServed = l.choosePowerups.Provide(
        [](const std::string&, const std::vector<const PowerupSO*>& offer) -> engine::Task<PowerupChoice> {
            EXPECT_EQ(offer.size(), 1u);
            // Takes the whole offer, which makes sure that Freeze is active.
            co_return PowerupChoice{offer, 1};
        });
    // The empty reference comes before the ghost, so freezing must step over it and go on to the
    // next competitor.
    game.SetCompetitors({engine::Ref<PlayerEntity>(), ghostRunner->RefTo<PlayerEntity>()});
    Go();
    engine().StepFrames(1);
    EXPECT_TRUE(ghostRunner->iced);
    EXPECT_THAT(links.events, ::testing::Contains("cheat_" + settings->powerups[0]->powerupId));
}

TEST_F(RaceFixture, GameNoOfferWithoutARewardedVideo) {
    Game& game = MakeGame(1);
    bool asked = false;
    auto& l = RaceChannels::Get();
    const auto isRewardedLoadedServed = l.isRewardedLoaded.Provide([] { return false; });
    const auto choosePowerupsServed = l.choosePowerups.Provide(
        [&](const std::string&, const std::vector<const PowerupSO*>&) -> engine::Task<PowerupChoice> {
            asked = true;
            co_return PowerupChoice{};
        });
    // Asks for two powerups, so a count of zero cannot be the reason that no offer appears.
    game.powerupCount = 2;
    Go();
    engine().StepFrames(1);
    EXPECT_TRUE(Game::isRunning());
    EXPECT_FALSE(asked);
    // Without an offer there are no events either, not even one that reports zero boosters used.
    EXPECT_TRUE(links.events.empty());
}

// --- diamonds, stars, the finish ---------------------------------------------------------------

TEST_F(RaceFixture, GameCountsDiamondsAndHits) {
    Game& game = MakeGame(2);
    Go();
    engine().StepFrames(1);
    game.CollectDiamond();
    game.CollectDiamond();
    game.OnPlayerHit();
    // The first pair comes from the start of the race, before a diamond is taken. The hit in
    // between must not add to the diamonds.
    EXPECT_THAT(links.diamonds, ElementsAre(std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 0}));
    EXPECT_EQ(game.GetDiamondsCollected(), 2);
    EXPECT_EQ(game.GetHitCount(), 1);
    EXPECT_EQ(game.GetTotalLaps(), 2);
}

class GameStars : public RaceFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(GameStars, CollectedStarsAreTheLevelsRecordOutsideChallenges) {
    const bool challenge = GetParam();
    auto& managerObject = engine::GameObject::CreateIn("Save");
    // The manager has to come first, because the save used below is reached through its
    // Instance().
    managerObject.AddComponent<VelmorLib::Saving::SaveGameManager>();
    engine().KeepAcrossScenes(managerObject);
    auto* save = VelmorLib::Saving::SaveGameManager::Instance()->GetSaveGame<KorvexSave>();
    ASSERT_NE(save, nullptr);
    LevelHandOver::Challenge() = challenge;
    LevelHandOver::WorldIndex() = 0;
    LevelHandOver::LevelIndex() = 1;
    // The level is registered before its data is changed. World 0 and level 1 match the values
    // handed over above, so the game finds this record.
    save->RegisterLevelData(0, 1);
    // The second star is already recorded. Outside challenges it counts as collected from the
    // start; in a challenge it is there to be taken again.
    save->GetLevelData(0, 1).ranking = {false, true, false};

    Game& game = MakeGame(1);
    std::vector<engine::GameObject*> stars{&Root("Star 0"), &Root("Star 1"), &Root("Star 2")};
    for (auto* star : stars) game.stars.push_back(star->RefTo());
    Go();
    engine().StepFrames(1);

    // A star taken in an earlier run is gone, outside challenges.
    EXPECT_EQ(game.stars[1].Get() == nullptr, !challenge);
    EXPECT_EQ(game.GetCollectedStars(), (std::array<bool, 3>{false, !challenge, false}));

    // The star is passed as an object, and the game has to match it with its place in the stars
    // list to mark the right entry.
    game.CollectStar(*stars[2]);
    EXPECT_EQ(game.GetCollectedStars(), (std::array<bool, 3>{false, !challenge, true}));
    // Already in the save while the race goes on, and never in a challenge.
    EXPECT_EQ(save->GetLevelData(0, 1).ranking, (std::array<bool, 3>{false, true, !challenge}));
}

INSTANTIATE_TEST_SUITE_P(, GameStars, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Challenge" : "Normal"; });

TEST_F(RaceFixture, GameLevelFinishedOnceHandsTheTimeOn) {
    Game& game = MakeGame(1);
    Stickman& player = MakeRunner("Player", 0, true, 0);
    game.mainPlayer = player.RefTo<Stickman>();
    std::vector<float> handedOn;
    const auto levelControllerLevelFinishedServed =
        RaceChannels::Get().levelControllerLevelFinished.Provide([&](float time) -> engine::Routine {
            handedOn.push_back(time);
            co_return;
        });
    int finished = 0;
    const auto counting = game.OnFinish.Subscribe([&] { ++finished; });
    Go();
    // Lets the clock run, so that the finish time differs from 0, the value an unset time could
    // have.
    engine().StepFrames(30);
    const float at = Game::gameTime();
    ASSERT_GT(at, 0);
    game.LevelFinished();
    engine().StepFrames(5);
    // A second call, five frames later, would carry a later time. The checks below show that it is
    // ignored: one finish event, one time handed on, and that time is the first.
    game.LevelFinished();

    EXPECT_TRUE(game.IsLevelFinished());
    EXPECT_EQ(finished, 1);
    // An exact comparison: the time is taken at the moment of the call, so waiting a frame before
    // reading the clock would already fail.
    EXPECT_THAT(handedOn, ElementsAre(at));
    EXPECT_FLOAT_EQ(game.GetFinishTime(), at);
    EXPECT_TRUE(player.hasFinished);
    EXPECT_FLOAT_EQ(player.finishTime, at);
    EXPECT_TRUE(Game::isRunning()) << "the clock runs on";
    EXPECT_GT(Game::gameTime(), at);
}

TEST_F(RaceFixture, GameEndgameDialogPlaysOnlyWhenSet) {
    Game& game = MakeGame(1);
    std::vector<std::string> played;
    const auto playDialogServed =
        RaceChannels::Get().playDialog.Provide([&](const std::string& address) -> engine::Routine {
            played.push_back(address);
            co_return;
        });
    Go();
    engine().StepFrames(1);
    // The dialog address is still empty here and is set right after. The routine must look at it
    // as soon as it is started; reading it in a later frame would play the outro twice.
    game.StartRoutine(game.EndgameDialog());
    game.endDialog = "dialogs/outro";
    game.StartRoutine(game.EndgameDialog());
    engine().StepFrames(1);
    EXPECT_THAT(played, ElementsAre("dialogs/outro"));
}

}  // namespace
}  // namespace korvex::test
