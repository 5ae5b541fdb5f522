/*
 * Checks how the bot race cameras pick a runner to follow, and how the cameras and the spectator
 * behave during a race. The choice is tested alone first, with a scripted draw in place of chance,
 * so each rejection and the number of draws can be counted. The race tests then build a scene,
 * wire the components before the start, and step frames. Finishing a runner triggers callbacks at
 * once, while camera cuts and priorities show up on later frames, which is why the tests step
 * between an event and its checks.
 */
#include "competitors/BotCameras.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/ObjectTemplate.h"
#include "game/competitors/BotFixture.h"
#include "ui/results/ResultCard.h"

namespace korvex::test {
namespace {

// --- choosing whom to follow ---------------------------------------------------------------------

TEST(BotCameraWeights, FavourTheLeadersAndAreNeverNegative) {
    struct Case {
        int rank;
        float weight;
    };
    // The expected values follow (8 - rank) to the power 1.5: rank 0 gives 22.627 and rank 7 gives
    // 1. From rank 8 on, and for the rank -1, the weight is 0.
    for (Case c : {Case{0, 22.627f}, Case{1, 18.520f}, Case{2, 14.697f}, Case{7, 1}, Case{8, 0}, Case{12, 0},
                   Case{-1, 0}}) {
        SCOPED_TRACE(c.rank);
        EXPECT_NEAR(BotCameraFollower::RankWeight(c.rank), c.weight, 1e-3f);
    }
}

/// Runners to choose among, with a draw that answers from a script and counts its calls.
class BotCameraChoice : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture holds the objects in objects_ because runners has only plain pointers into
        // them.
        for (int i = 0; i < 5; ++i) {
            objects_.push_back(engine::GameObject::Create("Runner " + std::to_string(i)));
            runners.push_back(objects_.back()->AddComponent<PlayerEntity>());
        }
    }
    // Answers with the picks in order and repeats the last one when they run out, so picks must
    // not be empty. The position is the fixture's draws counter, which nothing resets: a second
    // script used in the same test would go on from where the first stopped. Only the weights of
    // the latest draw are kept.
    Game::WeightedDraw Script(std::vector<size_t> picks) {
        return [this, picks](std::span<const float> w) -> std::optional<size_t> {
            weightsSeen.assign(w.begin(), w.end());
            return picks[std::min(draws++, picks.size() - 1)];
        };
    }
    std::vector<PlayerEntity*> runners;
    std::vector<float> weightsSeen;
    size_t draws = 0;

private:
    std::vector<std::shared_ptr<engine::GameObject>> objects_;
};

// With ranks 0 to 2 and rank 0 followed, no candidate is far enough away. Index 2 is drawn second
// and fifth and turned down both times, yet accepted as the seventh draw, so six rejections are
// the limit that keeps the search from going on for ever. The eighth pick is never used.
TEST_F(BotCameraChoice, ThreeCloseRanksTakeTheSeventhDrawUnchanged) {
    std::vector<PlayerEntity*> three{runners[0], runners[1], runners[2]};
    const std::vector<int> ranks{0, 1, 2};
    auto next = BotCameraFollower::ChooseNext(three, ranks, runners[0], 0, &runners[0]->transform(),
                                              Script({1, 2, 0, 1, 2, 1, 2, 0}));
    EXPECT_EQ(draws, 7u);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, 2u);
    ASSERT_EQ(weightsSeen.size(), 3u);
    EXPECT_NEAR(weightsSeen[0], 22.6f, 0.05f);
    EXPECT_NEAR(weightsSeen[1], 18.5f, 0.05f);
    EXPECT_NEAR(weightsSeen[2], 14.7f, 0.05f);
}

TEST_F(BotCameraChoice, AcceptsTheFirstDrawFarEnoughFromTheFollowedRank) {
    const std::vector<int> ranks{0, 1, 2, 3, 4};
    // Rank 1 is too close; rank 4 is the active camera's own target; rank 3 is taken.
    auto next = BotCameraFollower::ChooseNext(runners, ranks, runners[0], 0, &runners[4]->transform(),
                                              Script({1, 4, 3, 2}));
    ASSERT_TRUE(next);
    // Rank 3 is three places from the followed rank 0 and passes, where the test above rejects a
    // distance of two. The last pick, 2, stays unused.
    EXPECT_EQ(*next, 3u);
    EXPECT_EQ(draws, 3u);
}

