#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"
#include "online/BackendRecords.h"
#include "ui/widgets/SnappableScroll.h"

namespace korvex {

class KorvexSave;
class LeaderboardEntryUI;
struct NormalLevelSO;

/// Whether two moments fall on different calendar days of the device's time zone.
bool DifferentLocalDays(VelmorLib::Playfab::DateTime a, VelmorLib::Playfab::DateTime b);
/// "hh'h 'mm'm'" of the time left until the daily board resets; none left reads 00h 00m.
std::string ResetTimeText(std::chrono::microseconds timeRemaining);

/// The daily challenge's hub: today's level and prize, the time left, today's and yesterday's
/// boards from the top or around the player with a pinned card, replays of the rows and the way
/// into today's race. The boards are the facade's caches; this screen refreshes and shows them.
class LeaderboardManager : public engine::Component {
public:
    /// Popup addresses: yesterday's prize, the first-visit tutorial, the outdated-version notice.
    std::string prizePopup;
    std::string tutorialPopup;
    std::string minVersionPopupDenied = "Min Version Denied";
    engine::ObjectTemplateRef lbEntryTemplate;
    engine::Ref<VelmorLib::UI::SnappableScroll> todayLeaderboardScroll;
    engine::Ref<VelmorLib::UI::SnappableScroll> yesterdayLeaderboardScroll;
    engine::Ref<engine::GameObject> todayLeaderboardParent;
    engine::Ref<engine::GameObject> yesterdayLeaderboardParent;
    engine::Ref<LeaderboardEntryUI> firstEntryUI;
    engine::Ref<LeaderboardEntryUI> meEntryUI;
    engine::Ref<engine::GameObject> todayLeaderboard;
    engine::Ref<engine::GameObject> yesterdayLeaderboard;
    engine::Ref<engine::Button> refreshLeaderboardButton;
    engine::Ref<engine::Label> resetTimeText;
    engine::Ref<engine::Label> titleText;
    engine::Ref<engine::UiImage> levelImage;
    engine::Ref<engine::Label> levelDisplayName;
    engine::Ref<engine::Label> leaderboardDateLabel;
    engine::Ref<engine::Button> todayButton;
    engine::Ref<engine::Button> yesterdayButton;
    engine::Ref<engine::Button> playButton;
    engine::Ref<engine::Button> findMeButton;
    /// Its designer text is the daily prize's format pattern.
    engine::Ref<engine::Label> prizeLabel;
    engine::Ref<engine::ParticleSystem> trophyParticle;
    ENGINE_FIELDS(LeaderboardManager, prizePopup, tutorialPopup, minVersionPopupDenied, lbEntryTemplate,
                  todayLeaderboardScroll, yesterdayLeaderboardScroll, todayLeaderboardParent,
                  yesterdayLeaderboardParent, firstEntryUI, meEntryUI, todayLeaderboard, yesterdayLeaderboard,
                  refreshLeaderboardButton, resetTimeText, titleText, levelImage, levelDisplayName,
                  leaderboardDateLabel, todayButton, yesterdayButton, playButton, findMeButton, prizeLabel,
                  trophyParticle)
    ENGINE_METHODS(LeaderboardManager, ForceLeaderboardRefresh, ShowTodayLeaderboard,
                   ShowYesterdayLeaderboard, SnapToMe, SnapToTop, Next, BackButtonPressed)

    const NormalLevelSO* dailyLevel = nullptr;
    KorvexSave* saveGame = nullptr;
    bool showingYesterday = false;
    bool showingAroundMe = false;
    // Set by a refresh whose caching ended without a failure, never from a stale cache.
    bool todayFirstFetched = false;
    bool todayAroundFetched = false;
    bool yesterdayFirstFetched = false;
    bool yesterdayAroundFetched = false;
    /// The start-up routine has ended (the screen is usable).
    bool ready = false;

    void ForceLeaderboardRefresh();
    engine::Routine ForceLeaderboardRefreshRoutine();
    void ShowTodayLeaderboard();
    void ShowYesterdayLeaderboard();
    /// The list around the player, its row in the middle; from the top when it has no row.
    void SnapToMe();
    void SnapToTop();
    void SetMyEntryData(bool yesterday);
    void SetFirstEntryData(bool yesterday);
    std::vector<LeaderboardEntryUI*> PopulateLeaderboardScroll(
        const std::vector<VelmorLib::Playfab::LeaderboardEntry>& entries, engine::GameObject* parentTransform,
        int32_t version);
    /// Today's challenge race.
    void Next();
    void BackButtonPressed();
    void Back();
    engine::Routine OpenYesterdayPrize();
    bool AllLeaderboardsFetched() const;

    /// The rows of the list shown now.
    const std::vector<engine::Ref<LeaderboardEntryUI>>& shownRows() const { return shownRows_; }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    engine::Routine StartUp();
    engine::Routine EnsureChallengeData();
    void Fill(bool aroundMe);
    void ShowTab(bool yesterday);
    void CountDistinctDay();
    std::string DisplayName();

    std::vector<engine::Ref<LeaderboardEntryUI>> shownRows_;
};

}  // namespace korvex
