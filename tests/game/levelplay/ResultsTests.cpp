// The rules of the results and the board: rank texts, the trophy count-up, the multiplier,
// board rank changes, local days; and the shipped results popup counting into a save.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/Channel.h"
#include "game/support/ShippedContentFixture.h"
#include "levelplay/GameOverNovo.h"
#include "levelplay/LeaderboardEntryUI.h"
#include "levelplay/LeaderboardManager.h"
#include "online/HouseAds.h"
#include "online/MobileAdManager.h"
#include "online/MultiplyPrizePopup.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/GameSettings.h"
#include "race/LevelHandOver.h"
#include "ui/popup/PopupManager.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::DateTime;

// The rank is a zero-based index: 0 prints as 1st. The first three indexes take their own suffix
// and every later one takes the last, so index 20 gives "21th" and not "21st". A negative index,
// whatever its size, means unranked.
TEST(BoardRowText, RankSuffixFollowsTheIndexAndUnrankedRowsShowNoTime) {
    const std::array<std::string, 4> suffixes{"st", "nd", "rd", "th"};
    const std::vector<std::pair<int32_t, std::string>> ranks = {
        {-1, "Unranked"}, {-7, "Unranked"}, {0, "1st"},   {1, "2nd"},
        {2, "3rd"},       {3, "4th"},       {10, "11th"}, {20, "21th"},
    };
    for (const auto& [rank, text] : ranks)
        EXPECT_EQ(LeaderboardEntryUI::RankText(rank, suffixes), text) << rank;
    // A negative rank hides the time even when one is passed in. 83.456 s is 1 minute, 23 seconds
    // and 45 hundredths: the remaining 0.6 of a hundredth is cut off, not rounded up to 46.
    EXPECT_EQ(LeaderboardEntryUI::TimeText(-1, 83.456f), "-");
    EXPECT_EQ(LeaderboardEntryUI::TimeText(0, 83.456f), "01:23:45");
}

