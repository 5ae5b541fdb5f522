#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/RenderHandles.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"

namespace VelmorLib::Popup {

class PopupWindow;
using PopupEvent = std::function<void(PopupWindow& sender)>;

/// Base of every popup: "Open"/"Close" animator states whose events call OnBeginShow,
/// OnEndShow, OnBeginClose and OnEndClose by name.
class PopupWindow : public engine::Component {
public:
    bool isOpen = false;
    bool inScene = true;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::UiImage> backgroundImage;
    PopupEvent OnOpen;
    PopupEvent OnClose;
    ENGINE_FIELDS(PopupWindow, animator, backgroundImage)
    ENGINE_METHODS(PopupWindow, ClosePopup, OnBeginShow, OnEndShow, OnBeginClose, OnEndClose)

    virtual void OpenPopup();
    virtual void ClosePopup();
    bool IsOpen() const { return isOpen; }
    /// Shows `blur` (the blurred screen, owned by the popup from now on) on backgroundImage;
    /// an empty handle (headless) keeps the template's plain dimmed background.
    void SetBlurRenderer(engine::TextureHandle blur);
    engine::TextureHandle blurTexture() const { return blurTexture_; }
    bool InScene() const { return inScene; }

    /// Opens an http or https link in the browser; any other link is refused and logged.
    void OpenExternalLink(std::string_view link);
    /// Leaves for `sceneName` under the default scene transition.
    void TransitionTo(std::string_view sceneName);

    virtual void OnBeginShow() {}
    virtual void OnEndShow() {}
    virtual void OnBeginClose() {}
    virtual void OnEndClose();

    /// The frame OnEndClose ran in; the manager releases the popup on a later frame.
    uint64_t closedFrame() const { return closedFrame_; }

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void FreeBlur();
    void PlayState(std::string_view state);
    uint64_t closedFrame_ = 0;
    engine::TextureHandle blurTexture_;
};

enum class YesNoPopupResponse { Yes = 0, No = 1, Cancel = 2 };

/// The generic question: the opener fills the texts, waits while isOpen, reads popupResponse.
class YesNoPopup : public PopupWindow {
public:
    bool closeOnYes = true;
    bool closeOnNo = true;
    std::function<void()> OnYes;
    std::function<void()> OnNo;
    engine::Ref<engine::Label> titleText;
    engine::Ref<engine::Label> descText;
    YesNoPopupResponse popupResponse = YesNoPopupResponse::Cancel;
    ENGINE_FIELDS(YesNoPopup, animator, backgroundImage, closeOnYes, closeOnNo, titleText, descText)
    ENGINE_METHODS(YesNoPopup, YesClicked, NoClicked, CloseClicked, ClosePopup, OnBeginShow, OnEndShow,
                   OnBeginClose, OnEndClose)

    void YesClicked();
    void NoClicked();
    void CloseClicked();
};

/// Briefly shows a prize picture, then closes by itself.
class OverlayPopup : public PopupWindow {
public:
    engine::Ref<engine::UiImage> prizeImage;
    float showSeconds = 2;
    ENGINE_FIELDS(OverlayPopup, animator, backgroundImage, prizeImage, showSeconds)
    ENGINE_METHODS(OverlayPopup, ClosePopup, OnBeginShow, OnEndShow, OnBeginClose, OnEndClose)

    /// Shows `sprite` (a sprite address) for showSeconds of real time, then closes.
    void OpenPrize(std::string sprite);
};

}  // namespace VelmorLib::Popup
