#pragma once

#include <functional>
#include <string_view>

#include "engine/content/Fields.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"
#include "ui/popup/PopupWindow.h"

namespace korvex {

/// Offers to raise a prize for a rewarded video. The opener fills the labels, sets OnAccept,
/// waits while the popup is open and pays the larger prize if OnAccept ran. Denying, or a video
/// that cannot be had, leaves the base prize.
class MultiplyPrizePopup : public VelmorLib::Popup::PopupWindow {
public:
    static constexpr std::string_view kAddress = "Multiply Prize Popup";
    static constexpr std::string_view kPlacement = "prize_trophy";

    /// Their initial texts are patterns, {0} the amount.
    engine::Ref<engine::Label> multiplierText;
    engine::Ref<engine::Label> labelText;
    engine::Ref<engine::Label> totalText;
    engine::Ref<engine::UiImage> prizeImage;
    ENGINE_FIELDS(MultiplyPrizePopup, animator, backgroundImage, multiplierText, labelText, totalText,
                  prizeImage)
    ENGINE_METHODS(MultiplyPrizePopup, AcceptButtonClick, DenyButton, ClosePopup, OnBeginShow, OnEndShow,
                   OnBeginClose, OnEndClose)

    /// Runs when the multiplied prize has been earned.
    std::function<void()> OnAccept;

    /// Writes each amount into its label's pattern.
    void SetAmounts(std::string_view multiplier, int prize, int total);

    void AcceptButtonClick();
    void DenyButton();

protected:
    void OnStart() override;

private:
    bool watching_ = false;
};

}  // namespace korvex
