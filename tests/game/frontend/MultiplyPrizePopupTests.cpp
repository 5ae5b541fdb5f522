// The multiply-prize popup as the menus open it, tapped through the input system.
#include <gtest/gtest.h>

#include <string>

#include "game/frontend/FrontendScreenFixture.h"
#include "online/HouseAds.h"
#include "online/MobileAdManager.h"
#include "online/MultiplyPrizePopup.h"
#include "ui/popup/PopupManager.h"

namespace korvex::test {
namespace {

using VelmorLib::Ads::HouseAdAdapter;
using VelmorLib::Ads::HouseAdPopup;
using VelmorLib::Ads::MobileAdManager;
using VelmorLib::Popup::PopupManager;
using VelmorLib::Popup::PopupWindow;

// Opens the multiply-prize popup through the popup manager and taps its buttons, first with no
// source of videos and then with house adverts. The opener's callback fills popup_ and OnAccept
// counts in accepted_, so a test can tell the larger prize (one call), the base prize (closed
// without a call) and a choice still open. A closed popup may be destroyed, so a test that expects
// closing takes an engine::Ref first and does not read popup_ afterwards.
class MultiplyPrize : public FrontendScreenFixture {
protected:
    void SetUp() override {
        FrontendScreenFixture::SetUp();
        if (HasFatalFailure()) return;
        Open();
    }
    void Open() {
        PopupManager::Get().OpenPopup(
            std::string(MultiplyPrizePopup::kAddress), PopupManager::kOrdinaryLayer,
            [this](PopupWindow* opened) { popup_ = dynamic_cast<MultiplyPrizePopup*>(opened); });
        // Opening takes some frames. The loop stops as soon as the callback has set popup_, and
        // after 120 frames the ASSERT reports that it never came.
        for (int i = 0; i < 120 && !popup_; ++i) engine().StepFrames(1);
        ASSERT_NE(popup_, nullptr);
        popup_->OnAccept = [this] { ++accepted_; };
        // Amounts as the main menu's free trophies give them.
        popup_->SetAmounts("+150", 50, 200);
        engine().StepFrames(30);
    }
    // Returns a reference, so it cannot be null: a wrong path is reported as a failure and the
    // popup itself is handed back for the test to go on with.
    engine::GameObject& Child(const std::string& path) {
        engine::GameObject* object = popup_->gameObject().Find(path);
        EXPECT_NE(object, nullptr) << path;
        return object ? *object : popup_->gameObject();
    }
    // A closing popup can still be in the list, so isOpen is asked as well as the name.
    PopupWindow* Loaded(std::string_view name) const {
        for (const auto& loaded : PopupManager::Instance()->loadedPopups())
            if (loaded && loaded->gameObject().name() == name && loaded->isOpen) return loaded.Get();
        return nullptr;
    }

    MultiplyPrizePopup* popup_ = nullptr;
    int accepted_ = 0;
};

TEST_F(MultiplyPrize, TheOpenerFillsEachLabelsPattern) {
    EXPECT_EQ(popup_->multiplierText->text, "+150");
    EXPECT_EQ(popup_->labelText->text, "Prêmio: 50 <sprite=3>");
    EXPECT_EQ(popup_->totalText->text, "Com o vídeo: 200 <sprite=3>");
}

TEST_F(MultiplyPrize, WithoutAVideoAcceptingSaysSoAndKeepsTheChoiceOpen) {
    Tap(Child("Panel/Accept"));
    engine().StepFrames(30);
    EXPECT_NE(Loaded("Connection Fail Accept Only"), nullptr);
    EXPECT_TRUE(popup_->isOpen);
    EXPECT_EQ(accepted_, 0);
}

TEST_F(MultiplyPrize, DenyingClosesWithTheBasePrize) {
    // If the popup is destroyed while the frames run, the Ref tests false, and that counts as
    // closed too.
    engine::Ref<PopupWindow> open = popup_->RefTo<PopupWindow>();
    Tap(Child("Panel/Deny"));
    engine().StepFrames(60);
    EXPECT_TRUE(!open || !open->isOpen);
    EXPECT_EQ(accepted_, 0);
}

/// The game's own house adverts as the rewarded videos, two seconds long.
class MultiplyPrizeWithAdverts : public MultiplyPrize {
protected:
    void SetUp() override {
        // Calls the base of MultiplyPrize and skips its own SetUp, which would open the popup
        // before the adapter and the manager exist.
        FrontendScreenFixture::SetUp();
        if (HasFatalFailure()) return;
        adapter_ = Spawn("Ads Adapter").AddComponent<HouseAdAdapter>();
        adapter_->rewardedSeconds = 2;
        ads_ = Spawn("Ads").AddComponent<MobileAdManager>();
        engine().StepFrames(1);
        // The manager takes its adapter during the frame above. If it did not, the tests would
        // fail later for want of a video.
        ASSERT_EQ(ads_->mobileAd, adapter_);
        Open();
    }
    // The result of StepUntil is left aside: the second lookup gives null after 60 frames without
    // an advert, and the caller asserts on it.
    HouseAdPopup* Advert() {
        StepUntil([this] { return dynamic_cast<HouseAdPopup*>(Loaded("House Advert")) != nullptr; }, 60);
        return dynamic_cast<HouseAdPopup*>(Loaded("House Advert"));
    }

