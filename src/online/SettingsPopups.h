#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiImage.h"
#include "online/BackendRecords.h"
#include "ui/popup/PopupWindow.h"

namespace korvex {
class KorvexSave;
}

namespace VelmorLib::Playfab {

/// A nickname as the game keeps it: trimmed, 1 to 25 visible characters, no markup; empty when
/// `raw` cannot be one.
std::string CleanNickname(std::string_view raw);

/// "12 horas" or "2 dias": what is left of a waiting period of `periodDays` after `sinceDays`.
std::string DaysRemainingText(int periodDays, double sinceDays);

/// Sound and music switches and volumes, the nickname with its waiting period, the tutorial
/// replay, deleting the player's data and the version text.
class SettingsPopup : public VelmorLib::Popup::PopupWindow {
public:
    engine::Ref<engine::UiImage> sfxButton;
    engine::Ref<engine::UiImage> bgmButton;
    engine::Ref<engine::Slider> sfxSlider;
    engine::Ref<engine::Slider> bgmSlider;
    std::string sfxOn, sfxOff, bgmOn, bgmOff;
    engine::Ref<engine::TextInput> nicknameField;
    engine::Ref<engine::Button> confirmNicknameButton;
    engine::Ref<engine::GameObject> confirmedCheck;
    engine::Ref<engine::GameObject> lockObject;
    engine::Ref<engine::Label> alertA;
    engine::Ref<engine::Label> alertB;
    engine::Ref<engine::Label> versionText;
    engine::Ref<engine::RectNode> shakeTransform;
    /// The scene a tutorial replay goes through: the start-up loader's, which sends a player
    /// without the tutorial flags to the tutorial courses.
    std::string tutorialRoute = "Startup";
    ENGINE_FIELDS(SettingsPopup, animator, backgroundImage, sfxButton, bgmButton, sfxSlider, bgmSlider, sfxOn,
                  sfxOff, bgmOn, bgmOff, nicknameField, confirmNicknameButton, confirmedCheck, lockObject,
                  alertA, alertB, versionText, shakeTransform, tutorialRoute)
    ENGINE_METHODS(SettingsPopup, CloseWithSound, ToggleSFX, ToggleBGM, ChangeNickname, WindowShake,
                   ReplayTutorial, DeleteSaveClick, ClosePopup, OnBeginShow, OnEndShow, OnBeginClose,
                   OnEndClose)

    bool nicknameChanged = false;
    bool locked = false;
    engine::Vec2 originalPosition;

    void CloseWithSound();
    void ToggleSFX();
    void ToggleBGM();
    void SFXSliderChange(float value);
    void BGMSliderChange(float value);
    void ChangeNickname();
    void WindowShake();
    void ReplayTutorial();
    void DeleteSaveClick();
    /// Days since "last_nickname_changed" (since 0001-01-01 without one).
    double DaysSinceLastNicknameChanged() const;
    std::string DaysRemaining() const;

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void ShowSwitches();
    bool Waiting() const;
    engine::Routine Shake(float intensity);
    engine::Routine DeleteSave();

    korvex::KorvexSave* saveGame_ = nullptr;
    engine::RoutineHandle shaking_;
    engine::RoutineHandle deleting_;
};

/// The first start's nickname: the player types one or takes a suggestion, then goes on.
class NicknamePopup : public VelmorLib::Popup::PopupWindow {
public:
    engine::Ref<engine::TextInput> nameinput;
    engine::Ref<engine::Button> nextButton;
    engine::Ref<engine::Button> generateRandomButton;
    engine::Ref<engine::GameObject> step1Object;
    engine::Ref<engine::GameObject> step2Object;
    /// "http://host:port" of the name suggestions; empty: the game's own service.
    std::string nameServiceUrl;
    /// Real seconds a suggestion may take.
    float suggestionTimeoutSeconds = 5;
    ENGINE_FIELDS(NicknamePopup, animator, backgroundImage, nameinput, nextButton, generateRandomButton,
                  step1Object, step2Object, nameServiceUrl, suggestionTimeoutSeconds)
    ENGINE_METHODS(NicknamePopup, OnNextClick, GenerateName, SkipToStep2, ClosePopup, OnBeginShow, OnEndShow,
                   OnBeginClose, OnEndClose)

    bool updating = false;

    void OnNextClick();
    void GenerateName();
    void SkipToStep2();
    void ChangeNickname();

    /// The suggestion a name service's answer gives for an input of `limit` characters: its first
    /// name, '_' as spaces, cut to its first word and then to the limit; empty when the answer is
    /// not a JSON array of text or holds no usable name.
    static std::string SuggestionFrom(const std::string& answer, int limit);

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    engine::Routine Suggest();

    korvex::KorvexSave* saveGame_ = nullptr;
    engine::RoutineHandle suggesting_;
};

}  // namespace VelmorLib::Playfab
