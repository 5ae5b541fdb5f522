// The gallery scene rendered headless: the widgets where the scene puts them, then the first
// popup over the blurred interface. Colours at computed places, not a stored picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GameRegistration.h"
#include "engine/content/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiAssets.h"
#include "engine/ui/UiInput.h"
#include "game/support/DrawnSceneFixture.h"
#include "ui/gallery/UiGallery.h"
#include "ui/popup/PopupManager.h"
#include "ui/widgets/PopLog.h"

namespace korvex::test {
namespace {

using engine::Image;
using engine::Rgba8;

// Colours and places from content/scenes/ui_gallery.json and the MessageYesNo template.
constexpr Rgba8 kStripeGold{255, 217, 51, 255};
constexpr Rgba8 kProgressFill{41, 168, 77, 255};
constexpr Rgba8 kProgressTrack{20, 23, 31, 255};
constexpr Rgba8 kButtonBlue{41, 102, 230, 255};
constexpr Rgba8 kCardCyan{77, 204, 230, 255};
constexpr Rgba8 kCardViolet{153, 102, 230, 255};
constexpr Rgba8 kBackdrop{51, 56, 77, 255};
constexpr Rgba8 kPopupPanel{28, 33, 51, 255};
// The striped block, left of where the popup's panel sits.
constexpr int kStripesLeft = 24, kStripesTop = 160, kStripeWidth = 20, kStripes = 14, kStripesHeight = 400;

/// The largest colour step between neighbours along a row of the striped block: sharp stripes
/// step from gold to black in one pixel, blurred ones ramp.
int SharpestStep(const Image& image, int y) {
    int sharpest = 0;
    for (int x = kStripesLeft; x < kStripesLeft + kStripes * kStripeWidth - 1; ++x)
        sharpest = std::max(sharpest, ColourDiff(image.At(x, y), image.At(x + 1, y)));
    return sharpest;
}

class UiGalleryTest : public DrawnSceneFixture {
protected:
    void SetUp() override {
        DrawnSceneFixture::SetUp();
        if (HasFatalFailure()) return;
        LoadInBackground("UI Gallery");
        engine::GameObject* popups = scene().Find("Popups");
        ASSERT_NE(popups, nullptr);
        gallery_ = popups->GetComponent<UiGallery>();
        ASSERT_NE(gallery_, nullptr);
    }

    Image Frame() const { return Picture(); }
    template <typename T>
    T* Get(const std::string& path) {
        engine::GameObject* object = scene().Find(path);
        EXPECT_NE(object, nullptr) << path;
        return object ? object->GetComponent<T>() : nullptr;
    }

    /// Steps until the gallery shows its first popup and the open animation has ended.
    VelmorLib::Popup::PopupWindow* FirstPopup() {
        for (int i = 0; i < 240 && !gallery_->current(); ++i) engine().StepFrames(1);
        engine().StepFrames(40);
        return gallery_->current();
    }

    UiGallery* gallery_ = nullptr;
};

TEST_F(UiGalleryTest, WidgetsAreDrawnWhereTheSceneLaysThemOut) {
    engine().StepFrames(20);
    ASSERT_EQ(gallery_->current(), nullptr) << "no popup before the first delay";
    const Image frame = Frame();
    ASSERT_EQ(frame.width(), kWidth);
    // 60 of 100: the fill covers the bar's left 60 %, the track shows beyond it.
    const int barY = kHeight - 24 - 40;
    EXPECT_TRUE(Near(frame.At(24 + 30, barY), kProgressFill, 6)) << "progress fill";
    EXPECT_TRUE(Near(frame.At(24 + 400, barY), kProgressTrack, 6)) << "progress track";
    EXPECT_TRUE(Near(frame.At(kWidth - 24 - 250, kHeight / 2 - 30), kButtonBlue, 6)) << "button";
    EXPECT_TRUE(Near(frame.At(kStripesLeft + kStripeWidth / 2, kStripesTop + 200), kStripeGold, 6));
    EXPECT_LT(frame.At(kStripesLeft + kStripeWidth * 3 / 2, kStripesTop + 200).r, 30) << "dark stripe";

    // The list snapped to its third card at start: cards 2 and 3 fill the 120-unit window, the
    // rest are clipped away.
    const int listX = kWidth - 24 - 128;
    EXPECT_TRUE(Near(frame.At(listX, 120 + 30), kCardCyan, 6)) << "snapped card at the top";
    EXPECT_TRUE(Near(frame.At(listX, 120 + 90), kCardViolet, 6)) << "the next card below";
    EXPECT_TRUE(Near(frame.At(listX, 120 - 10), kBackdrop, 6)) << "clipped above";
    EXPECT_TRUE(Near(frame.At(listX, 120 + 130), kBackdrop, 6)) << "clipped below";

    // The typed text grows letter by letter, on the screen as well.
    auto* title = Get<engine::Label>("Interface/Title");
    ASSERT_NE(title, nullptr);
    const int early = title->maxVisibleCharacters;
    const int earlyInk = LightPixels(frame, 24, 24, 1000, 60);
    EXPECT_GT(early, 0);
    engine().StepFrames(20);
    EXPECT_GT(title->maxVisibleCharacters, early);
    EXPECT_GT(LightPixels(Frame(), 24, 24, 1000, 60), earlyInk) << "more letters drawn";
}

TEST_F(UiGalleryTest, FirstPopupShowsItsPanelOverTheBlurredInterface) {
    engine().StepFrames(20);
    const Image sharp = Frame();
    ASSERT_EQ(sharp.width(), kWidth);
    VelmorLib::Popup::PopupWindow* popup = FirstPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isOpen);
    EXPECT_EQ(popup->gameObject().name(), "MessageYesNo");
    ASSERT_TRUE(popup->blurTexture().valid());
    const Image covered = Frame();
    ASSERT_EQ(covered.width(), kWidth);