TEST_F(BotCameraChoice, OneOrNoCandidate) {
    std::vector<PlayerEntity*> one{runners[2]};
    const std::vector<int> rank{0};
    // A single candidate is returned without a draw, unless it is the runner already followed, in
    // which case there is nobody to cut to.
    EXPECT_EQ(BotCameraFollower::ChooseNext(one, rank, runners[1], 1, nullptr, Script({0})), 0u);
    EXPECT_FALSE(BotCameraFollower::ChooseNext(one, rank, runners[2], 0, nullptr, Script({0})));
    EXPECT_FALSE(BotCameraFollower::ChooseNext({}, {}, runners[2], 0, nullptr, Script({0})));
    EXPECT_EQ(draws, 0u);
    // Nobody with a weight: no cut.
    std::vector<PlayerEntity*> two{runners[0], runners[1]};
    // Ranks 8 and 9 both weigh 0. The real draw is used here because a script would name an index
    // whatever the weights were.
    const std::vector<int> lastRanks{8, 9};
    EXPECT_FALSE(BotCameraFollower::ChooseNext(two, lastRanks, nullptr, -1, nullptr, Game::SettingsDraw()));
}

// --- the cameras in a race -----------------------------------------------------------------------

class BotShow : public BotFixture {
protected:
    PlayerEntity& MakeCompetitor(Game& game, std::string name, float x) {
        auto* runner = Root(std::move(name), {x, 1}).AddComponent<PlayerEntity>();
        // The name was moved into the object above, so it has to be read back from there.
        runner->playerName = runner->gameObject().name();
        // The order of these calls is the order of the competitors, and the first one is whom the
        // cameras follow at the start.
        game.competitors.push_back(runner->RefTo<PlayerEntity>());
        return *runner;
    }
    engine::VirtualCamera& MakeCamera(std::string name) {
        return *Root(std::move(name)).AddComponent<engine::VirtualCamera>();
    }
};

TEST_F(BotShow, CamerasFollowTheFirstCompetitorAndCutWhenTheFollowedOneFinishes) {
    Game& game = MakeBotRace();
    PlayerEntity& first = MakeCompetitor(game, "First", 0);
    PlayerEntity& second = MakeCompetitor(game, "Second", 0);
    PlayerEntity& third = MakeCompetitor(game, "Third", 0);
    engine::VirtualCamera& cam1 = MakeCamera("Cam 1");
    engine::VirtualCamera& cam2 = MakeCamera("Cam 2");
    auto* follower = Root("Cameras").AddComponent<BotCameraFollower>();
    follower->cam1 = cam1.RefTo<engine::VirtualCamera>();
    follower->cam2 = cam2.RefTo<engine::VirtualCamera>();
    // Far longer than the few frames stepped below, so a cut in this test can only come from a
    // finish.
    follower->changeDelay = 100;
    StartRace();

    EXPECT_EQ(follower->currentFollow.Get(), &first);
    // The flag tells which camera is active: true for cam2, false for cam1. Each cut goes to the
    // other one, so the picture changes camera as well as runner.
    EXPECT_TRUE(follower->back);
    EXPECT_EQ(cam2.follow.Get(), &first.transform());
    engine().StepFrames(1);
    EXPECT_EQ(cam2.priority, 100);
    EXPECT_EQ(cam1.priority, 0);

    // Finishing hands the camera on at the next frame, long before the delay is up.
    first.NextLap();
    // The finish only makes the timer run out; the cut itself waits for the next update.
    EXPECT_FLOAT_EQ(follower->changeRankTimer, -1);
    engine().StepFrames(1);
    PlayerEntity* next = follower->currentFollow.Get();
    // The choice is a weighted draw, so either remaining runner is right.
    ASSERT_TRUE(next == &second || next == &third);
    EXPECT_FALSE(follower->back);
    EXPECT_EQ(cam1.follow.Get(), &next->transform());
    // The cut starts a full delay again. The priorities follow one frame later, hence the extra
    // step below.
    EXPECT_FLOAT_EQ(follower->changeRankTimer, 100);
    engine().StepFrames(1);
    EXPECT_EQ(cam1.priority, 100);
    EXPECT_EQ(cam2.priority, 0);

    // A runner the active camera does not follow finishing is no reason to cut.
    (next == &second ? third : second).NextLap();
    EXPECT_GT(follower->changeRankTimer, 99);
    engine().StepFrames(1);
    EXPECT_EQ(follower->currentFollow.Get(), next);
}

TEST_F(BotShow, CamerasAndSpectatorTakeTheirCallbacksBackWhenDestroyed) {
    Game& game = MakeBotRace();
    PlayerEntity& runner = MakeCompetitor(game, "Runner", 0);
    MakeCompetitor(game, "Other", 0);
    auto* follower = Root("Cameras").AddComponent<BotCameraFollower>();
    follower->cam1 = MakeCamera("Cam 1").RefTo<engine::VirtualCamera>();
    follower->cam2 = MakeCamera("Cam 2").RefTo<engine::VirtualCamera>();
    Root("Spectator").AddComponent<BotSpectator>();
    StartRace();
    // Taken after the start, when both components have subscribed. Each holds one callback on the
    // runner and one on the game start, which gives the 2 here and the 2 subtracted below.
    const size_t before = game.onGameStart.Count();
    ASSERT_EQ(runner.OnPlayerFinished.Count(), 2u);

    engine::Destroy(&follower->gameObject());
    engine::Destroy(engine::Engine::Current().activeScene().Find("Spectator"));
    engine().StepFrames(1);
    EXPECT_EQ(runner.OnPlayerFinished.Count(), 0u);
    EXPECT_EQ(game.onGameStart.Count(), before - 2);
    // Finishing the runner now would call into destroyed components if a callback had been left
    // behind.
    runner.NextLap();
    engine().StepFrames(1);
}

