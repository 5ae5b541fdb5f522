#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "online/RewardedVideos.h"

namespace VelmorLib::Ads {

using AdCallback = std::function<void()>;

/// One advertising source. Callbacks take no arguments; an absent one is skipped.
class IMobileAd {
public:
    virtual ~IMobileAd() = default;
    virtual void RequestInterstitial(const std::string& tag, AdCallback onClosed,
                                     AdCallback onDisplayError) = 0;
    virtual void RequestRewarded(const std::string& tag, AdCallback onClosed, AdCallback onReward,
                                 AdCallback onDisplayError) = 0;
    virtual bool IsRewardedLoaded() = 0;
    virtual bool IsInterstitialLoaded() = 0;
    virtual void SetCOPPAAgeCheck(bool check) = 0;
    virtual void SetGDPRConsent(bool check) = 0;
};

/// The game's advertising: rewarded videos (a free skin, a multiplied prize, a powerup) and
/// interstitials, shown by the first IMobileAd found in the loaded scenes before its first frame.
class MobileAdManager : public engine::Component {
public:
    static engine::Ref<MobileAdManager>& Instance();

    /// Reports adverts as loaded even when the adapter has none ready.
    bool forceAdEnabled = false;
    /// Reports no network, for trying the offline paths.
    bool simulateInternetLoss = false;
    ENGINE_FIELDS(MobileAdManager, forceAdEnabled, simulateInternetLoss)

    IMobileAd* mobileAd = nullptr;
    /// Local date-time ticks (100 ns since 0001-01-01) of the last interstitial request (and of
    /// rewarded ones when the settings say so).
    int64_t LastAdPlayed = 0;
    /// Where "now" comes from, in the ticks above; tests set a fixed clock.
    std::function<int64_t()> nowTicks;

    void RequestRewarded(const std::string& tag, AdCallback onClosed, AdCallback onReward,
                         AdCallback onDisplayError);
    void RequestInterstitial(const std::string& tag, AdCallback onClosed, AdCallback onDisplayError);
    bool IsRewardedLoaded();
    bool IsInterstitialLoaded();
    void SetCOPPAAgeCheck(bool check);
    void SetGDPRConsent(bool check);
    bool GetInternetConnection() const;

    /// Local ticks now.
    static int64_t LocalTicksNow();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void CountAds();

    /// The screens' view of rewarded videos, installed while this is the manager.
    class Videos : public RewardedVideos {
    public:
        explicit Videos(MobileAdManager& ads) : ads_(ads) {}
        bool IsRewardedLoaded() const override;
        void ShowRewarded(std::string_view placement, std::function<void(bool rewarded)> closed) override;

    private:
        MobileAdManager& ads_;
    };
    std::unique_ptr<Videos> videos_;
    std::shared_ptr<void> installed_;
};

}  // namespace VelmorLib::Ads