// The duration is the trophies won divided by 60, capped at the bound, and 0 when nothing was won.
// 600 trophies would take 10 s but stop at the bound of 2, while 30 take half a second unless the
// bound is a shorter 0.25. A loss gives 0, never a negative time.
TEST(TrophyCountUp, LastsASecondPerSixtyTrophiesUpToTheBound) {
    struct Case {
        int32_t won;
        float bound;
        float seconds;
    };
    const std::vector<Case> cases = {{120, 2, 2},       {30, 2, 0.5f},      {60, 2, 1}, {600, 2, 2},
                                     {1, 2, 1 / 60.0f}, {30, 0.25f, 0.25f}, {0, 2, 0},  {-3, 2, 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TrophyCountUp::Duration(c.won, c.bound), c.seconds) << c.won << " within " << c.bound;
}

// The arguments are start, end, elapsed time and duration. The whole interpolated value is
// truncated, not just the part added to the start: from 60 to 0 at 0.26 it is 60 - 15.6 = 44.4,
// shown as 44. Time past the duration stays at the end value.
TEST(TrophyCountUp, ValuesOnTheWayAreTruncatedAndEndExactly) {
    EXPECT_EQ(TrophyCountUp::At(0, 60, 0, 1), 0);
    EXPECT_EQ(TrophyCountUp::At(0, 60, 0.5f, 1), 30);
    EXPECT_EQ(TrophyCountUp::At(60, 0, 0.26f, 1), 44) << "towards 0 from above truncates up";
    EXPECT_EQ(TrophyCountUp::At(100, 103, 0.9f, 1), 102);
    EXPECT_EQ(TrophyCountUp::At(100, 160, 1, 1), 160);
    EXPECT_EQ(TrophyCountUp::At(100, 160, 5, 1), 160);
    // With a duration of 0 the end value must come back at elapsed 0 already, without dividing by
    // the duration.
    EXPECT_EQ(TrophyCountUp::At(100, 160, 0, 0), 160) << "no count-up at all";
}

// The last two arguments are the player's old and new position. The result is a direction, not a
// distance: the player climbs three places and still gets 1. The rows now at 5, 6 and 7 stood at
// 4, 5 and 6 before, so each gets -1, while 3 and 8 lie outside the range that moved.
TEST(BoardRankChange, AnImprovedPlayerGoesUpAndThoseItPassedGoDown) {
    // The player went from position 7 to 4.
    const std::vector<std::tuple<int32_t, bool, int32_t>> rows = {
        {3, false, 0}, {4, true, 1}, {5, false, -1}, {6, false, -1}, {7, false, -1}, {8, false, 0},
    };
    for (const auto& [position, player, change] : rows)
        EXPECT_EQ(BoardRankChange(position, player, 7, 4), change) << position;
    for (int32_t position : {2, 3, 4, 5})
        EXPECT_EQ(BoardRankChange(position, position == 3, 3, 3), 0) << "no improvement moves nobody";
    EXPECT_EQ(BoardRankChange(4, true, 3, 5), 0) << "a slower run is not a rise";
}

class ResultsRulesTest : public ShippedContentFixture {
protected:
    void SetUp() override {
        ShippedContentFixture::SetUp();
        // The multiplier tables checked below come from the shipped settings, so these have to be
        // loaded before a test body runs.
        ASSERT_TRUE(LoadGameSettings());
    }
};

// Ranks outside a table are clamped to its ends: with [3, 2, 2, 2], rank -1 reads the first entry,
// 3, and rank 9 the last, 2. A challenge ignores the world, so world 1 at rank 3 gives 2 there but
// 0 outside a challenge. A world that is not listed, such as 99, gives a neutral 1.
TEST_F(ResultsRulesTest, TheMultiplierComesFromTheChallengeTableOrTheLevelsWorld) {
    struct Case {
        bool challenge;
        int world;
        int32_t rank;
        int32_t multiplier;
    };
    // Shipped: the challenge [3, 2, 2, 2], worlds 1 and 2 [2, 2, 2, 0] (world 3, with its own
    // [3, 2, 2, 0], is listed once its courses exist).
    const std::vector<Case> cases = {
        {true, 0, 0, 3},  {true, 0, 1, 2},  {true, 1, 3, 2},   {true, 0, 9, 2},
        {true, 0, -1, 3}, {false, 0, 0, 2}, {false, 0, 3, 0},  {false, 0, 7, 0},
        {false, 1, 0, 2}, {false, 1, 3, 0}, {false, 99, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrophyMultiplier(c.challenge, c.world, c.rank), c.multiplier)
            << (c.challenge ? "challenge" : "world ") << c.world << " rank " << c.rank;
    // The challenge flag decides before the trophies do, so even a loss in a challenge gets the
    // challenge event. Outside a challenge, 0 trophies count as a failure; the win event needs at
    // least 1.
    EXPECT_STREQ(TrophyMultiplyEvent(true, -5), "endgame_challenge_rv");
    EXPECT_STREQ(TrophyMultiplyEvent(false, 0), "multiply_endgameFail_rv");
    EXPECT_STREQ(TrophyMultiplyEvent(false, -5), "multiply_endgameFail_rv");
    EXPECT_STREQ(TrophyMultiplyEvent(false, 1), "multiply_endgame_rv");
}

TEST_F(ResultsRulesTest, AnUnknownHatShowsTheDefaultHead) {
    EXPECT_EQ(HatIcon("llama_head"), "images/skins/icons/llama_head.png");
    EXPECT_EQ(HatIcon("no_such_hat"), "images/skins/icons/stickman_head.png");
    EXPECT_EQ(HatIcon(""), "images/skins/icons/stickman_head.png");
}

/// The shipped results popup on a live save holding `balance` trophies.
class ResultsPopupTest : public ResultsRulesTest {
protected:
    // The order matters: the save and its 40 trophies have to be in place before the popup opens,
    // because the tests expect its counter to show that balance from the start.
    void SetUp() override {
        ResultsRulesTest::SetUp();
        auto* saves = Spawn("Saves").AddComponent<VelmorLib::Saving::SaveGameManager>();
        ASSERT_TRUE(saves->ResetSave<KorvexSave>());
        saves->saveGame->currency = 40;
        auto made =
            engine::Instantiate(engine::ObjectTemplateRef("templates/popups/GameOverNormal"), nullptr);
        ASSERT_TRUE(made) << made.error();
        popup = made.value()->GetComponent<GameOverNovo>();
        ASSERT_NE(popup, nullptr);
        popup->OpenPopup();
        Frame();
    }
    void Frame() { engine().StepFrames(1); }
    // Reads the save itself rather than the popup's counter, so tests can tell the stored prize
    // from the number still being animated.
    int32_t Balance() const { return VelmorLib::Saving::SaveGameManager::Instance()->saveGame->currency; }

    // Five finishers with ranks 0 to 4 and times 40 to 44 s, one more than the popup has cards
    // for. The player is at rank 1, which is also the rank that picks the multiplier in the video
    // test.
    static std::vector<CompetitorRunData> Podium(int32_t playerTrophies) {
        std::vector<CompetitorRunData> rows(5);
        for (int32_t i = 0; i < 5; ++i) {
            rows[i].rank = i;
            rows[i].playerName = "R" + std::to_string(i);
            rows[i].time = 40.0f + static_cast<float>(i);
        }
        rows[1].isPlayer = true;
        rows[1].trophies = playerTrophies;
        return rows;
    }
    bool ButtonsShown() const { return popup->buttonGroup->activeSelf(); }

    // Borrowed from the object SetUp instantiates; the fixture never deletes it.
    GameOverNovo* popup = nullptr;
};

TEST_F(ResultsPopupTest, WonTrophiesCountUpIntoTheBalanceOverTheirDuration) {
    ASSERT_EQ(popup->coinsText->text, "Troféus: 40");
    // The checks that follow run before any Frame, so the routine has to fill the podium and pay
    // the prize into the save in its first stretch, inside StartRoutine. Only the display is
    // spread over later frames.
    engine::RoutineHandle counting = popup->StartRoutine(popup->SetCompetitorsRank(Podium(30), true));
    EXPECT_EQ(popup->currentPodium.size(), 4u) << "a fifth row is not shown";
    ASSERT_TRUE(popup->playerFrame);
    EXPECT_EQ(Balance(), 70) << "the whole prize is in the save from the start";
    int frames = 0;
    int lastShown = 40;
    // The limit of 600 frames turns a routine that never ends into a failed check instead of a
    // hang.
    while (counting.IsRunning() && frames < 600) {
        EXPECT_FALSE(ButtonsShown());
        const std::string text = popup->coinsText->text;
        // Takes the number after the colon; stoi skips the blank before it.
        const int shown = std::stoi(text.substr(text.find(':') + 1));
        EXPECT_GE(shown, lastShown) << "the counter only climbs";
        lastShown = shown;
        Frame();
        ++frames;
    }
    // 30 trophies take half a second: 30 frames of 1/60 s, give or take the frame it ends in.
    EXPECT_NEAR(frames, 30, 2);
    EXPECT_TRUE(ButtonsShown());
    EXPECT_EQ(popup->coinsText->text, "Troféus: 70");
    // The card runs the other way from the balance: its trophies drain to 0 as the counter climbs
    // to 70.
    EXPECT_EQ(popup->playerFrame->trophiesWon, 0);
    popup->AddEntry(Podium(0)[4]);
    EXPECT_EQ(popup->currentPodium.size(), 4u) << "late finishers past four cards are not shown";
}

// With a video to show, the trophies are offered multiplied first: watched to the end, the card
// and the count-up carry the multiplied prize; the multiplier is the level's world's.
TEST_F(ResultsPopupTest, AWatchedVideoMultipliesTheTrophiesBeforeTheyAreCounted) {
    VelmorLib::Popup::PopupManager::Get();
    auto* adapter = Spawn("Ads Adapter").AddComponent<VelmorLib::Ads::AdsMiddleware>();
    adapter->rewardedSeconds = 1;
    Spawn("Ads").AddComponent<VelmorLib::Ads::MobileAdManager>();
    Frame();
    // The world index is shared state outside the popup, so it is set to the same world the
    // expected multiplier is computed for.
    LevelHandOver::WorldIndex() = 0;
    const int32_t multiplier = TrophyMultiplier(false, 0, 1);
    // A multiplier of 1 would make the multiplied prize look like the plain one, and the balance
    // check below would prove nothing.
    ASSERT_GT(multiplier, 1);
    engine::RoutineHandle counting = popup->StartRoutine(popup->SetCompetitorsRank(Podium(30), true));
    MultiplyPrizePopup* offer = nullptr;
    // The offer may take some frames to appear, so the search is repeated for up to 120 of them
    // and stops at the first hit.
    for (int i = 0; i < 120 && !(offer = engine::FindObjectOfType<MultiplyPrizePopup>()); ++i) Frame();
    ASSERT_NE(offer, nullptr) << "the offer comes before the count-up";
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Balance(), 40) << "nothing counted while the offer is open";
    offer->AcceptButtonClick();
    // Three seconds cover the one-second video. The full prize is due in the save by then, 40 + 30
    // * 2 = 100 with the shipped table, even if the counter is still running; the longer loop
    // below waits for that.
    for (int i = 0; i < 3 * 60 && counting.IsRunning(); ++i) Frame();
    EXPECT_EQ(Balance(), 40 + 30 * multiplier);
    for (int i = 0; i < 10 * 60 && counting.IsRunning(); ++i) Frame();
    EXPECT_FALSE(counting.IsRunning());
    EXPECT_EQ(popup->coinsText->text, "Troféus: " + std::to_string(40 + 30 * multiplier));
}

TEST_F(ResultsPopupTest, LostTrophiesLeaveAtOnceAndTheCardCountsBackToZero) {
    engine::RoutineHandle counting = popup->StartRoutine(popup->SetCompetitorsRank(Podium(-3), true));
    EXPECT_EQ(Balance(), 37);
    EXPECT_EQ(popup->coinsText->text, "Troféus: 37") << "the balance is redrawn after a loss";
    // Starts with the value on the card now and adds one only when it changes, so the list shows
    // that no step between -3 and 0 is skipped, however many frames each one lasts.
    std::vector<int32_t> seen{popup->playerFrame->trophiesWon};
    for (int frames = 0; counting.IsRunning() && frames < 600; ++frames) {
        EXPECT_FALSE(ButtonsShown());
        Frame();
        if (popup->playerFrame->trophiesWon != seen.back()) seen.push_back(popup->playerFrame->trophiesWon);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{-3, -2, -1, 0}));
    EXPECT_TRUE(ButtonsShown());
    EXPECT_EQ(Balance(), 37);
}

