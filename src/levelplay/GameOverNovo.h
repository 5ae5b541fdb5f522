#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Channel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Label.h"
#include "online/BackendRecords.h"
#include "race/CompetitorRunData.h"
#include "ui/popup/PopupWindow.h"
#include "ui/results/ResultCard.h"
#include "ui/widgets/SnappableScroll.h"

namespace korvex {

class KorvexSave;
class LeaderboardEntryUI;

/// The trophy count-up of the results: how long it runs and what it shows on the way.
struct TrophyCountUp {
    /// A second per 60 trophies, at most `maxSeconds`; 0 when nothing was won.
    static float Duration(int32_t won, float maxSeconds);
    /// What `from` has become on its way to `to` at `t` of `duration`, truncated.
    static int32_t At(int32_t from, int32_t to, float t, float duration);
};

/// The multiplier the rewarded video offers on the trophies of a race: by rank (0-based,
/// ranks past the fourth read as the fourth) from the daily challenge's table or from the
/// table of the level's world. 1 when the table has nothing for it.
int32_t TrophyMultiplier(bool challenge, int world, int32_t rank);
/// The analytics event an accepted multiplier sends.
const char* TrophyMultiplyEvent(bool challenge, int32_t trophiesWon);
/// The rank change a challenge board row shows after the player went from position `last` to
/// `now` (0-based): +1 on the player's own row when it improved, -1 on the rows it passed.
int32_t BoardRankChange(int32_t position, bool isPlayer, int32_t last, int32_t now);
/// The head icon of a hat: its skin icon, or the default hat's for an id the settings do not
/// know, so a card never shows an empty head.
std::string HatIcon(std::string_view hatId);

/// The results popup of a race: up to four result cards, the trophy count-up into the balance,
/// the refreshed daily board in the challenge variant, and the ways on. Its two designer
/// variants are told apart by normalGame and challengeMode.
class GameOverNovo : public VelmorLib::Popup::PopupWindow {
public:
    static constexpr int kCards = 4;

    /// Upper bound of the trophy count-up, in seconds.
    float maxCoinAnimationTime = 2;
    bool challengeMode = false;
    engine::ObjectTemplateRef competitorFrameTemplate;
    engine::ObjectTemplateRef playerFrameTemplate;
    /// Its designer text is the balance's format pattern.
    engine::Ref<engine::Label> coinsText;
    std::array<engine::Ref<engine::GameObject>, kCards> competitorFrameParents;
    /// Hidden while trophies are counted.
    engine::Ref<engine::GameObject> buttonGroup;
    /// Not read.
    bool interstitialOnExit = false;
    /// Shown until the challenge board is filled.
    engine::Ref<engine::GameObject> loadingAnimation;
    engine::Ref<engine::GameObject> entryParentList;
    engine::ObjectTemplateRef entryTemplate;
    /// The scroll list holding the board rows; snapped to the player's row.
    engine::Ref<VelmorLib::UI::SnappableScroll> entryScroll;
    engine::Ref<engine::GameObject> errorObject;
    engine::Ref<engine::GameObject> statusSentObject;
    bool normalGame = false;
    bool spectator = false;
    /// Before the count-up, offers to multiply the trophies for a rewarded video (when one can
    /// be shown): the popups for a win and for a loss.
    bool showTrophyMultiplyOffer = false;
    std::string trophyMultiplyPopup;
    std::string trophyMultiplyPopupBad;
    ENGINE_FIELDS(GameOverNovo, animator, backgroundImage, maxCoinAnimationTime, challengeMode,
                  competitorFrameTemplate, playerFrameTemplate, coinsText, competitorFrameParents,
                  buttonGroup, interstitialOnExit, loadingAnimation, entryParentList, entryTemplate,
                  entryScroll, errorObject, statusSentObject, normalGame, spectator, showTrophyMultiplyOffer,
                  trophyMultiplyPopup, trophyMultiplyPopupBad)
    ENGINE_METHODS(GameOverNovo, RestartClicked, LeaveClicked, NextLevelClicked, OpenFeedbackPopup,
                   CardSwoosh, RetryLeaderboard, ClosePopup, OnBeginShow, OnEndShow, OnBeginClose, OnEndClose)

    engine::Ref<CompetitorPostGameFrame> playerFrame;
    /// "Next" of a popup that is neither variant (tutorial levels).
    std::function<void()> OnNextClicked;
    KorvexSave* saveGame = nullptr;
    std::string coinsTextPattern;
    /// The cards shown, in slot order.
    std::vector<std::pair<CompetitorRunData, engine::Ref<CompetitorPostGameFrame>>> currentPodium;
    /// The race's stars, drawn on the player's card; taken from the live race when there is one.
    std::array<bool, CompetitorPostGameFrame::kStars> raceStars{};
    /// Runs again when the board could not be read.
    std::function<void()> onLeaderboardErrorRetry;

    /// Builds the cards of `runs` (at most four) and counts the player's trophies into the balance.
    engine::Routine SetCompetitorsRank(std::vector<CompetitorRunData> runs, bool winTrophies);
    /// A card for a runner that finished while the popup is open; nothing once four are shown.
    void AddEntry(const CompetitorRunData& entry);
    /// Fills the challenge board; positions are 0-based, `playerLastPosition` the one before
    /// this run.
    void SetLeaderboard(const std::vector<VelmorLib::Playfab::LeaderboardEntry>& entries,
                        int32_t playerLastPosition, int32_t playerNewPosition);
    /// Shows the board's error and what a retry runs.
    void ShowLeaderboardError(std::function<void()> retry);
    void RetryLeaderboard();
    /// The results of a replay: no board, the result counts as sent.
    void SetSpectator();
    /// Kept until the popup closes: the late finishers' subscriptions of whoever opened it, so
    /// none of them reaches a popup that is gone.
    void HoldUntilClosed(engine::Subscription subscription);

    engine::Routine TrophyAnimationRoutine();
    /// The multiplier offer, then the count-up.
    engine::Routine TrophyMultiplyRoutine();

    void RestartClicked();
    void LeaveClicked();
    void NextLevelClicked();
    void OpenFeedbackPopup();
    void CardSwoosh();

    void ClosePopup() override;

    /// The balance counter's text for `amount`.
    std::string CoinsText(int32_t amount) const;

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    CompetitorPostGameFrame* PlaceCard(size_t slot, const CompetitorRunData& run, bool winTrophies);
    void ShowCoins(int32_t amount);
    void Restart();
    void Leave();
    void NextLevel();
    void ReleaseCallbacks();
    void TakeOpeningState();

    std::vector<engine::Subscription> heldSubscriptions_;
    std::vector<engine::Ref<LeaderboardEntryUI>> rows_;
    bool opened_ = false;
};

}  // namespace korvex