    // The panel, 620×420 at the centre; its left edge is clear of the texts.
    EXPECT_TRUE(Near(covered.At(kWidth / 2 - 300, kHeight / 2 - 60), kPopupPanel, 6)) << "panel";
    EXPECT_TRUE(Near(covered.At(kWidth / 2 + 300, kHeight / 2 - 60), kPopupPanel, 6)) << "panel";

    // Behind the popup the stripes are still there, but softened and darker.
    const int row = kStripesTop + kStripesHeight / 2;
    int changed = 0;
    for (int x = kStripesLeft; x < kStripesLeft + kStripes * kStripeWidth; ++x)
        if (ColourDiff(sharp.At(x, row), covered.At(x, row)) > 30) ++changed;
    EXPECT_GT(changed, kStripes * kStripeWidth / 2) << "the covered frame differs from the sharp one";
    const int sharpStep = SharpestStep(sharp, row);
    const int blurredStep = SharpestStep(covered, row);
    EXPECT_GT(sharpStep, 400);
    EXPECT_GT(blurredStep, 0) << "the stripes still show through";
    EXPECT_LT(blurredStep * 4, sharpStep) << "blurred is smoother";
    const Rgba8 gold = covered.At(kStripesLeft + kStripeWidth / 2, row);
    EXPECT_LT(gold.r, kStripeGold.r - 60) << "the background is toned down";

    // The widgets are behind the popup, not gone: dimmed where they were.
    const Rgba8 button = covered.At(kWidth - 24 - 250, kHeight / 2 - 30);
    EXPECT_GT(button.b, button.r) << "the blurred button keeps its blue";
    EXPECT_FALSE(Near(button, kButtonBlue, 20));

    auto* caption = Get<engine::Label>("Captions/Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text, "MessageYesNo");
    ASSERT_NE(VelmorLib::Logs::PopLog::Instance().Get(), nullptr);
    EXPECT_FALSE(VelmorLib::Logs::PopLog::Instance()->pops.empty()) << "the gallery logs each popup";
}

TEST_F(UiGalleryTest, ShowsEveryPopupInTurn) {
    // Short holds keep the test quick; the order and the close of each are what count.
    gallery_->holdSeconds = 0.2f;
    gallery_->gapSeconds = 0.1f;
    std::vector<std::string> shown;
    for (int i = 0; i < 60 * 20 && shown.size() < 12; ++i) {
        engine().StepFrames(1);
        auto* popup = gallery_->current();
        if (!popup || (!shown.empty() && shown.back() == popup->gameObject().name())) continue;
        shown.push_back(popup->gameObject().name());
        auto* canvas = popup->gameObject().GetComponentInParent<engine::Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->order, shown.back() == "PreLoadPopup" ? 100 : 50) << shown.back();
    }
    const std::vector<std::string> expected = {"MessageYesNo",
                                               "Dialog Popup",
                                               "PreLoadPopup",
                                               "Connection Fail Popup",
                                               "Connection Fail Accept Only",
                                               "Min Version Denied",
                                               "FastFeedbackPopup",
                                               "Multiply Prize Popup",
                                               "Settings Popup",
                                               "Nickname Popup",
                                               "House Advert",
                                               "MessageYesNo"};
    EXPECT_EQ(shown, expected) << "every popup in turn, then round again";
}

}  // namespace
}  // namespace korvex::test
