#pragma once

#include <cstdint>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Channel.h"
#include "ui/popup/PopupWindow.h"

namespace VelmorLib::Popup {

/// The in-race pause window: the game stands still from before its first frame until it is
/// closed, then runs on at the time scale it had. Its opener hears the close through OnClose.
/// "Cancel" (Escape, the back key) closes it as its own button does.
class PausePopup : public PopupWindow {
public:
    /// Opened above the pause window.
    std::string settingsPopup = "Settings Popup";
    ENGINE_FIELDS(PausePopup, animator, backgroundImage, settingsPopup)
    ENGINE_METHODS(PausePopup, PauseClose, RestartClicked, HomeClicked, OpenSettingsPopup, OpenFeedback,
                   ClosePopup, OnBeginShow, OnEndShow, OnBeginClose, OnEndClose)

    /// Raised before a restart from the pause window reloads the scene: level play keeps the
    /// daily challenge for the next load of the level.
    static engine::Event<>& RestartRequested();

    /// Closes the window and lets the game run again.
    void PauseClose();
    /// The same level again, at full speed.
    void RestartClicked();
    /// To the main menu, at full speed.
    void HomeClicked();
    void OpenSettingsPopup();
    void OpenFeedback();
    bool Holding() const { return holding_; }

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void Resume();
    void LeaveFor(const std::string& scene);

    float resumeScale_ = 1;
    bool holding_ = false;
    uint64_t openedFrame_ = 0;
};

}  // namespace VelmorLib::Popup
