/*
 * Runs two popup windows that edit the player's name, sound volumes and stored data. Both nickname
 * paths clean the typed text with CleanNickname, put the name and the time of the change into the
 * live save with StoreNickname, then write it out with WriteSave. That stored time is the state
 * they share: it decides whether the settings window accepts another change. OnStart must run
 * first, since it fetches the save pointer the other methods read; after that OnFrame derives
 * button and lock visibility from a few flags that the click handlers set. Slow work, such as the
 * shake, the delete question and the name suggestion, runs in routines that are not started again
 * while one is running.
 */
#include "online/SettingsPopups.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "backend/core/Text.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Utf8.h"
#include "online/AnalyticsManager.h"
#include "online/AppRestarter.h"
#include "online/BackendClient.h"
#include "online/PlayfabManager.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "ui/audio/SoundManager.h"
#include "ui/audio/SoundPreferences.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/Transition.h"

namespace VelmorLib::Playfab {
namespace {

using VelmorLib::Audio::SoundManager;
using VelmorLib::Audio::SoundPreferences;

// One day in the units ToTicks returns: 24 * 3600 seconds at 10,000,000 ticks each.
constexpr double kTicksPerDay = 864'000'000'000.0;

// Null when there is no save manager, so callers have to test the result. The pointer is borrowed
// from the manager.
korvex::KorvexSave* LiveSave() {
    auto* manager = VelmorLib::Saving::SaveGameManager::Instance();
    return manager ? manager->GetSaveGame<korvex::KorvexSave>() : nullptr;
}

// Separate from StoreNickname, which changes only the record in memory; a caller that wants the
// name kept has to call this afterwards.
void WriteSave() {
    if (auto* manager = VelmorLib::Saving::SaveGameManager::Instance()) manager->SaveGame();
}

// Falls back to 3 days when no settings are available, so the waiting rule still holds.
int NicknamePeriodDays() {
    const korvex::KorvexSettings* settings = korvex::KorvexSettings::GetDefaultSettings();
    return settings ? settings->daysToChangeNickname : 3;
}

// The two keys are written together because the waiting period is measured from the second one. A
// name stored without its time would leave the old period in force.
void StoreNickname(korvex::KorvexSave& save, const std::string& name, DateTime now) {
    save.SetData("DisplayName", name);
    save.SetData("last_nickname_changed", std::to_string(ToTicks(now)));
}

void SendEvent(const char* name) {
    if (auto* analytics = VelmorLib::Analytics::AnalyticsManager::Instance().Get())
        analytics->SendEvent(name);
}

}  // namespace

// An empty result means the text was refused. Callers test for that instead of seeing the reason,
// and store the returned name rather than the typed one.
std::string CleanNickname(std::string_view raw) {
    const korvex::backend::DisplayNameCheck check = korvex::backend::CheckDisplayName(raw);
    return check.error.empty() ? check.name : std::string();
}

// Under one day the rest is given in hours, otherwise in whole days, both cut down rather than
// rounded. With a period of 3, 2.5 days elapsed leaves 0.5 and gives "12 horas"; 1.2 elapsed
// leaves 1.8 and gives "1 dias".
std::string DaysRemainingText(int periodDays, double sinceDays) {
    const float d = static_cast<float>(periodDays - sinceDays);
    if (d < 1) return std::to_string(static_cast<int>(std::trunc(d * 24))) + " horas";
    return std::to_string(static_cast<int>(std::trunc(d))) + " dias";
}

// --- settings ----------------------------------------------------------------------------------

double SettingsPopup::DaysSinceLastNicknameChanged() const {
    // Stays 0 without a save or a stored time, and strtoll also gives 0 for text that holds no
    // number. The elapsed time then counts from tick zero, far longer than a period of a few days,
    // so a first change is not held back.
    int64_t last = 0;
    if (saveGame_)
        if (auto text = saveGame_->GetData("last_nickname_changed"))
            last = std::strtoll(text->c_str(), nullptr, 10);
    return static_cast<double>(ToTicks(PlayfabManager::Now()) - last) / kTicksPerDay;
}

std::string SettingsPopup::DaysRemaining() const {
    return DaysRemainingText(NicknamePeriodDays(), DaysSinceLastNicknameChanged());
}

// The limit is inclusive: with a period of 3, exactly 3.0 days still counts as waiting.
bool SettingsPopup::Waiting() const {
    return DaysSinceLastNicknameChanged() <= NicknamePeriodDays();
}

void SettingsPopup::OnStart() {
    // Has to come before Waiting below, which reads the time of the last change through this
    // pointer.
    saveGame_ = LiveSave();
    if (engine::TextInput* field = nicknameField.Get()) {
        field->text = saveGame_ ? saveGame_->GetData("DisplayName", "") : "";
        field->characterLimit = static_cast<int>(korvex::backend::kMaxDisplayNameLength);
        if (Waiting()) {
            field->readOnly = true;
            if (confirmNicknameButton) confirmNicknameButton->gameObject().SetActive(false);
            if (engine::Label* alert = alertA.Get()) {
                alert->text = "Aguarde " + DaysRemaining() + " para alterar novamente";
                alert->gameObject().SetActive(true);
            }
        }
    }
    if (engine::Slider* slider = sfxSlider.Get()) {
        // The stored volume is put in before the listener is attached, so filling the slider in
        // does not count as a change by the player.
        slider->value = SoundPreferences::EffectsVolume();
        slider->onValueChanged.push_back([this](float v) { SFXSliderChange(v); });
    }
    if (engine::Slider* slider = bgmSlider.Get()) {
        slider->value = SoundPreferences::MusicVolume();
        slider->onValueChanged.push_back([this](float v) { BGMSliderChange(v); });
    }
    ShowSwitches();
    // The rest position, taken before any shake has moved the panel. Shake offsets from it and
    // OnFrame eases back to it.
    if (engine::RectNode* panel = shakeTransform.Get()) originalPosition = panel->anchoredPosition;
    if (engine::Label* version = versionText.Get()) {
        const PlayfabManager* facade = PlayfabManager::Instance().Get();
        const korvex::KorvexSettings* settings = korvex::KorvexSettings::GetDefaultSettings();
        version->text = "Version " + (facade ? facade->applicationVersion : std::string(KORVEX_APP_VERSION)) +
                        "\nBuild " + std::to_string(settings ? settings->buildVersion : 0) + "\nChangeset " +
                        std::to_string(settings ? settings->changeset : 0);
    }
}

// Reads the mute flags back from SoundPreferences, so it must be called after they change. A muted
// channel keeps its slider value but the slider cannot be moved.
void SettingsPopup::ShowSwitches() {
    const bool sfxMuted = SoundPreferences::SFXMuted();
    const bool bgmMuted = SoundPreferences::BGMMuted();
    if (engine::UiImage* image = sfxButton.Get()) image->sprite = sfxMuted ? sfxOff : sfxOn;
    if (engine::UiImage* image = bgmButton.Get()) image->sprite = bgmMuted ? bgmOff : bgmOn;
    if (engine::Slider* slider = sfxSlider.Get()) slider->interactable = !sfxMuted;
    if (engine::Slider* slider = bgmSlider.Get()) slider->interactable = !bgmMuted;
}

void SettingsPopup::OnFrame() {
    PopupWindow::OnFrame();
    if (engine::Button* confirm = confirmNicknameButton.Get()) {
        const std::string typed = nicknameField ? nicknameField->text : std::string();
        const std::string current = saveGame_ ? saveGame_->GetData("DisplayName", "") : "";
        const bool field = nicknameField && !nicknameField->readOnly;
        // Decided anew each frame, which overrides what OnStart set. The button shows for an
        // editable field whose text is neither empty nor the stored name, until a change has gone
        // through. A locked window keeps it visible whatever the field holds.
        confirm->gameObject().SetActive(locked ||
                                        (field && !typed.empty() && typed != current && !nicknameChanged));
    }
    if (engine::GameObject* lock = lockObject.Get()) lock->SetActive(locked);
    // Covers a fifth of the remaining distance per frame at 60 frames a second, scaled by the
    // frame time: a panel 10 units off is 8 off after one frame and 6.4 after two. This is also
    // what settles the panel once Shake ends.
    if (engine::RectNode* panel = shakeTransform.Get())
        panel->anchoredPosition +=
            (originalPosition - panel->anchoredPosition) / 5.0f * engine::Time::Delta() * 60.0f;
}

void SettingsPopup::CloseWithSound() {
    SoundManager::PlaySFX("button_press");
    ClosePopup();
}

void SettingsPopup::ToggleSFX() {
    // Played before the flag flips, so the press is requested under the old mute state.
    SoundManager::PlaySFX("button_press");
    SoundPreferences::SetSFXMute(!SoundPreferences::SFXMuted());
    ShowSwitches();
    // The preference alone is only stored; this call makes the sound manager take it up.
    SoundManager::UpdateVolume();
}

void SettingsPopup::ToggleBGM() {
    SoundManager::PlaySFX("button_press");
    SoundPreferences::SetBGMMute(!SoundPreferences::BGMMuted());
    ShowSwitches();
    SoundManager::UpdateVolume();
}

void SettingsPopup::SFXSliderChange(float value) {
    SoundPreferences::SetSFXVolume(value);
    SoundManager::UpdateVolume();
}

void SettingsPopup::BGMSliderChange(float value) {
    SoundPreferences::SetBGMVolume(value);
    SoundManager::UpdateVolume();
}

void SettingsPopup::ChangeNickname() {
    const std::string waitText =
        "Aguarde " + std::to_string(NicknamePeriodDays()) + " dias para alterar novamente";
    // Checked before the waiting period, so a refused name returns early without setting
    // nicknameChanged or locked, and the confirm button stays usable.
    const std::string name = CleanNickname(nicknameField ? nicknameField->text : std::string());
    if (name.empty()) {
        // Nothing that could be a name is kept; the player may try another.
        if (engine::Label* alert = alertB.Get()) {
            alert->text = "Apelido inválido";
            alert->gameObject().SetActive(true);
        }
        return;
    }
    // Asked again at the click, since OnStart's answer may be old. Storing the name below restarts
    // the period, so from then on Waiting is true.
    if (!Waiting() && saveGame_) {
        StoreNickname(*saveGame_, name, PlayfabManager::Now());
        WriteSave();
        // Shows the cleaned name, which may differ from what was typed.
        if (nicknameField) nicknameField->text = name;
        if (engine::Label* alert = alertA.Get()) {
            alert->text = waitText;
            alert->gameObject().SetActive(true);
        }
        if (engine::GameObject* check = confirmedCheck.Get()) check->SetActive(true);
    } else {
        if (engine::Label* alert = alertB.Get()) {
            alert->text = waitText;
            alert->gameObject().SetActive(true);
        }
        // OnFrame turns this into the visible lock object and keeps the confirm button on screen,
        // while the next line stops it from being pressed.
        locked = true;
        if (confirmNicknameButton) confirmNicknameButton->interactable = false;
    }
    nicknameChanged = true;
}

// Shakes only while a change is refused, and a running shake is left to finish instead of being
// restarted.
void SettingsPopup::WindowShake() {
    if (Waiting() && !shaking_.IsRunning()) shaking_ = StartRoutine(Shake(20));
}

// Each frame places the panel at a random offset from the rest position, so offsets do not add up.
// The reach fades linearly over half a second: at 60 frames a second an intensity of 20 allows up
// to 20 units at the start and 10 after 0.25 seconds.
engine::Routine SettingsPopup::Shake(float intensity) {
    const float started = engine::Time::GameTime();
    while (engine::Time::GameTime() - started < 0.5f) {
        const float left = 0.5f - (engine::Time::GameTime() - started);
        if (engine::RectNode* panel = shakeTransform.Get())
            panel->anchoredPosition = originalPosition + engine::Rng().InsideUnitCircle() * intensity *
                                                             (left / 0.5f) * engine::Time::Delta() * 60.0f;
        co_await engine::NextFrame();
    }
}

void SettingsPopup::ReplayTutorial() {
    engine::Preferences& prefs = engine::Preferences::Get();
    prefs.SetInt("PlayedTutorial2", 0);
    prefs.SetInt("PlayedTutorial", 0);
    // Left from a paused race, the tutorial must not start frozen.
    engine::Time::SetScale(1);
    VelmorLib::Transitions::Transition::Goto(tutorialRoute);
    SoundManager::PlaySFX("button_press");
    ClosePopup();
}

// The routine lasts as long as the question is open, so repeated clicks do not stack a second one.
void SettingsPopup::DeleteSaveClick() {
    if (!deleting_.IsRunning()) deleting_ = StartRoutine(DeleteSave());
}

engine::Routine SettingsPopup::DeleteSave() {
    VelmorLib::Popup::PopupWindow* window =
        co_await VelmorLib::Popup::PopupManager::Get().OpenPopupRoutine("MessageYesNo", 50);
    // The cast also yields null when no window was opened, so one test covers both cases and
    // nothing is deleted.
    auto* question = dynamic_cast<VelmorLib::Popup::YesNoPopup*>(window);
    if (!question) co_return;
    if (question->titleText) question->titleText->text = "Deseja realmente deletar seus dados?";
    if (question->descText)
        question->descText->text = "Todos os seus dados serão deletados. Esta ação não pode ser desfeita.";
    // The window may be destroyed while this routine waits across frames, so it is watched through
    // a Ref rather than the raw pointer.
    engine::Ref<VelmorLib::Popup::YesNoPopup> asked = question->RefTo<VelmorLib::Popup::YesNoPopup>();
    while (asked && asked->isOpen) co_await engine::NextFrame();
    // The loop ends either because the window is gone or because it closed, hence the second test
    // of the reference. Anything but an explicit Yes leaves the data alone.
    if (!asked || asked->popupResponse != VelmorLib::Popup::YesNoPopupResponse::Yes) co_return;
    if (auto* manager = VelmorLib::Saving::SaveGameManager::Instance())
        manager->ResetSave<korvex::KorvexSave>();
    engine::Preferences::Get().DeleteAll();
    // Comes last, so the restarted app finds the save already reset and the preferences cleared.
    if (AppRestarter* restarter = AppRestarter::Instance().Get()) restarter->RestartApp();
}

// --- nickname ----------------------------------------------------------------------------------

std::string NicknamePopup::SuggestionFrom(const std::string& answer, int limit) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an array
    // and so falls out at the next check with an empty name.
    const nlohmann::json names = nlohmann::json::parse(answer, nullptr, false);
    if (!names.is_array() || names.empty() || !names.front().is_string()) return {};
    const std::string raw = engine::utf8::Repaired(names.front().get<std::string>());
    std::string name;
    for (size_t at = 0; at < raw.size();) {
        const char32_t c = engine::utf8::Next(raw, at);
        // Drops control characters and angle brackets; underscores become spaces below, which also
        // gives the shortening step a place to cut.
        if (c < 0x20 || c == 0x7F || c == '<' || c == '>') continue;
        engine::utf8::Append(name, c == '_' ? U' ' : c);
    }
    name = CleanNickname(name);
    const size_t max = limit > 0 ? static_cast<size_t>(limit) : korvex::backend::kMaxDisplayNameLength;
    // Too long a name is first cut to its first word, then by length if that is still too long.
    // With a limit of 5, "Ana_Maria" becomes "Ana Maria" and then "Ana". Without a space, find
    // returns npos, substr keeps the whole name and the next line cuts it.
    if (engine::utf8::Length(name) > max) name = name.substr(0, name.find(' '));
    // OffsetOf turns the character limit into a byte offset, so the cut does not split a
    // multi-byte character.
    if (engine::utf8::Length(name) > max) name = name.substr(0, engine::utf8::OffsetOf(name, max));
    return name;
}

