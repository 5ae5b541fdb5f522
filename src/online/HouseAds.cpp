/*
 * Shows the game's own adverts on a popup card with a countdown. The adapter picks the next advert
 * and asks the popup manager for a window; once that opens, Play hands the card its text, time and
 * callbacks. The card then counts down each frame until the time runs out or the player skips, and
 * both ways go through End. A request that can't be shown reports through the display error
 * callback instead.
 */
#include "online/HouseAds.h"

#include <cmath>
#include <vector>

#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "persistence/settings/KorvexSettings.h"
#include "ui/popup/PopupManager.h"

namespace VelmorLib::Ads {

// A negative time counts as 0, so such a card finishes on its next frame. Both callbacks are
// stored before `playing_` lets OnFrame and SkipClicked use them.
void HouseAdPopup::Play(const HouseAdvert& advert, float seconds, bool rewarded, AdCallback onFinished,
                        AdCallback onSkipped) {
    if (engine::Label* headline = headlineText.Get()) headline->text = advert.headline;
    if (engine::Label* body = bodyText.Get()) body->text = advert.body;
    left_ = std::max(0.0f, seconds);
    rewarded_ = rewarded;
    onFinished_ = std::move(onFinished);
    onSkipped_ = std::move(onSkipped);
    playing_ = true;
    ShowCountdown();
}

void HouseAdPopup::ShowCountdown() {
    engine::Label* countdown = countdownText.Get();
    if (!countdown) return;
    // Rounded up, so 4.2 seconds left show as 5 and the last fraction shows as 1, not 0.
    const int seconds = static_cast<int>(std::ceil(left_));
    countdown->text =
        rewarded_ ? "Recompensa em " + std::to_string(seconds) : "Fecha em " + std::to_string(seconds);
}

void HouseAdPopup::OnFrame() {
    PopupWindow::OnFrame();
    if (!playing_) return;
    // Real time: the game under the card may stand paused.
    left_ -= engine::Time::RealDelta();
    if (left_ > 0) {
        ShowCountdown();
        return;
    }
    left_ = 0;
    End(onFinished_);
}

void HouseAdPopup::SkipClicked() {
    // Once the advert has ended `playing_` is false, so a late click can't run a second callback.
    if (playing_) End(onSkipped_);
}

// `callback` refers to one of the two members, so it is moved out before both are cleared.
// Clearing `playing_` first lets only one ending through, and the callback runs last, when the
// card's state is settled and the close has been asked for.
void HouseAdPopup::End(AdCallback& callback) {
    playing_ = false;
    AdCallback run = std::move(callback);
    onFinished_ = nullptr;
    onSkipped_ = nullptr;
    ClosePopup();
    if (run) run();
}

void HouseAdAdapter::RequestInterstitial(const std::string& /*tag*/, AdCallback onClosed,
                                         AdCallback onDisplayError) {
    // With no reward callback, a finished and a skipped advert look the same to the caller: both
    // just report closed.
    Show(interstitialSeconds, false, std::move(onClosed), nullptr, std::move(onDisplayError));
}

void HouseAdAdapter::RequestRewarded(const std::string& /*tag*/, AdCallback onClosed, AdCallback onReward,
                                     AdCallback onDisplayError) {
    Show(rewardedSeconds, true, std::move(onClosed), std::move(onReward), std::move(onDisplayError));
}

void HouseAdAdapter::SetCOPPAAgeCheck(bool check) {
    // The text is the reverse of the flag: a check that applies means the player is not over the
    // age limit.
    userOverAgeLimit_ = check ? "False" : "True";
}

void HouseAdAdapter::SetGDPRConsent(bool check) {
    gdprConsent_ = check ? "True" : "False";
}

HouseAdvert HouseAdAdapter::NextAdvert() {
    // The turns go level, shop, daily challenge, then start over.
    const int turn = shown_++ % 3;
    if (turn == 1) return {"Loja de Skins", "Chapéus, roupas e rastros novos esperam por você."};
    if (turn == 2)
        return {"Desafio Diário", "Um percurso novo todo dia: corra contra os melhores e suba no placar!"};
    std::vector<std::string> names;
    if (const korvex::KorvexSettings* settings = korvex::KorvexSettings::GetDefaultSettings())
        for (const auto& level : settings->levels)
            if (level && !level->levelName.empty()) names.push_back(level->levelName);
    // Stands in when there are no settings or no level has a name, and keeps the modulo below from
    // dividing by zero.
    if (names.empty()) return {"Novos Percursos", "Mundos inteiros para correr, pular e se pendurar."};
    // `shown_` has already been raised, and dividing by 3 moves on one name per round: a count of
    // 3 on entry becomes 4 and picks index 1. The modulo wraps round at the end of the list.
    return {names[static_cast<size_t>(shown_ / 3) % names.size()],
            "Um percurso esperando por você. Bora correr?"};
}

void HouseAdAdapter::Show(float seconds, bool rewarded, AdCallback onClosed, AdCallback onReward,
                          AdCallback onDisplayError) {
    // Holds its own copy of the callback, because the popup's opener may call it after this method
    // has returned.
    auto failed = [onDisplayError](const std::string& why) {
        engine::Log::Warning("house advert: " + why);
        if (onDisplayError) onDisplayError();
    };
    // Both refusals come before NextAdvert, so a failed request doesn't use up a turn.
    if (!fill) return failed("no advert to show");
    if (displayFails) return failed("the advert failed to show");
    VelmorLib::Popup::PopupManager* popups = &VelmorLib::Popup::PopupManager::Get();
    const HouseAdvert advert = NextAdvert();
    // The popup opens a frame or more later, when this adapter may be gone: nothing of it is kept.
    const std::string key = popupKey;
    popups->OpenPopup(
        key, VelmorLib::Popup::PopupManager::kOrdinaryLayer,
        [key, failed, advert, seconds, rewarded, onClosed, onReward](VelmorLib::Popup::PopupWindow* window) {
            // The key may lead to another kind of window, which is reported as a display error
            // instead of being played on.
            auto* card = dynamic_cast<HouseAdPopup*>(window);
            if (!card) return failed("popup \"" + key + "\" is no house advert");
            // Finished: closed, then the reward; skipped: closed only.
            card->Play(
                advert, seconds, rewarded,
                [onClosed, onReward] {
                    if (onClosed) onClosed();
                    if (onReward) onReward();
                },
                onClosed);
        });
}

void AdsMiddleware::RequestInterstitial(const std::string& /*tag*/, AdCallback onClosed,
                                        AdCallback /*onDisplayError*/) {
    // Reports closed at once without showing anything, so a caller waiting for the advert to end
    // can go on.
    if (onClosed) onClosed();
}

}  // namespace VelmorLib::Ads
