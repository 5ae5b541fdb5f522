/*
 * Checks the nickname rules as plain functions, then drives the settings and nickname popups
 * through real frames and taps. Each popup test starts with a save named Ana and known sound
 * settings, opens a popup through the manager, and reads the result from the save or the
 * preferences. The facade's clock is moved by hand to pass the waiting period. Preferences are
 * shared by the whole process, so the fixture deletes the keys it touches afterwards.
 */
#include "online/SettingsPopups.h"

#include <gtest/gtest.h>

#include <string>

#include "OnlineFixture.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/RectNode.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "support/CaseName.h"
#include "ui/audio/SoundPreferences.h"

namespace korvex::test {
namespace {

using VelmorLib::Audio::SoundPreferences;
using VelmorLib::Playfab::CleanNickname;
using VelmorLib::Playfab::DaysRemainingText;
using VelmorLib::Playfab::NicknamePopup;
using VelmorLib::Playfab::SettingsPopup;

// The remainder is cut down, not rounded: 3 - 0.5 leaves 2.5, told as 2 days. Below one day it
// turns to hours: 3 - 2.5 leaves 0.5 days, or 12 hours, and 3 - 2.99 leaves about 0.24 hours, told
// as 0. One day keeps the plural word.
TEST(NicknameRules, TheWaitIsToldInHoursOnItsLastDayElseInDays) {
    const struct {
        double since;
        const char* text;
    } cases[] = {{2.5, "12 horas"}, {0.5, "2 dias"}, {0, "3 dias"}, {2.99, "0 horas"}, {1.9, "1 dias"}};
    for (const auto& c : cases) EXPECT_EQ(DaysRemainingText(3, c.since), c.text) << c.since;
}

// Only the outer spaces are repaired. Markup, a control character or 26 letters make the whole
// name empty, and accented letters are accepted.
TEST(NicknameRules, ANicknameIsTrimmedVisibleAndShort) {
    EXPECT_EQ(CleanNickname("  Ana Maria "), "Ana Maria");
    EXPECT_EQ(CleanNickname("   "), "");
    EXPECT_EQ(CleanNickname("<b>Bia</b>"), "");
    EXPECT_EQ(CleanNickname("Caio\x01"), "");
    EXPECT_EQ(CleanNickname(std::string(26, 'x')), "");
    EXPECT_EQ(CleanNickname("Júlia"), "Júlia");
}

// Underscores become spaces before the limit applies. At 10, "Capivara Veloz do Cerrado" would end
// inside a word, so it falls back to "Capivara"; a single long word is cut at the limit instead.
// Angle brackets and control characters are dropped but the letters between them stay, giving
// "iTigo/i". An answer that isn't a list starting with text gives an empty name.
TEST(NicknameRules, ASuggestionIsTheFirstNameMadeFitOrNothing) {
    const struct {
        const char* answer;
        int limit;
        const char* name;
    } cases[] = {
        {R"(["Fox_Swift", "Other"])", 25, "Fox Swift"},
        {R"(["Capivara_Veloz_do_Cerrado"])", 10, "Capivara"},
        {R"(["Supercalifragilistico"])", 8, "Supercal"},
        {R"(["<i>Ti\u0001go</i>"])", 25, "iTigo/i"},
        {R"({"name": "Fox"})", 25, ""},
        {R"([42])", 25, ""},
        {R"([])", 25, ""},
        {"not json", 25, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NicknamePopup::SuggestionFrom(c.answer, c.limit), c.name) << c.answer;
}

class SettingsFlow : public OnlineTest {
protected:
    // The save gets a name but no last_nickname_changed, which is what lets the first test change
    // the nickname at once.
    void SetUp() override {
        saves_ = Spawn("Saves").AddComponent<VelmorLib::Saving::SaveGameManager>();
        saves_->saveGame = std::make_unique<KorvexSave>();
        save().SetData("DisplayName", "Ana");
        SoundPreferences::SetSFXMute(false);
        SoundPreferences::SetSFXVolume(0.4f);
    }
    void TearDown() override {
        engine::Preferences& prefs = engine::Preferences::Get();
        for (const char* key : {"SFXMute", "SFXVolume", "PlayedTutorial", "PlayedTutorial2"})
            prefs.DeleteKey(key);
    }
    // Relies on SetUp having installed a KorvexSave, since the result is dereferenced unchecked.
    KorvexSave& save() { return *saves_->GetSaveGame<KorvexSave>(); }

    // Opens a popup by key and returns it as T, or null when its window is of another type. The
    // callback fills the pointer, and 30 frames pass before it is returned so that the popup can
    // finish opening.
    template <typename T>
    T* Open(const char* key) {
        T* popup = nullptr;
        VelmorLib::Popup::PopupManager::Get().OpenPopup(
            key, 50, [&](VelmorLib::Popup::PopupWindow* w) { popup = dynamic_cast<T*>(w); });
        for (int i = 0; i < 30; ++i) Frame();
        return popup;
    }
    // Taps the centre of the control's screen rectangle, so the press takes the input path instead
    // of calling the handler. The extra frame lets its effects settle.
    void Press(engine::Component& control) {
        Tap(control.gameObject().GetComponent<engine::RectNode>()->GetScreenRect().centre());
        Frame();
    }

    VelmorLib::Saving::SaveGameManager* saves_ = nullptr;
};

TEST_F(SettingsFlow, ANicknameNeverChangedChangesAtOnceThenWaitsTheWholePeriod) {
    auto* popup = Open<SettingsPopup>("Settings Popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->nicknameField->text, "Ana");
    EXPECT_FALSE(popup->nicknameField->readOnly);
    // Setting the text raises no event here; the following frame is what brings up the confirm
    // button.
    popup->nicknameField->text = "  Ana Clara ";
    Frame();
    ASSERT_TRUE(popup->confirmNicknameButton->gameObject().activeSelf());
    Press(*popup->confirmNicknameButton);
    EXPECT_EQ(save().GetData("DisplayName", ""), "Ana Clara") << "trimmed as it is kept";
    EXPECT_TRUE(popup->confirmedCheck->activeSelf());
    EXPECT_EQ(popup->alertA->text, "Aguarde 3 dias para alterar novamente");
    // A Ref turns false once its object is gone, whereas the raw popup pointer can't be tested
    // after closing.
    engine::Ref<SettingsPopup> first = popup->RefTo<SettingsPopup>();
    popup->ClosePopup();
    ASSERT_TRUE(StepUntil([&] { return !first; }, 600)) << "the closed popup is released";

    // Half a day later the field is locked and says what is left of the wait.
    EXPECT_EQ(save().GetData("last_nickname_changed", ""), std::to_string(VelmorLib::Playfab::ToTicks(now_)));
    // Half a day of the three is spent, leaving 2.5 days, shown as 2.
    now_ += std::chrono::hours(12);
    auto* again = Open<SettingsPopup>("Settings Popup");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->nicknameField->readOnly);
    EXPECT_FALSE(again->confirmNicknameButton->gameObject().activeSelf());
    EXPECT_EQ(again->alertA->text, "Aguarde 2 dias para alterar novamente");
    // and on its last day, in hours.
    now_ += std::chrono::hours(48);
    // 12 + 48 hours are 2.5 days since the change, so half a day is left. The method is asked
    // directly because the label was written earlier.
    EXPECT_EQ(again->DaysRemaining(), "12 horas");
}

TEST_F(SettingsFlow, MutingTheEffectsLocksTheirSliderAndUnmutingKeepsTheVolume) {
    auto* popup = Open<SettingsPopup>("Settings Popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_FLOAT_EQ(popup->sfxSlider->value, 0.4f);
    EXPECT_EQ(popup->sfxButton->sprite, "ui/sound_on.png");
    Press(*popup->sfxButton);
    EXPECT_TRUE(SoundPreferences::SFXMuted());
    EXPECT_FALSE(popup->sfxSlider->interactable);
    EXPECT_EQ(popup->sfxButton->sprite, "ui/sound_off.png");
    // Called directly, unlike the tap above, to check that unmuting brings back the 0.4 from
    // SetUp.
    popup->ToggleSFX();
    EXPECT_FALSE(SoundPreferences::SFXMuted());
    EXPECT_TRUE(popup->sfxSlider->interactable);
    EXPECT_FLOAT_EQ(SoundPreferences::EffectsVolume(), 0.4f);
    popup->SFXSliderChange(0.7f);
    EXPECT_FLOAT_EQ(engine::Preferences::Get().GetFloat("SFXVolume"), 0.7f);
}

TEST_F(SettingsFlow, ReplayingTheTutorialClearsBothFlagsAndLetsTimeRun) {
    engine::Preferences::Get().SetInt("PlayedTutorial", 1);
    engine::Preferences::Get().SetInt("PlayedTutorial2", 1);
    auto* popup = Open<SettingsPopup>("Settings Popup");
    ASSERT_NE(popup, nullptr);
    // Stops time as a pause would, so the check below can see the replay set it running again.
    engine::Time::SetScale(0);
    popup->ReplayTutorial();
    // The default of -1 tells a flag written as 0 from a deleted key.
    EXPECT_EQ(engine::Preferences::Get().GetInt("PlayedTutorial", -1), 0);
    EXPECT_EQ(engine::Preferences::Get().GetInt("PlayedTutorial2", -1), 0);
    EXPECT_FLOAT_EQ(engine::Time::Scale(), 1);
}

TEST_F(SettingsFlow, TheNicknamePopupTakesASuggestionAndKeepsTheTypedName) {
    auto* popup = Open<NicknamePopup>("Nickname Popup");
    ASSERT_NE(popup, nullptr);
    Frame();
    EXPECT_FALSE(popup->nextButton->interactable) << "nothing typed";
    popup->GenerateName();
    // The suggestion comes from the service, so frames are stepped until the field fills.
    ASSERT_TRUE(StepUntil([&] { return !popup->nameinput->text.empty(); }, 2000));
    EXPECT_EQ(popup->nameinput->text.find('_'), std::string::npos) << "the service's '_' read as spaces";
    // Typing replaces the suggestion, and the name is saved trimmed before the popup moves to its
    // second step.
    popup->nameinput->text = " Duda ";
    Frame();
    ASSERT_TRUE(popup->nextButton->interactable);
    Press(*popup->nextButton);
    EXPECT_EQ(save().GetData("DisplayName", ""), "Duda");
    EXPECT_FALSE(popup->step1Object->activeSelf());
    EXPECT_TRUE(popup->step2Object->activeSelf());
}

}  // namespace
}  // namespace korvex::test
