#include "ui/popup/PausePopup.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "ui/audio/SoundManager.h"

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
