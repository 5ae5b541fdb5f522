/*
 * Lets the player trade a rewarded video for a larger prize, or refuse and keep the base one.
 * Accepting checks the manager, the network and the advert, then requests the video; only its
 * reward callback closes the popup and runs OnAccept. While a video is pending, watching_ makes
 * both buttons do nothing.
 */
#include "online/MultiplyPrizePopup.h"

#include <string>

#include "engine/ui/FormatPattern.h"
#include "online/MobileAdManager.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"

namespace korvex {

namespace {

// The result overwrites the pattern it was made from: "x{0}" filled with "3" becomes "x3", and a
// later call finds no {0} to replace. Amounts should therefore be set once per popup.
void Fill(engine::Label* label, std::string_view amount) {
    if (label) label->text = engine::FormatPattern(label->text, {amount});
}

}  // namespace

void MultiplyPrizePopup::OnStart() {
    VelmorLib::Audio::SoundManager::PlaySFX("prize_multiply_open");
}

void MultiplyPrizePopup::SetAmounts(std::string_view multiplier, int prize, int total) {
    Fill(multiplierText.Get(), multiplier);
    Fill(labelText.Get(), std::to_string(prize));
    Fill(totalText.Get(), std::to_string(total));
}

void MultiplyPrizePopup::AcceptButtonClick() {
    if (watching_) return;
    using VelmorLib::Popup::PopupManager;
    VelmorLib::Ads::MobileAdManager* ads = VelmorLib::Ads::MobileAdManager::Instance().Get();
    // Without a video to show the player keeps the choice of the base prize: the popup stays open.
    if (!ads || !ads->GetInternetConnection() || !ads->IsRewardedLoaded()) {
        PopupManager::Get().OpenPopup("Connection Fail Accept Only", PopupManager::kOrdinaryLayer);
        return;
    }
    watching_ = true;
    // The popup may be gone when the video ends, so the callbacks hold a Ref and test it instead
    // of capturing `this`.
    engine::Ref<MultiplyPrizePopup> self = RefTo<MultiplyPrizePopup>();
    auto over = [self] {
        if (MultiplyPrizePopup* popup = self.Get()) popup->watching_ = false;
    };
    ads->RequestRewarded(
        std::string(kPlacement), over,
        [self] {
            MultiplyPrizePopup* popup = self.Get();
            if (!popup) return;
            popup->watching_ = false;
            popup->ClosePopup();
            if (popup->OnAccept) popup->OnAccept();
            VelmorLib::Audio::SoundManager::PlaySFX("prize_multiply_ok");
        },
        over);
}

void MultiplyPrizePopup::DenyButton() {
    if (watching_) return;
    ClosePopup();
    VelmorLib::Audio::SoundManager::PlaySFX("prize_multiply_cancel");
}

}  // namespace korvex
