// The powerup shop scene through the touch path: free packs, and the free powerup of each window.
#include "frontend/PowerupShopManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "frontend/FreeOfferWindow.h"
#include "game/frontend/ShopSceneFixture.h"
#include "online/AnalyticsManager.h"

#include <nlohmann/json.hpp>

namespace korvex::test {
namespace {

using VelmorLib::Playfab::DateTime;

// Plays the powerup shop against a clock the tests hold, so the offer's window changes only when a
// test moves it. The scene tests start a game, open the shop and press its buttons by touch or by
// direct call. They then read three things: the manager's flags, the item counts in the save, and
// the objects shown. Restarting the save separates what was written to disk from what was only in
// memory. The last test needs no scene and calls the manager's choice of free item directly.
DateTime At(int hour, int minute = 0) {
    using namespace std::chrono;
    return sys_days(year(2030) / 3 / 10) + hours(hour) + minutes(minute);
}

class PowerupShopTest : public ShopSceneFixture {
protected:
    // The base set-up makes facade_, so it has to run first. The lambda reads now_ through this at
    // each call, so a test moves the shop's time by assigning now_.
    void SetUp() override {
        ShopSceneFixture::SetUp();
        facade_->utcNow = [this] { return now_; };
    }
    // Looks the manager up on each call, so that after another Open the answer is the manager of
    // the scene now loaded.
    PowerupShopManager& Shop() {
        auto* shop = engine::FindObjectOfType<PowerupShopManager>();
        EXPECT_NE(shop, nullptr);
        return *shop;
    }
    // A missing object and an inactive one both read as false, so a negative check does not prove
    // that the path exists.
    bool Shown(const std::string& path) {
        engine::GameObject* object = Find(path);
        return object && object->activeInHierarchy();
    }
    static constexpr const char* kFree = "Interface/Scroll/Sections/Free/Free Card";
    // On a timeout the failure is recorded and the last popup found is returned, possibly null,
    // which is why callers assert on it before use.
    MultiplyPowerupPopup* OpenMultiply() {
        MultiplyPowerupPopup* popup = nullptr;
        EXPECT_TRUE(StepUntil([&] {
            popup = engine::FindObjectOfType<MultiplyPowerupPopup>();
            return popup && popup->isOpen;
        }));
        // Gives the popup time to settle before a caller taps one of its buttons, since Tap aims
        // at where the box is at that moment.
        engine().StepFrames(30);
        return popup;
    }
    // One minute before the first window ends at 08:00: the id ends in 0, and a step to 08:00 is
    // enough to reach window 1.
    DateTime now_ = At(7, 59);
};

TEST_F(PowerupShopTest, TheFreeOfferIsCollectedOncePerWindowAndSavedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    ASSERT_NO_FATAL_FAILURE(Open("Powerup Shop"));
    EXPECT_EQ(Shop().windowId, "2030-03-10-0");
    const std::string item = Shop().freeItemId;
    ASSERT_FALSE(item.empty());
    // Counts are compared with this starting amount, because a new game's initial items may
    // already include the offered one.
    const int before = Save().GetItemAmount(item);
    // 08:00 minus 07:59 leaves one minute. The text holds still while frames run, because now_
    // does not advance by itself.
    EXPECT_EQ(
        Find("Interface/Scroll/Sections/Free/Free Card/Highlight/Text")->GetComponent<engine::Label>()->text,
        "Prox. em 00:01:00");
    EXPECT_TRUE(Shop().freeOfferAtStart);

    // The touch lands on the middle of the card's box on screen, so the card is scrolled into view
    // and given 90 frames to come to rest.
    ASSERT_NO_FATAL_FAILURE(Shop().SnapToFree());
    engine().StepFrames(90);
    ASSERT_NO_FATAL_FAILURE(Tap(kFree));
    // The first item is given by the tap itself, before the popup is answered. Declining adds one
    // more, hence before + 2 further down.
    EXPECT_EQ(Save().GetItemAmount(item), before + 1);
    MultiplyPowerupPopup* popup = OpenMultiply();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->powerupId, item);
    EXPECT_EQ(popup->multipliedPowerupId, item + "_pack_3");
    ASSERT_NO_FATAL_FAILURE(Tap(*popup->gameObject().Find("Panel/Decline")));
    ASSERT_TRUE(StepUntil([&] { return Shop().freeOfferCollected; }));
    EXPECT_EQ(Save().GetItemAmount(item), before + 2) << "declining gives the item once more";
    EXPECT_FALSE(Shop().freeOfferMultiplied);
    EXPECT_TRUE(Shown("Interface/Scroll/Sections/Free/Next Freebie"));

