/*
 * Runs adverts from request to outcome: a request enters the manager, passes to the adapter, may
 * open a house advert card, and comes back as callbacks that the tests record in order. Time moves
 * only as frames are stepped, so a test has to step past the countdown before it can expect a
 * reward. The count of adverts played lives in the preferences, outside the objects, and is
 * therefore cleared around each test.
 */
#include "online/MobileAdManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "OnlineFixture.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/RectNode.h"
#include "online/AnalyticsManager.h"
#include "online/HouseAds.h"

namespace korvex::test {
namespace {

using VelmorLib::Ads::AdsMiddleware;
using VelmorLib::Ads::HouseAdAdapter;
using VelmorLib::Ads::HouseAdPopup;
using VelmorLib::Ads::MobileAdManager;
using VelmorLib::Analytics::AnalyticsManager;

class Ads : public OnlineTest {
protected:
    void SetUp() override {
        engine::Preferences::Get().DeleteKey("AdsPlayed");
        // The adapter is spawned first and never handed to the manager, which has to find it by
        // itself; the assertion at the end of SetUp checks that it did.
        adapter_ = Spawn("Ads Adapter").AddComponent<AdsMiddleware>();
        // Short enough for 3 * 60 frames to outlast it, and the number the card's countdown text
        // starts from.
        adapter_->rewardedSeconds = 2;
        ads_ = Spawn("Ads").AddComponent<MobileAdManager>();
        // A frozen clock lets a test compare the time of the last advert exactly.
        ads_->nowTicks = [] { return int64_t{638'000'000'000'000'000}; };
        analytics_ = Spawn("Analytics").AddComponent<AnalyticsManager>();
        analytics_->analyticsDebugText = false;
        Frame();
        ASSERT_EQ(ads_->mobileAd, adapter_) << "found before the first frame";
    }

    void TearDown() override { engine::Preferences::Get().DeleteKey("AdsPlayed"); }

    /// Asks for a rewarded advert; what was called, in order.
    std::vector<std::string>& RequestRewarded() {
        // The callbacks all append to one list that is not cleared between requests, so a second
        // request in the same test adds to the first one's entries.
        ads_->RequestRewarded(
            "skin", [this] { calls_.push_back("closed"); }, [this] { calls_.push_back("reward"); },
            [this] { calls_.push_back("error"); });
        return calls_;
    }
    // Searches afresh at each check, because the card appears only some time after the request. If
    // the limit runs out, the result is whatever the last search found: null, or a card that has
    // not opened.
    HouseAdPopup* Card() {
        HouseAdPopup* card = nullptr;
        StepUntil(
            [&] {
                card = engine::FindObjectOfType<HouseAdPopup>();
                return card && card->IsOpen();
            },
            120);
        return card;
    }
    // Reads the log as one JSON object per line. An entry without a name yields an empty string,
    // and a log that cannot be opened yields an empty list.
    static std::vector<std::string> LoggedNames() {
        std::vector<std::string> names;
        std::ifstream in(AnalyticsManager::LogFile());
        for (std::string line; std::getline(in, line);)
            names.push_back(nlohmann::json::parse(line).value("name", ""));
        return names;
    }

    AdsMiddleware* adapter_ = nullptr;
    MobileAdManager* ads_ = nullptr;
    AnalyticsManager* analytics_ = nullptr;
    std::vector<std::string> calls_;
};

TEST_F(Ads, ARewardedAdvertWatchedToTheEndClosesThenRewardsOnce) {
    ASSERT_TRUE(ads_->IsRewardedLoaded());
    RequestRewarded();
    HouseAdPopup* card = Card();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(calls_.empty()) << "nothing until the countdown ends";
    EXPECT_EQ(card->countdownText->text, "Recompensa em 2");
    // Runs past the two-second countdown, so a second reward would also show up in the list.
    for (int i = 0; i < 3 * 60; ++i) Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"closed", "reward"}));
    EXPECT_EQ(engine::Preferences::Get().GetInt("AdsPlayed"), 1);
    EXPECT_EQ(ads_->LastAdPlayed, 638'000'000'000'000'000) << "rewarded adverts reset the interstitial timer";
}

TEST_F(Ads, TheScreensSeeTheVideosThroughTheInstalledSeamWithTheRewardOrNot) {
    VelmorLib::Ads::RewardedVideos* videos = VelmorLib::Ads::RewardedVideos::Current();
    ASSERT_NE(videos, nullptr) << "the advert facade installs itself";
    ASSERT_TRUE(videos->IsRewardedLoaded());
    std::vector<bool> outcomes;
    videos->ShowRewarded("prize", [&](bool rewarded) { outcomes.push_back(rewarded); });
    ASSERT_NE(Card(), nullptr);
    for (int i = 0; i < 3 * 60; ++i) Frame();
    videos->ShowRewarded("prize", [&](bool rewarded) { outcomes.push_back(rewarded); });
    HouseAdPopup* card = Card();
    ASSERT_NE(card, nullptr);
    card->SkipClicked();
    for (int i = 0; i < 10; ++i) Frame();
    // With nothing to show, the answer comes within the call itself: no frame is stepped between
    // this request and the check.
    adapter_->fill = false;
    videos->ShowRewarded("prize", [&](bool rewarded) { outcomes.push_back(rewarded); });
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false, false}))
        << "watched, skipped, no fill: each told once";
}