TEST_F(BotShow, AnEmptyFieldLeavesTheCamerasAlone) {
    MakeBotRace();
    engine::VirtualCamera& cam1 = MakeCamera("Cam 1");
    // Neither 0 nor 100, the values a cut writes, so a change would be noticed.
    cam1.priority = 7;
    auto* follower = Root("Cameras").AddComponent<BotCameraFollower>();
    follower->cam1 = cam1.RefTo<engine::VirtualCamera>();
    // With no delay a cut is due at once, and only the lack of competitors holds it back.
    follower->changeDelay = 0;
    StartRace();
    engine().StepFrames(5);
    EXPECT_EQ(cam1.priority, 7);
    EXPECT_FALSE(follower->currentFollow);
}

// --- the finish list -----------------------------------------------------------------------------

TEST_F(BotShow, SpectatorClearsThePlayerAndTheControlsAway) {
    Game& game = MakeBotRace();
    Stickman& player = MakeRunner("Player", 0, true, 0);
    game.mainPlayer = player.RefTo<Stickman>();
    engine::GameObject& hud = Root("HUD");
    engine::GameObject& buttons = Child(hud, "Buttons");
    engine::GameObject& analog = Child(hud, "Analog");
    engine::GameObject& header = Child(hud, "Header");
    // Nothing is assigned to the spectator, so it has to find the HUD and its children by itself.
    auto* spectator = Root("Spectator").AddComponent<BotSpectator>();
    StartRace();
    EXPECT_FALSE(player.gameObject().activeSelf());
    EXPECT_EQ(game.powerupCount, 0);
    EXPECT_FALSE(buttons.activeSelf());
    EXPECT_FALSE(analog.activeSelf());
    EXPECT_EQ(spectator->header.Get(), &header);
    header.SetActive(true);
    engine().StepFrames(1);
    EXPECT_FALSE(header.activeSelf()) << "hidden every frame";
}

// The shipped finish card, filled by the spectator: rank from 0 in finishing order, the name
// (escaped for rich text), the time.
TEST_F(BotShow, SpectatorFillsAShippedCardPerFinisherInFinishingOrder) {
    Game& game = MakeBotRace();
    // Slow joins first but finishes second, so cards in joining order would fail the checks below.
    PlayerEntity& slow = MakeCompetitor(game, "Slow", 0);
    PlayerEntity& fast = MakeCompetitor(game, "<b>Fast", 0);
    engine::GameObject& list = Root("Finish List");
    auto* spectator = Root("Spectator").AddComponent<BotSpectator>();
    spectator->finishListParent = list.TransformRef();
    spectator->finishListTemplate = engine::ObjectTemplateRef("templates/ui/FinishCard");
    StartRace();

    engine().StepFrames(30);
    fast.NextLap();
    // Half a second or so of frames between the finishes keeps the two times apart for the last
    // check.
    engine().StepFrames(30);
    slow.NextLap();
    EXPECT_EQ(spectator->playersFinished, 2);
    ASSERT_EQ(list.childCount(), 2u);
    struct Row {
        std::string rank, name, time;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < 2; ++i) {
        const auto* card = list.child(i)->GetComponent<CompetitorPostGameFrame>();
        ASSERT_NE(card, nullptr);
        // The stored rank counts from 0 while the text shown counts from 1.
        EXPECT_EQ(card->rank, static_cast<int>(i));
        ASSERT_TRUE(card->rankText && card->nameText && card->timeText);
        rows.push_back({card->rankText->text, card->nameText->text, card->timeText->text});
    }
    EXPECT_EQ(rows[0].rank, "1<size=40>st");
    EXPECT_EQ(rows[1].rank, "2<size=40>nd");
    // Only the opening bracket is replaced; without its "<" the rest cannot start a tag.
    EXPECT_EQ(rows[0].name, "<lt>b>Fast");
    EXPECT_EQ(rows[1].name, "Slow");
    EXPECT_EQ(rows[0].time, CompetitorPostGameFrame::CardTime(fast.finishTime));
    EXPECT_EQ(rows[1].time, CompetitorPostGameFrame::CardTime(slow.finishTime));
    EXPECT_NE(rows[0].time, rows[1].time);
}

}  // namespace
}  // namespace korvex::test
