/*
 * Shows adverts through whichever IMobileAd component OnStart finds, and gives screens a simpler
 * view of rewarded videos that answers with one bool. OnCreate claims the per-engine instance and
 * installs that view; a request then goes to the adapter, after which the time of the advert may
 * be noted and the advert is counted in the preferences. ShowRewarded turns the adapter's separate
 * close, reward and error callbacks into a single answer. Until OnStart has found an adapter,
 * requests do nothing and the loaded checks return false.
 */
#include "online/MobileAdManager.h"

#include <chrono>
#include <ctime>

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "engine/platform/Preferences.h"
#include "online/AnalyticsManager.h"
#include "online/BackendRecords.h"
#include "online/PlayfabManager.h"
#include "persistence/settings/KorvexSettings.h"

namespace VelmorLib::Ads {
namespace {

struct Statics {
    engine::Ref<MobileAdManager> instance;
};

}  // namespace

engine::Ref<MobileAdManager>& MobileAdManager::Instance() {
    return engine::EngineState<Statics>().instance;
}

// Ticks are 100 ns, so the zone offset in seconds is multiplied by 10,000,000. At UTC+2, tm_gmtoff
// is 7200 and 72,000,000,000 ticks are added to the UTC value.
int64_t MobileAdManager::LocalTicksNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto utc = std::chrono::time_point_cast<std::chrono::microseconds>(now);
    return VelmorLib::Playfab::ToTicks(utc) + static_cast<int64_t>(local.tm_gmtoff) * 10'000'000;
}

void MobileAdManager::OnCreate() {
    // A component that loses the claim stops here and installs no view of its own.
    if (!engine::ClaimSingleton(Instance(), *this)) return;
    // A clock set before this point, such as a test's fixed one, is kept.
    if (!nowTicks) nowTicks = &LocalTicksNow;
    videos_ = std::make_unique<Videos>(*this);
    installed_ = RewardedVideos::Install(*videos_);
}

void MobileAdManager::OnStart() {
    // Found once: an adapter that comes later is not used.
    for (engine::Component* component : engine::FindObjectsOfType<engine::Component>(true))
        if (auto* ad = dynamic_cast<IMobileAd*>(component)) {
            mobileAd = ad;
            break;
        }
}

void MobileAdManager::OnDestroy() {
    // The view refers to this manager, so it is withdrawn before the manager goes away.
    installed_.reset();
    // Only the holder clears the slot; a duplicate being destroyed must leave the real instance in
    // place.
    if (Instance().Get() == this) Instance().Reset();
}

bool MobileAdManager::Videos::IsRewardedLoaded() const {
    return ads_.IsRewardedLoaded();
}

void MobileAdManager::Videos::ShowRewarded(std::string_view placement,
                                           std::function<void(bool rewarded)> closed) {
    // Shared by all three callbacks, which may run in any order or after ShowRewarded has
    // returned. The first Tell wins and later ones do nothing, so `closed` runs at most once.
    struct Outcome {
        bool told = false;
        std::function<void(bool)> closed;
        void Tell(bool rewarded) {
            if (told) return;
            told = true;
            if (closed) closed(rewarded);
        }
    };
    auto outcome = std::make_shared<Outcome>();
    outcome->closed = std::move(closed);
    // A finished video calls closed, then reward, at once; a skipped one calls closed alone. So
    // a close waits a frame for its reward before it counts as no reward.
    engine::Ref<MobileAdManager> ads = ads_.RefTo<MobileAdManager>();
    ads_.RequestRewarded(
        std::string(placement),
        [outcome, ads] {
            // For a finished video the close starts the one-frame wait, the reward tells true, and
            // the late false is ignored. For a skipped one no reward comes and the false stands.
            // Without a live manager there is nothing to run the wait on, so the answer is false
            // at once. The outcome is passed as a parameter because the routine outlives the
            // lambda that starts it.
            if (MobileAdManager* live = ads.Get())
                live->StartRoutine([](std::shared_ptr<Outcome> o) -> engine::Routine {
                    co_await engine::NextFrame();
                    o->Tell(false);
                }(outcome));
            else
                outcome->Tell(false);
        },
        [outcome] { outcome->Tell(true); }, [outcome] { outcome->Tell(false); });
    // No adapter: nothing happens, and the screen must not wait for ever.
    if (!ads_.mobileAd) outcome->Tell(false);
}

void MobileAdManager::RequestRewarded(const std::string& tag, AdCallback onClosed, AdCallback onReward,
                                      AdCallback onDisplayError) {
    // No callback runs in this case; ShowRewarded checks for a missing adapter itself.
    if (!mobileAd) return;
    mobileAd->RequestRewarded(tag, std::move(onClosed), std::move(onReward), std::move(onDisplayError));
    const korvex::KorvexSettings* settings = korvex::KorvexSettings::GetDefaultSettings();
    // Without settings, a rewarded advert leaves the interstitial time alone.
    if (settings && settings->interstitialTimerResetsAfterRewarded) LastAdPlayed = nowTicks();
    CountAds();
}

void MobileAdManager::RequestInterstitial(const std::string& tag, AdCallback onClosed,
                                          AdCallback onDisplayError) {
    if (!mobileAd) return;
    mobileAd->RequestInterstitial(tag, std::move(onClosed), std::move(onDisplayError));
    LastAdPlayed = nowTicks();
    CountAds();
}

bool MobileAdManager::IsRewardedLoaded() {
    // forceAdEnabled overrides only the adapter's answer; without an adapter the result is still
    // false.
    return mobileAd && (mobileAd->IsRewardedLoaded() || forceAdEnabled);
}

bool MobileAdManager::IsInterstitialLoaded() {
    return mobileAd && (mobileAd->IsInterstitialLoaded() || forceAdEnabled);
}

void MobileAdManager::SetCOPPAAgeCheck(bool check) {
    if (mobileAd) mobileAd->SetCOPPAAgeCheck(check);
}

void MobileAdManager::SetGDPRConsent(bool check) {
    if (mobileAd) mobileAd->SetGDPRConsent(check);
}

bool MobileAdManager::GetInternetConnection() const {
    if (simulateInternetLoss) return false;
    const VelmorLib::Playfab::PlayfabManager* facade = VelmorLib::Playfab::PlayfabManager::Instance().Get();
    // With no backend facade to ask, the network counts as usable.
    return !facade || facade->NetworkUsable();
}

// Counts requests passed to the adapter, whatever their outcome. The total is stored in the
// preferences, so it carries over between runs. The test is for equality, so a milestone is sent
// only on the request that reaches it: going from 9 to 10 sends "ads_10", and 11 sends nothing.
void MobileAdManager::CountAds() {
    engine::Preferences& prefs = engine::Preferences::Get();
    const int count = prefs.GetInt("AdsPlayed", 0) + 1;
    prefs.SetInt("AdsPlayed", count);
    const char* milestone = count == 10   ? "ads_10"
                            : count == 20 ? "ads_20"
                            : count == 50 ? "ads_50"
                                          : nullptr;
    if (!milestone) return;
    if (auto* analytics = VelmorLib::Analytics::AnalyticsManager::Instance().Get())
        analytics->SendEvent(milestone);
}

}  // namespace VelmorLib::Ads
