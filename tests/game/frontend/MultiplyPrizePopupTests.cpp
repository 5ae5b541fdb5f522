// The multiply-prize popup as the menus open it, tapped through the input system.
#include <gtest/gtest.h>

#include <string>

#include "frontend/MultiplyPrizePopup.h"
#include "game/frontend/FrontendScreenFixture.h"
#include "ui/popup/PopupManager.h"

namespace korvex::test {
namespace {

using VelmorLib::Popup::PopupManager;
using VelmorLib::Popup::PopupWindow;

class MultiplyPrize : public FrontendScreenFixture {
protected:
    void SetUp() override {
        FrontendScreenFixture::SetUp();
        if (HasFatalFailure()) return;
        PopupManager::Get().OpenPopup(
            std::string(MultiplyPrizePopup::kAddress), PopupManager::kOrdinaryLayer,
            [this](PopupWindow* opened) { popup_ = dynamic_cast<MultiplyPrizePopup*>(opened); });
        for (int i = 0; i < 120 && !popup_; ++i) engine().StepFrames(1);
        ASSERT_NE(popup_, nullptr);
        popup_->OnAccept = [this] { ++accepted_; };
        // Amounts as the main menu's free trophies give them.
        popup_->SetAmounts("+150", 50, 200);
        engine().StepFrames(30);
    }
    engine::GameObject& Child(const std::string& path) {
        engine::GameObject* object = popup_->gameObject().Find(path);
        EXPECT_NE(object, nullptr) << path;
        return object ? *object : popup_->gameObject();
    }
    bool Loaded(std::string_view name) const {
        for (const auto& loaded : PopupManager::Instance()->loadedPopups())
            if (loaded && loaded->gameObject().name() == name && loaded->isOpen) return true;
        return false;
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
    EXPECT_TRUE(Loaded("Connection Fail Accept Only"));
    EXPECT_TRUE(popup_->isOpen);
    EXPECT_EQ(accepted_, 0);
}

TEST_F(MultiplyPrize, DenyingClosesWithTheBasePrize) {
    engine::Ref<PopupWindow> open = popup_->RefTo<PopupWindow>();
    Tap(Child("Panel/Deny"));
    engine().StepFrames(60);
    EXPECT_TRUE(!open || !open->isOpen);
    EXPECT_EQ(accepted_, 0);
}

}  // namespace
}  // namespace korvex::test
