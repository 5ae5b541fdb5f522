#include "ui/popup/PausePopup.h"

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/Transition.h"

namespace VelmorLib::Popup {

void PausePopup::OnStart() {
    resumeScale_ = engine::Time::Scale();
    // Opened over a game that is already stopped, it has no speed of its own to give back.
    if (resumeScale_ == 0) resumeScale_ = 1;
    engine::Time::SetScale(0);
    holding_ = true;
    openedFrame_ = engine::Time::FrameCount();
}

void PausePopup::OnFrame() {
    PopupWindow::OnFrame();
    // The press that opened the window must not close it again in the same frame.
    if (isOpen && engine::Time::FrameCount() != openedFrame_ && engine::Input::GetButtonDown("Cancel"))
        PauseClose();
}

void PausePopup::PauseClose() {
    if (!isOpen) return;
    ClosePopup();
    Resume();
    Audio::SoundManager::PlaySFX("pause_toggle");
}

namespace {

struct Statics {
    engine::Event<> restartRequested;
};

}  // namespace

engine::Event<>& PausePopup::RestartRequested() {
    return engine::EngineState<Statics>().restartRequested;
}

void PausePopup::RestartClicked() {
    RestartRequested()();
    LeaveFor(engine::Engine::Current().activeScene().path());
}

void PausePopup::HomeClicked() {
    LeaveFor("Main Menu");
}

void PausePopup::LeaveFor(const std::string& scene) {
    // Whatever the window found, the next scene runs at full speed.
    holding_ = false;
    engine::Time::SetScale(1);
    if (!scene.empty()) Transitions::Transition::Goto(scene);
    ClosePopup();
    Audio::SoundManager::PlaySFX("button_press");
}

void PausePopup::OpenSettingsPopup() {
    Audio::SoundManager::PlaySFX("button_press");
    // Above this window.
    PopupManager::Get().OpenPopup(settingsPopup, 100);
}

void PausePopup::OpenFeedback() {
    PopupManager::Get().OpenPopup("FastFeedbackPopup", PopupManager::kOrdinaryLayer);
}

void PausePopup::Resume() {
    if (!holding_) return;
    holding_ = false;
    engine::Time::SetScale(resumeScale_);
}

void PausePopup::OnDestroy() {
    // Taken down without being closed (the scene went): the game must not stay stopped.
    Resume();
    PopupWindow::OnDestroy();
}

}  // namespace VelmorLib::Popup
