/*
 * Carries a popup from opening to release and owns its blurred background. isOpen falls as soon as
 * ClosePopup runs, while inScene stays true until OnEndClose, which the Close animation calls by
 * name. PopupManager watches inScene and closedFrame to decide when to destroy the object. The
 * yes/no and overlay variants add their own triggers and end in the same ClosePopup.
 */
#include "ui/popup/PopupWindow.h"

#include <utility>

#include "engine/core/Time.h"
#include "engine/platform/ExternalLink.h"
#include "ui/popup/BlurRenderer.h"
#include "ui/transition/Transition.h"

namespace VelmorLib::Popup {

void PopupWindow::OnCreate() {
    if (!animator) {
        if (auto* own = GetComponent<engine::Animator>()) animator = own->RefTo<engine::Animator>();
    }
    // Real time: popups open over a paused game (time scale 0) too.
    if (engine::Animator* a = animator.Get()) a->manualUpdate = true;
}

// With manualUpdate set, this call is what moves the animation on, so an override of OnFrame must
// call the base.
void PopupWindow::OnFrame() {
    if (engine::Animator* a = animator.Get()) a->Update(engine::Time::RealDelta());
}

void PopupWindow::OnDestroy() {
    FreeBlur();
}

void PopupWindow::SetBlurRenderer(engine::TextureHandle blur) {
    // Releases the texture of an earlier call, which would otherwise leak once the handle is
    // overwritten.
    FreeBlur();
    blurTexture_ = blur;
    if (!blur.valid()) return;
    if (!backgroundImage) {
        if (auto* own = GetComponent<engine::UiImage>()) backgroundImage = own->RefTo<engine::UiImage>();
    }
    if (engine::UiImage* background = backgroundImage.Get()) {
        background->SetTexture(blur);
        background->color = engine::Color{1, 1, 1, 1};
    }
}

void PopupWindow::FreeBlur() {
    if (!blurTexture_.valid()) return;
    // The image lets go of the texture before it is unloaded, so it does not draw a freed one.
    if (engine::UiImage* background = backgroundImage.Get()) background->ClearTexture();
    Blur::BlurRenderer::FreeBlur(blurTexture_);
    // The empty handle makes a repeat harmless: OnEndClose and OnDestroy both come through here.
    blurTexture_ = {};
}

void PopupWindow::PlayState(std::string_view state) {
    if (engine::Animator* a = animator.Get()) a->Play(state, 0, 0);
}

void PopupWindow::OpenPopup() {
    PlayState("Open");
    if (OnOpen) OnOpen(*this);
    isOpen = true;
}

void PopupWindow::ClosePopup() {
    PlayState("Close");
    // The listener runs before the flag changes, so inside OnClose isOpen still reads true.
    if (OnClose) OnClose(*this);
    isOpen = false;
    // Without a Close animation nothing would ever end it.
    if (!animator.Get()) OnEndClose();
}

void PopupWindow::OnEndClose() {
    // Only the first call counts; a repeat would move closedFrame_ on and delay the release.
    if (!inScene) return;
    inScene = false;
    closedFrame_ = engine::Time::FrameCount();
    FreeBlur();
}

void PopupWindow::OpenExternalLink(std::string_view link) {
    engine::OpenExternalLink(link);
}

void PopupWindow::TransitionTo(std::string_view sceneName) {
    Transitions::Transition::Goto(sceneName);
}

void YesNoPopup::YesClicked() {
    // Stored before the callbacks, so OnYes and OnClose can already read the answer.
    popupResponse = YesNoPopupResponse::Yes;
    if (OnYes) OnYes();
    if (closeOnYes) ClosePopup();
}

void YesNoPopup::NoClicked() {
    popupResponse = YesNoPopupResponse::No;
    if (OnNo) OnNo();
    if (closeOnNo) ClosePopup();
}

void YesNoPopup::CloseClicked() {
    popupResponse = YesNoPopupResponse::Cancel;
    ClosePopup();
}

void OverlayPopup::OpenPrize(std::string sprite) {
    if (engine::UiImage* image = prizeImage.Get()) image->sprite = std::move(sprite);
    StartRoutine([](OverlayPopup* self) -> engine::Routine {
        // Real time, so the prize also goes away while the game is paused.
        co_await engine::WaitRealSeconds(self->showSeconds);
        self->ClosePopup();
    }(this));
}

}  // namespace VelmorLib::Popup
