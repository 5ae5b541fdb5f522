// The skin shop scene through the touch path: cards, buying, equipping and what races wear.
#include "frontend/SkinSelectionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Preferences.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"
#include "frontend/MainMenuManager.h"
#include "game/frontend/ShopSceneFixture.h"
#include "hud/HUD.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/Game.h"
#include "race/Stickman.h"

namespace korvex::test {
namespace {

using Kind = SkinSelectionManager::SkinType;

// Plays the skin shop by touch and follows each choice to where it ends up: the buttons shown, the
// trophies and items in the save, the saved file and the next race. A card tap previews an item.
// The action buttons then offer to buy it, watch a video for it or equip it, depending on the item
// and on what the save holds. Each test starts a new game before opening the scene, and opens it
// again where the shop must read its state afresh.
class SkinShopTest : public ShopSceneFixture {
protected:
    SkinSelectionManager& Shop() {
        auto* shop = engine::FindObjectOfType<SkinSelectionManager>();
        EXPECT_NE(shop, nullptr);
        return *shop;
    }
    // Cards are named by their item id under the catalogue's list, so a test needs only "Hats" or
    // "Trails" and the id.
    static std::string Card(const std::string& list, const std::string& id) {
        return "Interface/Catalogue Panel/" + list + "/Content/" + id;
    }
    bool Shown(const std::string& path) {
        engine::GameObject* object = Find(path);
        return object && object->activeInHierarchy();
    }
    // Takes the price from the shop's own hat list, so the test follows whatever the store asks.
    // An unknown id records a failure and gives 0.
    int Price(const std::string& id) {
        for (const StoreItem& item : Shop().Items(Kind::Hat))
            if (item.itemId == id) return item.price;
        ADD_FAILURE() << id << " is not sold";
        return 0;
    }
};

TEST_F(SkinShopTest, CardsFollowTheStoreOrderInRows) {
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    const std::vector<StoreItem>& hats = Shop().Items(Kind::Hat);
    // The row check below reads the fifth box, so fewer than five hats must stop the test here.
    ASSERT_GE(hats.size(), 5u);
    std::vector<engine::Rect> boxes;
    for (const StoreItem& hat : hats) {
        engine::GameObject* card = Find(Card("Hats", hat.itemId));
        ASSERT_NE(card, nullptr) << hat.itemId;
        boxes.push_back(card->GetComponent<engine::RectNode>()->GetScreenRect());
    }
    EXPECT_LT(boxes[0].x, boxes[1].x);
    EXPECT_FLOAT_EQ(boxes[0].y, boxes[1].y);
    // Screen y grows downwards, so a larger y is a lower row.
    EXPECT_GT(boxes[4].y, boxes[0].y) << "the fifth card starts the second row";
    EXPECT_EQ(hats.front().itemId, "stickman_head");
}

// The whole round: the store's price comes from the service, a hat is bought and equipped by
// touch, the next race dresses the player's runner in it, and a restart finds it equipped.
TEST_F(SkinShopTest, ABoughtHatIsWornInTheNextRaceAndStaysEquippedAfterARestart) {
    // The login and the store have to be finished before the scene opens, so that the shop shows
    // the service's prices. Run steps frames until the routine ends.
    ASSERT_NO_FATAL_FAILURE(Run(facade_->PlayfabLogin("fe-shops-hat-buyer", {})));
    ASSERT_FALSE(facade_->loggedPlayerId.empty());
    ASSERT_NO_FATAL_FAILURE(Run(facade_->CacheHatSkinStore()));
    ASSERT_NE(facade_->GetHatSkinStore(), nullptr) << "the service's hat store";
    ASSERT_NO_FATAL_FAILURE(NewGame(1000));
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    const int price = Price("llama_head");
    // Checked up front so that a changed price stops the test here, and does not show up later as
    // a Buy button that cannot be used.
    ASSERT_GT(price, 0);
    ASSERT_LE(price, 1000);

    ASSERT_NO_FATAL_FAILURE(Tap(Card("Hats", "llama_head")));
    EXPECT_EQ(Shop().previewHatSkin, "llama_head");
    EXPECT_TRUE(Shown("Interface/Actions/Buy"));
    EXPECT_FALSE(Shown("Interface/Actions/Equip"));
    // The label is the word, a line break, the price and a sprite tag: a price of 300 would read
    // "Comprar", then "300<sprite=1>" on the second line.
    EXPECT_EQ(Find("Interface/Actions/Buy/Text")->GetComponent<engine::Label>()->text,
              "Comprar\n" + std::to_string(price) + "<sprite=1>");

    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Actions/Buy"));
    // Buying goes through a question. AnswerYes also waits until that popup is released, since it
    // would otherwise take the next tap.
    ASSERT_NO_FATAL_FAILURE(AnswerYes());
    EXPECT_EQ(Save().currency, 1000 - price);
    EXPECT_TRUE(Save().HasItemInInventory("llama_head"));
    // Buying does not equip: the hat becomes owned, its lock goes, and Equip is offered as a step
    // of its own.
    EXPECT_TRUE(Shown("Interface/Actions/Equip"));
    EXPECT_FALSE(Shown(Card("Hats", "llama_head") + "/Locked Icon"));

    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Actions/Equip"));
    EXPECT_EQ(Save().GetData("head_skin_equipped", ""), "llama_head");
    EXPECT_TRUE(Shown("Interface/Actions/Equipped"));
    EXPECT_FALSE(Shown("Interface/Actions/Equip")) << "the equipped hat cannot be equipped again";
    EXPECT_TRUE(Shown(Card("Hats", "llama_head") + "/Equipped Icon"));
    EXPECT_FALSE(Shown(Card("Hats", "stickman_head") + "/Equipped Icon"));

    ASSERT_NO_FATAL_FAILURE(Open("levels/world1/level1.scene.json"));
    Game* game = Game::ST().Get();
    ASSERT_NE(game, nullptr);
    Stickman* player = game->mainPlayer.Get();
    ASSERT_NE(player, nullptr);
    // The runner carries the item id, while the sprite resolver uses a label of its own, so
    // llama_head is drawn as "lhama".
    EXPECT_EQ(player->hat_skin, "llama_head");
    ASSERT_NE(player->headSpriteResolver.Get(), nullptr);
    EXPECT_EQ(player->headSpriteResolver->GetLabel(), "lhama");
    std::vector<std::string> botHats;
    for (Stickman* runner : engine::FindObjectsOfType<Stickman>())
        if (runner != player) botHats.push_back(runner->headSpriteResolver->GetLabel());
    // Four runners race, so three remain once the player is left out.
    ASSERT_EQ(botHats.size(), 3u);
    for (const std::string& hat : botHats) EXPECT_NE(hat, "normal") << "each bot wears a hat of its own";
    HUD* hud = HUD::ST().Get();
    ASSERT_NE(hud, nullptr);
    // The icon is compared with the settings' entry for the same id, so the test holds if the
    // picture itself is replaced.
    EXPECT_EQ(hud->headIcon->sprite, *KorvexSettings::GetDefaultSettings()->skinIcons.Find("llama_head"));

    // What a restart reads: the file, not the record in memory.
    RestartSave();
    EXPECT_EQ(Save().GetData("head_skin_equipped", ""), "llama_head");
    EXPECT_EQ(Save().currency, 1000 - price);
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    // The shop opens with the equipped hat as its preview, which is why Equipped shows without a
    // card being tapped.
    EXPECT_EQ(Shop().previewHatSkin, "llama_head");
    EXPECT_TRUE(Shown(Card("Hats", "llama_head") + "/Equipped Icon"));
    EXPECT_TRUE(Shown("Interface/Actions/Equipped"));
}

TEST_F(SkinShopTest, WithoutEnoughTrophiesBuyingOnlyShowsTheTooltip) {
    ASSERT_NO_FATAL_FAILURE(NewGame(10));
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    // The test relies on this hat costing more than the 10 trophies the game starts with.
    ASSERT_NO_FATAL_FAILURE(Tap(Card("Hats", "crown_head")));
    auto* buy = Find("Interface/Actions/Buy")->GetComponent<engine::Button>();
    EXPECT_FALSE(buy->interactable);
    // A disabled button does not click; the shop's own guard is what a stale tap meets.
    Shop().BuyItem();
    engine().StepFrames(2);
    EXPECT_TRUE(Shown("Interface/Actions/Tooltip"));
    EXPECT_TRUE(engine::FindObjectsOfType<VelmorLib::Popup::YesNoPopup>().empty()) << "no question is asked";
    EXPECT_EQ(Save().currency, 10);
    EXPECT_FALSE(Save().HasItemInInventory("crown_head"));
    // Enough frames to outlast the tooltip's two seconds.
    engine().StepFrames(130);
    EXPECT_FALSE(Shown("Interface/Actions/Tooltip")) << "the tooltip lasts two seconds";
}

TEST_F(SkinShopTest, AnOfferedHatIsGivenForAVideoNotSoldAndItsRewardCostsNothing) {
    // Plenty of trophies, so that a refusal to sell cannot come from a lack of them.
    ASSERT_NO_FATAL_FAILURE(NewGame(5000));
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    const auto& offered = KorvexSettings::GetDefaultSettings()->offertedChapeus;
    ASSERT_FALSE(offered.empty());
    // Taken from the settings and not named here, so the list of offered hats may change without
    // breaking the test.
    const std::string hat = offered.front()->skinId;
    ASSERT_NO_FATAL_FAILURE(Tap(Card("Hats", hat)));
    EXPECT_TRUE(Shown("Interface/Actions/Watch Video"));
    EXPECT_FALSE(Shown("Interface/Actions/Buy")) << "even when the trophies would cover it";
    // The Buy button is hidden for this hat, so the purchase is called directly to reach the
    // shop's own refusal.
    Shop().BuyItem();
    engine().StepFrames(2);
    EXPECT_FALSE(Save().HasItemInInventory(hat)) << "never sold for trophies";

    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Actions/Watch Video"));
    EXPECT_TRUE(Shown("Interface/Actions/Tooltip")) << "no advertising service: the player is told";
    EXPECT_FALSE(Save().HasItemInInventory(hat));

    ScriptedVideos videos;
    // Until this point no service is installed, so the earlier tap could only bring up the
    // tooltip. The result is held to the end of the test and destroyed before videos.
    auto installed = VelmorLib::Ads::RewardedVideos::Install(videos);
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Actions/Watch Video"));
    // A single entry: the tap made before the service was installed left no request behind.
    EXPECT_EQ(videos.placements, std::vector<std::string>{"hat_skin"});
    ASSERT_TRUE(videos.Close(false));
    EXPECT_FALSE(Save().HasItemInInventory(hat)) << "a video closed early gives nothing";

    // The early close used up the first callback, so the reward needs a second video.
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Actions/Watch Video"));
    ASSERT_TRUE(videos.Close(true));
    EXPECT_TRUE(Save().HasItemInInventory(hat));
    EXPECT_EQ(Save().currency, 5000) << "the video pays for it";
    EXPECT_TRUE(Shown("Interface/Actions/Equip"));
    // The test never saves by itself after the reward, so finding the hat here proves that giving
    // it wrote the file.
    RestartSave();
    EXPECT_TRUE(Save().HasItemInInventory(hat)) << "saved at once";
    EXPECT_EQ(Save().currency, 5000);
}

TEST_F(SkinShopTest, NewMarksShowOnOwnedUnseenItemsUntilPreviewedAndNeverOnDefaults) {
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    // One hat and one trail, because the count of new skins covers both catalogues: the shop
    // starts at 2.
    Save().AddItemToInventory("ninja_head", 1);
    Save().AddItemToInventory("fire_trail", 1);
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    EXPECT_TRUE(Shown(Card("Hats", "ninja_head") + "/New"));
    EXPECT_FALSE(Shown(Card("Hats", "stickman_head") + "/New"));
    EXPECT_FALSE(Shown(Card("Hats", "llama_head") + "/New")) << "not owned";
    EXPECT_EQ(Shop().newSkinsAtStart, 2);
    // The end count starts equal to the start count and falls as items are previewed, while the
    // start count stays as it was.
    EXPECT_EQ(Shop().newSkinsAtEnd, 2);

    ASSERT_NO_FATAL_FAILURE(Tap(Card("Hats", "ninja_head")));
    EXPECT_FALSE(Shown(Card("Hats", "ninja_head") + "/New"));
    EXPECT_EQ(Shop().newSkinsAtEnd, 1);
    ASSERT_NO_FATAL_FAILURE(Tap(Card("Hats", "ninja_head")));
    EXPECT_EQ(Shop().newSkinsAtEnd, 1) << "a second look lowers nothing";

    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    EXPECT_FALSE(Shown(Card("Hats", "ninja_head") + "/New")) << "cleared for good";
    // The hat was seen on the first visit, so only the trail is left to count.
    EXPECT_EQ(Shop().newSkinsAtStart, 1);
}

TEST_F(SkinShopTest, TabsShowOneCatalogueAndTheButtonsFollowIt) {
    ASSERT_NO_FATAL_FAILURE(NewGame(2000));
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Catalogue Panel/Trails Tab"));
    EXPECT_EQ(Shop().skinType, Kind::Trail);
    EXPECT_TRUE(Shown("Interface/Catalogue Panel/Trails"));
    EXPECT_FALSE(Shown("Interface/Catalogue Panel/Hats"));
    // The action buttons speak for the open tab, so this is about the trail and not the hat.
    EXPECT_TRUE(Shown("Interface/Actions/Equipped")) << "the default trail is equipped";
    ASSERT_NO_FATAL_FAILURE(Tap(Card("Trails", "fire_trail")));
    EXPECT_TRUE(Shown("Interface/Actions/Buy"));
    // The 2000 trophies have to cover this trail's price, or no question would come up for
    // AnswerYes.
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Actions/Buy"));
    ASSERT_NO_FATAL_FAILURE(AnswerYes());
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Actions/Equip"));
    EXPECT_EQ(Save().GetData("trail_equipped", ""), "fire_trail");
    // The second argument is what GetData gives when nothing is stored, so this holds whether the
    // hat entry is absent or still the default.
    EXPECT_EQ(Save().GetData("head_skin_equipped", "stickman_head"), "stickman_head");
}

TEST_F(SkinShopTest, WithoutAConnectionEquippingOnlyTellsThePlayer) {
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    Save().AddItemToInventory("ninja_head", 1);
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    ASSERT_NO_FATAL_FAILURE(Tap(Card("Hats", "ninja_head")));
    // Cut only after the scene is open and the hat is owned and previewed, so the connection is
    // the one thing that stops the equip.
    facade_->simulateInternetLoss = true;
    ASSERT_NO_FATAL_FAILURE(Tap("Interface/Actions/Equip"));
    EXPECT_EQ(Save().GetData("head_skin_equipped", "stickman_head"), "stickman_head");
    // Looks for the popup by its object name, so another open question would not satisfy the wait.
    EXPECT_TRUE(StepUntil([] {
        for (auto* popup : engine::FindObjectsOfType<VelmorLib::Popup::YesNoPopup>())
            if (popup->isOpen && popup->gameObject().name() == "Connection Fail Accept Only") return true;
        return false;
    }));
    EXPECT_FALSE(Shop().skinChanged);
}

TEST_F(SkinShopTest, TheTutorialOpensOnceAfterASkinPrize) {
    ASSERT_NO_FATAL_FAILURE(NewGame(0));
    // The function hands out a reference to the flag, so the test can raise it as the menu would
    // after a prize.
    MainMenuManager::ShowSkinTutorial() = true;
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    auto tutorialOpen = [] {
        for (auto* popup : engine::FindObjectsOfType<VelmorLib::Popup::PopupWindow>())
            if (popup->isOpen && popup->gameObject().name() == "Skin Tutorial") return true;
        return false;
    };
    EXPECT_TRUE(StepUntil(tutorialOpen));
    // Opening the tutorial both lowers the request and stores the preference. The fixture clears
    // preferences at set-up, so the 1 comes from this visit.
    EXPECT_FALSE(MainMenuManager::ShowSkinTutorial());
    EXPECT_EQ(engine::Preferences::Get().GetInt("SkinTutorial2"), 1);
    // Lets the popup finish opening, so that OK is where it will be when it is tapped.
    engine().StepFrames(30);
    engine::GameObject* ok = nullptr;
    for (auto* popup : engine::FindObjectsOfType<VelmorLib::Popup::PopupWindow>())
        if (popup->gameObject().name() == "Skin Tutorial") ok = popup->gameObject().Find("Panel/OK");
    ASSERT_NE(ok, nullptr);
    ASSERT_NO_FATAL_FAILURE(Tap(*ok));
    ASSERT_TRUE(StepUntil([&] { return !tutorialOpen(); }));

    // The request is raised again, which leaves the stored preference as the only thing that can
    // hold the tutorial back.
    MainMenuManager::ShowSkinTutorial() = true;
    ASSERT_NO_FATAL_FAILURE(Open("Skin Selection"));
    // There is nothing to wait for when a popup must not appear, so a fixed run of frames gives it
    // the chance to.
    engine().StepFrames(30);
    EXPECT_FALSE(tutorialOpen()) << "once per player, whatever the menu asks";
}

}  // namespace
}  // namespace korvex::test