    HouseAdAdapter* adapter_ = nullptr;
    MobileAdManager* ads_ = nullptr;
};

TEST_F(MultiplyPrizeWithAdverts, AVideoWatchedToTheEndEarnsTheLargerPrize) {
    engine::Ref<PopupWindow> open = popup_->RefTo<PopupWindow>();
    Tap(Child("Panel/Accept"));
    ASSERT_NE(Advert(), nullptr);
    // Under the card the popup's own button cannot be tapped; asked again, it starts no second video.
    popup_->AcceptButtonClick();
    engine().StepFrames(30);
    EXPECT_EQ(PopupManager::Instance()->loadedPopups().size(), 2u) << "this popup and one advert";
    EXPECT_EQ(accepted_, 0) << "nothing until the video ends";
    EXPECT_TRUE(popup_->isOpen);
    // Three seconds outlast the two-second video, and accepted_ must be exactly 1 despite the
    // second request.
    engine().StepFrames(3 * 60);
    EXPECT_EQ(accepted_, 1);
    EXPECT_TRUE(!open || !open->isOpen);
}

TEST_F(MultiplyPrizeWithAdverts, AVideoLeftEarlyKeepsTheChoiceOpen) {
    Tap(Child("Panel/Accept"));
    HouseAdPopup* advert = Advert();
    ASSERT_NE(advert, nullptr);
    advert->SkipClicked();
    // Runs past the time at which the whole video would have ended, so a reward that came late
    // would be seen.
    engine().StepFrames(3 * 60);
    EXPECT_EQ(accepted_, 0);
    EXPECT_TRUE(popup_->isOpen);
    // The choice is still the player's: the base prize.
    engine::Ref<PopupWindow> open = popup_->RefTo<PopupWindow>();
    Tap(Child("Panel/Deny"));
    engine().StepFrames(60);
    EXPECT_TRUE(!open || !open->isOpen);
    EXPECT_EQ(accepted_, 0);
}

TEST_F(MultiplyPrizeWithAdverts, OfflineOrWithoutFillNoVideoStarts) {
    for (bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "no advert to show");
        ads_->simulateInternetLoss = offline;
        // Each turn has one cause. Offline, the adapter does have an advert and only the network
        // is missing; in the other turn the network is there and the adapter has nothing to show.
        adapter_->fill = offline;
        Tap(Child("Panel/Accept"));
        engine().StepFrames(30);
        EXPECT_NE(Loaded("Connection Fail Accept Only"), nullptr);
        EXPECT_EQ(Loaded("House Advert"), nullptr);
        EXPECT_TRUE(popup_->isOpen);
        // The notice has to go before the next turn, or it would cover the button and satisfy that
        // turn's check.
        if (PopupWindow* fail = Loaded("Connection Fail Accept Only")) fail->ClosePopup();
        engine().StepFrames(30);
    }
    EXPECT_EQ(accepted_, 0);
}

}  // namespace
}  // namespace korvex::test