TEST_F(Ads, ClosingTheCardEarlyGivesNoReward) {
    RequestRewarded();
    HouseAdPopup* card = Card();
    ASSERT_NE(card, nullptr);
    for (int i = 0; i < 30; ++i) Frame();  // the card has opened
    engine::GameObject* close = card->gameObject().Find("Card/Close");
    ASSERT_NE(close, nullptr);
    // A tap at the button's place on the screen tests the route through input, where the test
    // above calls the handler directly. The frames after it outlast the full countdown, so a late
    // reward would be caught.
    Tap(close->GetComponent<engine::RectNode>()->GetScreenRect().centre());
    for (int i = 0; i < 3 * 60; ++i) Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"closed"}));
}

TEST_F(Ads, NoFillAndDisplayFailuresCallOnlyTheErrorCallback) {
    adapter_->fill = false;
    EXPECT_FALSE(ads_->IsRewardedLoaded());
    // Forcing changes only the answer to whether an advert is loaded. The request that follows
    // still finds no fill and ends in an error.
    ads_->forceAdEnabled = true;
    EXPECT_TRUE(ads_->IsRewardedLoaded()) << "forced on for trying the offers";
    RequestRewarded();
    adapter_->fill = true;
    // The second way to fail: an advert is available but cannot be displayed. Each request adds
    // one error and no close, and no card is left behind.
    adapter_->displayFails = true;
    RequestRewarded();
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"error", "error"}));
    EXPECT_EQ(engine::FindObjectOfType<HouseAdPopup>(), nullptr);
}

TEST_F(Ads, InterstitialsCompleteAtOnceAndTheTenthAdvertIsCountedOnce) {
    int closed = 0;
    // No frame is stepped, so all eleven closes have to arrive inside the calls. The tenth advert
    // logs ads_10, and the eleventh raises the count without logging again.
    for (int i = 0; i < 11; ++i) ads_->RequestInterstitial("level", [&] { ++closed; }, {});
    EXPECT_EQ(closed, 11);
    EXPECT_EQ(engine::FindObjectOfType<HouseAdPopup>(), nullptr);
    EXPECT_EQ(engine::Preferences::Get().GetInt("AdsPlayed"), 11);
    EXPECT_EQ(LoggedNames(), (std::vector<std::string>{"ads_10"}));
}

TEST_F(Ads, PrivacySettingsReachTheAdapterAsTheVideoServiceWantsThem) {
    // The adapter holds these settings as text. The age check arrives inverted, true becoming
    // "False" for being over the limit, while the consent keeps its sense.
    ads_->SetCOPPAAgeCheck(true);
    ads_->SetGDPRConsent(false);
    EXPECT_EQ(adapter_->userOverAgeLimit(), "False");
    EXPECT_EQ(adapter_->gdprConsent(), "False");
}

TEST_F(Ads, WithoutAnAdapterNothingHappensAndNothingIsCounted) {
    // Undoes the link made in SetUp. Without an adapter even the error callback stays silent, so a
    // caller hears nothing back.
    ads_->mobileAd = nullptr;
    RequestRewarded();
    ads_->RequestInterstitial("level", [&] { calls_.push_back("closed"); }, {});
    EXPECT_FALSE(ads_->IsRewardedLoaded());
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(engine::Preferences::Get().GetInt("AdsPlayed"), 0);
}

TEST_F(Ads, TheHouseAdvertsTakeTurnsOverALevelTheShopAndTheDailyChallenge) {
    HouseAdAdapter house;
    // Each call moves on to the next advert, so the order of these calls matters. The first
    // headline is only required not to be empty, while the other two are fixed texts.
    const std::string first = house.NextAdvert().headline;
    EXPECT_EQ(house.NextAdvert().headline, "Loja de Skins");
    EXPECT_EQ(house.NextAdvert().headline, "Desafio Diário");
    EXPECT_FALSE(first.empty());
}

}  // namespace
}  // namespace korvex::test
