/*
 * Offers to raise a prize by watching a rewarded video: accepting plays one and runs OnAccept only
 * when it was rewarded, while declining just closes. The popup pays nothing itself; its opener
 * sets OnAccept, waits for the close and pays.
 */
#include "frontend/MultiplyPrizePopup.h"

#include <string>

#include "engine/ui/FormatPattern.h"
#include "online/PlayfabManager.h"
#include "online/RewardedVideos.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"

namespace korvex {

namespace {

// The label's own text is the pattern and the result replaces it: "{0}" becomes "50" with no
// placeholder left, so SetAmounts fills a popup once.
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
    VelmorLib::Ads::RewardedVideos* videos = VelmorLib::Ads::RewardedVideos::Current();
    const auto* facade = VelmorLib::Playfab::PlayfabManager::Instance().Get();
    const bool offline = facade && facade->simulateInternetLoss;
    // Without a video the player keeps the choice of the base prize: the popup stays open.
    if (offline || !videos || !videos->IsRewardedLoaded()) {
        PopupManager::Get().OpenPopup("Connection Fail Accept Only", PopupManager::kOrdinaryLayer);
        return;
    }
    watching_ = true;
    engine::Ref<MultiplyPrizePopup> self = RefTo<MultiplyPrizePopup>();
    videos->ShowRewarded(kPlacement, [self](bool rewarded) {
        // The video can outlast the popup, so the callback does nothing once the Ref yields null.
        MultiplyPrizePopup* popup = self.Get();
        if (!popup) return;
        popup->watching_ = false;
        if (!rewarded) return;
        // The close and OnAccept share one callback: an opener waiting for isOpen to fall then
        // reads the prize OnAccept set.
        popup->ClosePopup();
        if (popup->OnAccept) popup->OnAccept();
        VelmorLib::Audio::SoundManager::PlaySFX("prize_multiply_ok");
    });
}

void MultiplyPrizePopup::DenyButton() {
    if (watching_) return;
    ClosePopup();
    VelmorLib::Audio::SoundManager::PlaySFX("prize_multiply_cancel");
}

}  // namespace korvex