void NicknamePopup::OnStart() {
    SendEvent("tutorial_nick_open");
    saveGame_ = LiveSave();
    // Only a field without a limit of its own gets the default; SuggestionFrom later shortens to
    // the same number.
    if (engine::TextInput* input = nameinput.Get(); input && input->characterLimit <= 0)
        input->characterLimit = static_cast<int>(korvex::backend::kMaxDisplayNameLength);
}

void NicknamePopup::OnFrame() {
    PopupWindow::OnFrame();
    if (engine::Button* next = nextButton.Get())
        next->interactable = updating || (nameinput && !CleanNickname(nameinput->text).empty());
}

void NicknamePopup::OnNextClick() {
    if (updating) return;
    // Set before the change so that further clicks are ignored. ChangeNickname clears it when
    // nothing was stored; after a success it stays set.
    updating = true;
    ChangeNickname();
    SendEvent("tutorial_nick_next");
}

void NicknamePopup::ChangeNickname() {
    const std::string name = CleanNickname(nameinput ? nameinput->text : std::string());
    if (name.empty() || !saveGame_) {
        updating = false;
        return;
    }
    // No waiting period is checked here, but the stored time starts the one the settings window
    // enforces.
    StoreNickname(*saveGame_, name, PlayfabManager::Now());
    WriteSave();
    SkipToStep2();
}

void NicknamePopup::SkipToStep2() {
    if (engine::GameObject* step1 = step1Object.Get()) step1->SetActive(false);
    if (engine::GameObject* step2 = step2Object.Get()) step2->SetActive(true);
}

void NicknamePopup::GenerateName() {
    if (!suggesting_.IsRunning()) suggesting_ = StartRoutine(Suggest());
}

engine::Routine NicknamePopup::Suggest() {
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!facade) co_return;
    BackendRequest request;
    request.path = nameServiceUrl + "/names/?count=1";
    request.authorized = false;
    // The body is wanted as raw text in answer.bytes, which SuggestionFrom parses itself.
    request.textAnswer = true;
    auto asking = facade->AnswerWithin(std::move(request), suggestionTimeoutSeconds);
    const BackendAnswer answer = co_await asking;
    // A failed or late suggestion changes nothing.
    if (answer.error) co_return;
    // Looked up only after the wait, because the field may have gone in the meantime.
    engine::TextInput* input = nameinput.Get();
    if (!input) co_return;
    // An unusable suggestion comes back empty and leaves what the player typed in place.
    if (std::string name = SuggestionFrom(answer.bytes, input->characterLimit); !name.empty())
        input->text = name;
}

}  // namespace VelmorLib::Playfab