    // Collected means written: a restart in the same window finds it taken.
    RestartSave();
    // The save keeps the id of the window in which the offer was taken. Opening at the same time
    // then finds it taken, while at 08:00 the id ends in 1 and the offer is back.
    EXPECT_EQ(Save().GetData("free_offer_timeid", ""), "2030-03-10-0");
    EXPECT_EQ(Save().GetItemAmount(item), before + 2);
    ASSERT_NO_FATAL_FAILURE(Open("Powerup Shop"));
    EXPECT_FALSE(Shop().freeOfferAtStart);
    EXPECT_FALSE(Shown(kFree));
    EXPECT_TRUE(Shown("Interface/Scroll/Sections/Free/Next Freebie"));
    EXPECT_FALSE(Shown("Interface/Free Tab/Available"));
    // The hidden card cannot be touched, so the click is called directly to reach the button's own
    // refusal.
    Shop().freeIAP->ButtonClick();
    EXPECT_EQ(Save().GetItemAmount(item), before + 2) << "a disabled card gives nothing";

    now_ = At(8);
    ASSERT_NO_FATAL_FAILURE(Open("Powerup Shop"));
    EXPECT_EQ(Shop().windowId, "2030-03-10-1");
    EXPECT_TRUE(Shop().freeOfferAtStart) << "the next window has its own offer";
    EXPECT_TRUE(Shown(kFree));
}

TEST_F(PowerupShopTest, AVideoRewardGivesThePackAndNoVideoLeavesThePopupOpen) {
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    ASSERT_NO_FATAL_FAILURE(Open("Powerup Shop"));
    const std::string item = Shop().freeItemId;
    const int before = Save().GetItemAmount(item);
    Shop().freeIAP->ButtonClick();
    MultiplyPowerupPopup* popup = OpenMultiply();
    ASSERT_NE(popup, nullptr);
    ASSERT_NO_FATAL_FAILURE(Tap(*popup->gameObject().Find("Panel/Accept")));
    EXPECT_TRUE(popup->isOpen) << "no advertising service: nothing is given and the popup stays";
    EXPECT_EQ(Save().GetItemAmount(item), before + 1);

    ScriptedVideos videos;
    // The result of Install is held to the end of the test. Being declared after videos, it is
    // destroyed before it.
    auto installed = VelmorLib::Ads::RewardedVideos::Install(videos);
    ASSERT_NO_FATAL_FAILURE(Tap(*popup->gameObject().Find("Panel/Accept")));
    EXPECT_EQ(videos.placements, std::vector<std::string>{"powerup free offer"});
    // Close returns false when no video is on show, so this also proves that the tap on Accept
    // asked for one.
    ASSERT_TRUE(videos.Close(false));
    EXPECT_TRUE(popup->isOpen) << "a video closed early changes nothing";
    EXPECT_EQ(Save().GetItemAmount(item), before + 1);

    // Closing a video uses up its callback, so a second tap is needed to start another. It also
    // shows that the popup still works after the early close.
    ASSERT_NO_FATAL_FAILURE(Tap(*popup->gameObject().Find("Panel/Accept")));
    ASSERT_TRUE(videos.Close(true));
    ASSERT_TRUE(StepUntil([&] { return Shop().freeOfferCollected; }));
    EXPECT_TRUE(Shop().freeOfferMultiplied);
    EXPECT_EQ(Save().GetItemAmount(item), before + 1 + 3) << "the pack of three";
    RestartSave();
    EXPECT_EQ(Save().GetItemAmount(item), before + 4);
}

TEST_F(PowerupShopTest, TakingAPackAddsWhatTheBundleHoldsAndSavesIt) {
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    ASSERT_NO_FATAL_FAILURE(Open("Powerup Shop"));
    // The second powerup is counted as well, to show that the pack adds to its own item alone.
    const std::map<std::string, int> before = {{"powerup_freeze", Save().GetItemAmount("powerup_freeze")},
                                               {"powerup_boost", Save().GetItemAmount("powerup_boost")}};
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Scroll/Sections/Powerups/Store/powerup_freeze_pack_3"));
    EXPECT_EQ(Save().GetItemAmount("powerup_freeze"), before.at("powerup_freeze") + 3);
    EXPECT_EQ(Save().GetItemAmount("powerup_boost"), before.at("powerup_boost"));
    EXPECT_FALSE(Shown("Interface/Purchasing")) << "the cover goes once the take ended";
    RestartSave();
    EXPECT_EQ(Save().GetItemAmount("powerup_freeze"), before.at("powerup_freeze") + 3);
}

TEST_F(PowerupShopTest, TheSectionIndicatorFollowsTheScroll) {
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    ASSERT_NO_FATAL_FAILURE(Open("Powerup Shop"));
    engine::ScrollView* scroll = Shop().scrollRect.Get();
    ASSERT_NE(scroll, nullptr);
    // The positions probe the edges at one third and two thirds: 0.34 already shows indicator 1,
    // 0.66 still does, and 0.67 shows 2. The far end, 1, stays on the last indicator.
    const std::pair<float, int> cases[] = {{0, 0}, {0.2f, 0}, {0.34f, 1}, {0.66f, 1}, {0.67f, 2}, {1, 2}};
    for (const auto& [x, shown] : cases) {
        scroll->SetNormalizedPosition({x, 0});
        engine().StepFrames(1);
        // Checks all three at each position, so exactly one may be lit.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Shown("Interface/Indicators/Indicator " + std::to_string(i)), i == shown) << x;
    }
}

TEST_F(PowerupShopTest, BackLeavesEitherShopForTheMainMenu) {
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    for (const char* shop : {"Powerup Shop", "Skin Selection"}) {
        ASSERT_NO_FATAL_FAILURE(Open(shop));
        // The two scenes keep their back button under different paths. Making a std::string of the
        // name compares the text and not the pointers.
        ASSERT_NO_FATAL_FAILURE(
            Tap(shop == std::string("Powerup Shop") ? "Interface/Back" : "Interface/Catalogue Panel/Back"));
        EXPECT_TRUE(StepUntil([&] { return engine().activeScene().name() == "Main Menu"; })) << shop;
    }
}

// The last line of analytics.jsonl that names `event`, or null.
nlohmann::json LastEvent(const std::string& event) {
    std::ifstream in(VelmorLib::Analytics::AnalyticsManager::LogFile());
    nlohmann::json found;
    for (std::string line; std::getline(in, line);) {
        // With exceptions turned off, a line that is not valid JSON gives a discarded value, which
        // the is_object check passes over.
        nlohmann::json read = nlohmann::json::parse(line, nullptr, false);
        // Each match replaces the one before, so the latest event wins. With no match, or no file
        // to read, found stays null.
        if (read.is_object() && read.value("name", "") == event) found = read;
    }
    return found;
}

TEST_F(PowerupShopTest, LeavingEitherShopTellsAnalyticsWhatHappenedThere) {
    // The fixture makes no analytics manager, so one is added before the shops open and have
    // events to send.
    engine::GameObject::CreateIn("Analytics").AddComponent<VelmorLib::Analytics::AnalyticsManager>();
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    ASSERT_NO_FATAL_FAILURE(Open("Powerup Shop"));
    Shop().freeIAP->ButtonClick();
    MultiplyPowerupPopup* popup = OpenMultiply();
    ASSERT_NE(popup, nullptr);
    popup->DeclineButton();
    // Waits for the popup to be gone as well as for the flag, because the tap on Back that follows
    // must not land on a popup still closing.
    ASSERT_TRUE(StepUntil([&] {
        return Shop().freeOfferCollected && engine::FindObjectsOfType<MultiplyPowerupPopup>(true).empty();
    }));
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Back"));
    const nlohmann::json shop = LastEvent("booster_shop");
    ASSERT_TRUE(shop.is_object()) << "booster_shop";
    // The whole object is compared, so an extra or missing parameter fails too. The flags are sent
    // as the texts True and False.
    EXPECT_EQ(shop["parameters"], (nlohmann::json{{"free_offer_available_start", "True"},
                                                  {"free_offer_collected", "True"},
                                                  {"free_offer_multiplied", "False"}}));
    EXPECT_TRUE(LastEvent("free_booster_rv").is_null()) << "nothing was multiplied";

    ASSERT_TRUE(StepUntil([&] { return engine().activeScene().name() == "Main Menu"; }));
    // One owned hat not yet looked at makes new_skins_start 1. Tapping its card below brings the
    // end count to 0, and equipping it sets skin_changed.
    Save().AddItemToInventory("ninja_head", 1);
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Catalogue Panel/Hats/Content/ninja_head"));
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Actions/Equip"));
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Catalogue Panel/Back"));
    const nlohmann::json skins = LastEvent("skin_inventory");
    ASSERT_TRUE(skins.is_object()) << "skin_inventory";
    EXPECT_EQ(skins["parameters"],
              (nlohmann::json{{"skin_changed", "True"}, {"new_skins_start", "1"}, {"new_skins_end", "0"}}));
}

TEST(FreeOfferChoice, UnownedItemsWeighTheSameAndTheChoiceHoldsThroughAWindow) {
    KorvexSave save;
    const std::vector<StoreItem> freebies = {{"a", 0, ""}, {"b", 0, ""}, {"c", 0, ""}};
    std::map<std::string, int> picks;
    for (int day = 1; day <= 28; ++day)
        for (int window = 0; window < 3; ++window) {
            // Pads the day to two digits, as the real window ids do: day 5, window 1 gives
            // 2030-02-05-1.
            const std::string id = "2030-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "-" +
                                   std::to_string(window);
            const StoreItem* first = PowerupShopManager::ChooseFreeItem(freebies, save, id);
            ASSERT_NE(first, nullptr);
            // Compares pointers: the same id must pick the same element of freebies, whatever was
            // chosen in between.
            EXPECT_EQ(PowerupShopManager::ChooseFreeItem(freebies, save, id), first) << id;
            ++picks[first->itemId];
        }
    // An even split of 84 windows would be 28 each. This loop sees only items picked at least
    // once, so the size check after it catches one that never was.
    for (const auto& [id, count] : picks) EXPECT_GT(count, 10) << id << " of 84 windows";
    EXPECT_EQ(picks.size(), 3u);

    // An item owned by the dozen weighs 1/12 against 10: it is almost never the offer.
    save.AddItemToInventory("a", 12);
    int a = 0;
    for (int day = 1; day <= 28; ++day)
        if (PowerupShopManager::ChooseFreeItem(freebies, save, "2030-02-" + std::to_string(day) + "-0")
                ->itemId == "a")
            ++a;
    // With b and c at 10 each, a's share is about 0.083 of 20.083, or 0.4 percent, so 28 windows
    // should give it well under one pick.
    EXPECT_LE(a, 2);
}

}  // namespace
}  // namespace korvex::test
