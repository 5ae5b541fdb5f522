/*
 * Follows player feedback from the query text that is built for it to what the popup shows after
 * sending. The query is checked by direct calls, while the fixture puts the token in the
 * environment and opens the popup through PopupManager. Opening, answers and closing take time, so
 * the tests step frames between an action and its check. Sending ends here in thanks and a closed
 * popup, in the service's refusal text, or in a time-out message.
 */
#include "online/FeedbackPopup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "OnlineFixture.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/RectNode.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::FeedbackPopup;

TEST(FeedbackQuery, KeepsTheServiceOrderEscapesTextAndLeavesOutAnEmptyMessage) {
    // Text is escaped byte by byte as UTF-8, so Ó becomes %C3%93 and a space %20, not a plus sign.
    // An unescaped & would cut the message short and begin another parameter.
    EXPECT_EQ(
        FeedbackPopup::FeedbackQuery("Ana Maria", "Ótimo & rápido!", "com.korvex.game", 1234.5f, "1.2.0"),
        "rate_type=0&user_id=Ana%20Maria&message=%C3%93timo%20%26%20r%C3%A1pido%21&game_id=com.korvex.game&"
        "game_time=1234.5&game_version=1.2.0");
    // An empty message drops its whole parameter, while a game time of zero is still sent.
    EXPECT_EQ(FeedbackPopup::FeedbackQuery("Bia", "", "g", 0, "1"),
              "rate_type=0&user_id=Bia&game_id=g&game_time=0&game_version=1");
}

class Feedback : public OnlineTest {
protected:
    void SetUp() override { ::setenv("KORVEX_FEEDBACK_TOKEN", backend::test::kFeedbackToken, 1); }
    void TearDown() override {
        ::unsetenv("KORVEX_FEEDBACK_TOKEN");
        // A success leaves 1 under this key, and the refusal test expects to read 0.
        engine::Preferences::Get().DeleteKey("Rating Opened");
    }

    // Returns null when nothing opened or the window has another type, so callers assert on the
    // result. The callback writes to a local by reference and must therefore run before this
    // returns.
    FeedbackPopup* Open() {
        FeedbackPopup* popup = nullptr;
        VelmorLib::Popup::PopupManager::Get().OpenPopup(
            "FastFeedbackPopup", 50, [&](VelmorLib::Popup::PopupWindow* w) {
                popup = dynamic_cast<FeedbackPopup*>(w);
                if (!popup)
                    ADD_FAILURE() << "opened " << (w ? w->gameObject().name() : std::string("nothing"));
            });
        for (int i = 0; i < 30; ++i) Frame();
        return popup;
    }
    void TapOn(engine::Component& control) {
        Tap(control.gameObject().GetComponent<engine::RectNode>()->GetScreenRect().centre());
    }
};

TEST_F(Feedback, SentTextIsThankedThenThePopupCloses) {
    FeedbackPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    Frame();
    EXPECT_FALSE(popup->sendFeedbackButton->interactable) << "nothing written yet";
    popup->inputField->text = "Adorei o jogo";
    // The button follows the text on a frame, not at the moment the text is set.
    Frame();
    ASSERT_TRUE(popup->sendFeedbackButton->interactable);
    TapOn(*popup->sendFeedbackButton);
    ASSERT_TRUE(StepUntil([&] { return popup->sendingText->text == "Obrigado pelo seu feedback!"; }, 2000));
    EXPECT_FALSE(popup->formObject->activeSelf());
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_EQ(engine::Preferences::Get().GetInt("Rating Opened"), 1);
    EXPECT_FALSE(popup->IsOpen());
}

TEST_F(Feedback, ARefusalIsShownAsTheServiceSaysItAndThePopupStays) {
    ::unsetenv("KORVEX_FEEDBACK_TOKEN");
    FeedbackPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    popup->inputField->text = "Sem token";
    popup->SendFeedback();
    ASSERT_TRUE(StepUntil([&] { return popup->sendingText->text != "Enviando..."; }, 2000));
    EXPECT_EQ(popup->sendingText->text, "the feedback service needs the X-Feedback-Token header");
    // These are the same 90 frames after which a successful send has closed the popup, so finding
    // it open is not just looking too early.
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_TRUE(popup->IsOpen());
    EXPECT_EQ(engine::Preferences::Get().GetInt("Rating Opened"), 0);
}

TEST_F(Feedback, AServiceThatNeverAnswersTimesOutAfterFiveSeconds) {
    SilentHost silent;
    facade().feedbackUrl = silent.url();
    FeedbackPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    popup->inputField->text = "Alô?";
    popup->SendFeedback();
    // At 60 frames a second this is 4 s, short of the five; the next 120 frames bring it to 6 s.
    for (int i = 0; i < 4 * 60; ++i) Frame();
    EXPECT_EQ(popup->sendingText->text, "Enviando...");
    for (int i = 0; i < 2 * 60; ++i) Frame();
    EXPECT_EQ(popup->sendingText->text, "Tempo esgotado: o serviço não respondeu");
    EXPECT_TRUE(popup->IsOpen());
}

}  // namespace
}  // namespace korvex::test