TEST_F(ResultsPopupTest, ALossNeverTakesTheBalanceBelowNothing) {
    // A loss of 50 against a balance of 40 stops at 0 instead of giving -10.
    engine::RoutineHandle counting = popup->StartRoutine(popup->SetCompetitorsRank(Podium(-50), true));
    EXPECT_EQ(Balance(), 0);
    // Only the balance matters here, so the count back on the card is cut short.
    popup->StopRoutine(counting);
}

// Both callbacks capture locals of this test by reference, so a popup that kept them after closing
// could call into variables that are gone. The event is raised once before the close to prove that
// the subscription was live.
TEST_F(ResultsPopupTest, ClosingLetsGoOfEveryCallbackItWasGiven) {
    engine::Event<> finished;
    int heard = 0;
    popup->HoldUntilClosed(finished.Subscribe([&] { ++heard; }));
    bool nextCalled = false;
    popup->OnNextClicked = [&] { nextCalled = true; };
    finished();
    EXPECT_EQ(heard, 1);
    popup->ClosePopup();
    finished();
    EXPECT_EQ(heard, 1) << "a late finisher after the close reaches nothing";
    EXPECT_FALSE(popup->OnNextClicked);
    EXPECT_FALSE(nextCalled);
}

/// Runs with the device's zone at UTC-3 (no daylight saving), restoring the zone after.
class LocalDaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string because setenv may invalidate the pointer getenv returned. An empty
        // optional records that TZ was not set at all, which TearDown restores with unsetenv.
        if (const char* zone = std::getenv("TZ")) was_ = zone;
        // In a POSIX zone string the offset counts westward, so BRT3 is three hours behind UTC.
        // The C library picks the change up at tzset.
        setenv("TZ", "BRT3", 1);
        tzset();
    }
    void TearDown() override {
        if (was_)
            setenv("TZ", was_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static DateTime Utc(int day, int hour) {
        using namespace std::chrono;
        return time_point_cast<microseconds>(sys_days(year(2030) / March / day) + hours(hour));
    }
    std::optional<std::string> was_;
};

TEST_F(LocalDaysTest, DaysAreCountedOnTheDevicesCalendarNotOnUtcs) {
    struct Case {
        DateTime a, b;
        bool different;
    };
    const std::vector<Case> cases = {
        {Utc(10, 12), Utc(10, 23), false},  // 09:00 and 20:00 of the 10th
        {Utc(10, 2), Utc(10, 4), true},     // 23:00 of the 9th, 01:00 of the 10th: one UTC day
        {Utc(10, 12), Utc(11, 1), false},   // 22:00 of the 10th: two UTC days
        {Utc(10, 12), Utc(11, 12), true},
    };
    for (const Case& c : cases) EXPECT_EQ(DifferentLocalDays(c.a, c.b), c.different);
}

// Seconds are dropped, not rounded: 3:11:59 shows 11 minutes. Hours do not roll over into days, so
// 25 hours stay "25h", and a reset time already past shows as zero.
TEST(BoardResetText, HoursAndMinutesLeftNeverBelowZero) {
    using namespace std::chrono;
    const std::vector<std::pair<microseconds, std::string>> cases = {
        {-minutes(5), "00h 00m"},
        {microseconds(0), "00h 00m"},
        {hours(3) + minutes(11) + seconds(59), "03h 11m"},
        {hours(25), "25h 00m"},
    };
    for (const auto& [left, text] : cases) EXPECT_EQ(ResetTimeText(left), text);
}

}  // namespace
}  // namespace korvex::test
