#pragma once

#include <cstdint>

#include "engine/content/ComponentRegistry.h"
#include "ui/popup/PopupWindow.h"

namespace VelmorLib::Popup {

/// The in-race pause window: the game stands still from before its first frame until it is
/// closed, then runs on at the time scale it had. Its opener hears the close through OnClose.
/// "Cancel" (Escape, the back key) closes it as its own button does.
class PausePopup : public PopupWindow {
public:
    ENGINE_FIELDS(PausePopup, animator, backgroundImage)
    ENGINE_METHODS(PausePopup, PauseClose, ClosePopup, OnBeginShow, OnEndShow, OnBeginClose, OnEndClose)

    /// Closes the window and lets the game run again.
    void PauseClose();
    bool Holding() const { return holding_; }

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void Resume();

    float resumeScale_ = 1;
    bool holding_ = false;
    uint64_t openedFrame_ = 0;
};

}  // namespace VelmorLib::Popup
