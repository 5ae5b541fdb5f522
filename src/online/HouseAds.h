#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "online/MobileAdManager.h"
#include "ui/popup/PopupWindow.h"

namespace VelmorLib::Ads {

/// What a house advert shows: one of the game's own levels, its shop or the daily challenge.
struct HouseAdvert {
    std::string headline;
    std::string body;
};

/// The full-screen card of a house advert: a countdown the player can watch to the end, or
/// leave early with the close button (then it counts as skipped).
class HouseAdPopup : public VelmorLib::Popup::PopupWindow {
public:
    engine::Ref<engine::Label> headlineText;
    engine::Ref<engine::Label> bodyText;
    engine::Ref<engine::Label> countdownText;
    ENGINE_FIELDS(HouseAdPopup, animator, backgroundImage, headlineText, bodyText, countdownText)
    ENGINE_METHODS(HouseAdPopup, SkipClicked, ClosePopup, OnBeginShow, OnEndShow, OnBeginClose, OnEndClose)

    /// Starts the card: `seconds` of real time, then `onFinished`; the close button before that
    /// calls `onSkipped`. Either runs once, and the card closes.
    void Play(const HouseAdvert& advert, float seconds, bool rewarded, AdCallback onFinished,
              AdCallback onSkipped);
    void SkipClicked();
    float SecondsLeft() const { return left_; }

protected:
    void OnFrame() override;

private:
    void End(AdCallback& callback);
    void ShowCountdown();

    float left_ = 0;
    bool playing_ = false;
    bool rewarded_ = false;
    AdCallback onFinished_;
    AdCallback onSkipped_;
};

/// Our own advertising source: house adverts drawn by the game. Whether an advert is there ("no
/// fill") and whether showing it fails are settings, so every path of the callers can be tried.
class HouseAdAdapter : public engine::Component, public IMobileAd {
public:
    /// An advert is ready to show.
    bool fill = true;
    /// Showing fails (the error callback runs instead).
    bool displayFails = false;
    float interstitialSeconds = 3;
    float rewardedSeconds = 5;
    /// The popup that draws the card.
    std::string popupKey = "House Advert";
    ENGINE_FIELDS(HouseAdAdapter, fill, displayFails, interstitialSeconds, rewardedSeconds, popupKey)

    void RequestInterstitial(const std::string& tag, AdCallback onClosed, AdCallback onDisplayError) override;
    void RequestRewarded(const std::string& tag, AdCallback onClosed, AdCallback onReward,
                         AdCallback onDisplayError) override;
    bool IsRewardedLoaded() override { return fill; }
    bool IsInterstitialLoaded() override { return fill; }
    void SetCOPPAAgeCheck(bool check) override;
    void SetGDPRConsent(bool check) override;

    /// The privacy entries the adapter was given, as the video service's metadata would hold them.
    const std::string& userOverAgeLimit() const { return userOverAgeLimit_; }
    const std::string& gdprConsent() const { return gdprConsent_; }
    /// The next advert in turn: a level of the worlds, the skin shop, the daily challenge.
    HouseAdvert NextAdvert();

private:
    void Show(float seconds, bool rewarded, AdCallback onClosed, AdCallback onReward,
              AdCallback onDisplayError);

    int shown_ = 0;
    std::string userOverAgeLimit_;
    std::string gdprConsent_;
};

/// The adapter the scenes hold: interstitials complete at once without showing anything;
/// rewarded adverts are the house adapter's.
class AdsMiddleware : public HouseAdAdapter {
public:
    ENGINE_FIELDS(AdsMiddleware, fill, displayFails, interstitialSeconds, rewardedSeconds, popupKey)
    void RequestInterstitial(const std::string& tag, AdCallback onClosed, AdCallback onDisplayError) override;
};

}  // namespace VelmorLib::Ads
