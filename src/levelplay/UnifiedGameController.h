#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "competitors/BossSO.h"
#include "engine/content/Fields.h"
#include "engine/core/Channel.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Label.h"
#include "levelplay/CompetitorSelection.h"
#include "online/BackendRecords.h"
#include "race/CompetitorRunData.h"
#include "race/LevelHandOver.h"

namespace VelmorLib::Popup {
class PopupWindow;
}

namespace korvex {

class Game;
class GameOverNovo;
class KorvexSave;
class MPDummy;
class PlayerEntity;

/// A bot run shipped with a level, raced against in normal mode.
struct NPCRunInfo {
    /// Content address of the recording's raw bytes.
    std::string record;
    std::string playerName;
    engine::AssetRef<BossSO> boss;
    std::string hat_skin = "stickman_head";
    std::string body_skin = "stickman_body";
    std::string trail_skin = "default_trail";
    ENGINE_FIELDS(NPCRunInfo, record, playerName, boss, hat_skin, body_skin, trail_skin)
};

/// One competitor found while gathering.
struct EntryWithRecord {
    std::optional<VelmorLib::Playfab::LeaderboardEntry> entry;
    /// The recording's bytes; empty for a boss, which brings its own.
    std::vector<uint8_t> record;
    const BossSO* boss = nullptr;
    std::string playerName;
    /// Statistic value of the competitor's best challenge time; 0 when unknown.
    int32_t bestStat = 0;
    std::string hatSkin = "stickman_head";
    std::string bodySkin = "stickman_body";
    std::string trail = "default_trail";
};

/// Runs a level scene beside its race controller in one of three modes (a normal level, the
/// daily challenge, the replay of a leaderboard run): gathers the competitors before the
/// countdown, counts the start, and at the player's finish plays the finish sequence, records
/// the result in the save or on the daily leaderboard and opens the results popup.
class UnifiedGameController : public engine::Component {
public:
    // The hand-over between scenes: the screens that load a level set these first.
    static bool& Challenge() { return LevelHandOver::Challenge(); }
    static bool& PreventChallengeReset() { return LevelHandOver::PreventChallengeReset(); }
    static int& WorldIndex() { return LevelHandOver::WorldIndex(); }
    static int& LevelIndex() { return LevelHandOver::LevelIndex(); }
    static bool& SpectatorMode() { return LevelHandOver::SpectatorMode(); }
    static std::string& SpectatedPlayerID() { return LevelHandOver::SpectatedPlayerID(); }
    static int32_t& SpectatedLeaderboardVersion() { return LevelHandOver::SpectatedLeaderboardVersion(); }

    /// The level controller of the live level scene; empty elsewhere.
    static engine::Ref<UnifiedGameController>& ST();

    // Designer values
    /// The level's id: the daily challenge's id, the prefix of its analytics events and save keys.
    std::string levelId;
    /// Leaderboard entries asked for around a player.
    int32_t maxCompetitors = 4;
    engine::Ref<engine::Label> loadingCompetitorsText;
    /// The first is the template of every ghost.
    std::vector<engine::ObjectTemplateRef> playerSkinTemplates;
    /// Shown until the competitors are in place.
    engine::Ref<engine::GameObject> waitForCompetitorsObject;
    /// Popup addresses of the results of each mode.
    std::string challengeGameoverPopup;
    std::string normalGameoverPopup;
    std::vector<NPCRunInfo> botRecordings;
    /// Use forcedTrophyCount as the trophies won instead of the prize table.
    bool forceTrophyWin = false;
    int32_t forcedTrophyCount = 0;
    ENGINE_FIELDS(UnifiedGameController, levelId, maxCompetitors, loadingCompetitorsText, playerSkinTemplates,
                  waitForCompetitorsObject, challengeGameoverPopup, normalGameoverPopup, botRecordings,
                  forceTrophyWin, forcedTrophyCount)
    ENGINE_METHODS(UnifiedGameController, FinishSpectatorMode)

    /// Loads to wait for; until gathering sets it, more than any gathering gives at once.
    int32_t competitorCount = 10;
    /// Loads finished, successful or not.
    int32_t loadedCompetitors = 0;
    /// In the order their loads finished.
    std::vector<EntryWithRecord> competitorEntries;
    /// The player's own daily entry (challenge) or the spectated player's; absent when unranked.
    std::optional<VelmorLib::Playfab::LeaderboardEntry> lastPlayerEntry;
    engine::Ref<MPDummy> spectatingPlayer;
    float levelFinishTime = 0;
    /// The best time of this level so far, in seconds; -1 when none.
    float bestTime = -1;
    std::vector<CompetitorRunData> podium;
    engine::Ref<VelmorLib::Popup::PopupWindow> gameOver;
    KorvexSave* saveGame = nullptr;

    // Start-up half
    /// Gathers the competitors; the race waits for it before the countdown.
    engine::Routine Initialize();
    void GetNormalRecordingsAroundCurrentPlayer();
    engine::Routine GetChallengeRecordingsAroundCurrentPlayer();
    engine::Routine GetChallengeRecordingsAroundPlayer(std::string playfabId, int version);
    engine::Routine FetchChallengePlayerRecording(std::string playfabId, int challengeVersion,
                                                  VelmorLib::Playfab::LeaderboardEntry entry);
    /// Creates the ghosts once every load has ended.
    engine::Routine WaitForCompetitorsLoad();
    bool CompetitorsLoaded() const { return loadedCompetitors >= competitorCount; }
    /// Leaves a replay for the leaderboard screen.
    void FinishSpectatorMode();
    engine::Routine WaitSecondsRealtime(float seconds, std::function<void()> callback);
    /// 1 + the competitors ahead of the watched ghost.
    int SpectatedRank() const;

    // Finish half
    /// The player finished at race time `finishTime`.
    engine::Routine LevelFinished(float finishTime);
    engine::Routine FinishAnimation(float finishTime);
    /// Records the finished level in the save and unlocks the next one.
    void UnlockNextLevel();
    engine::Routine ProceedToFinishLevelAndSendLeaderboard(std::string recording64);
    /// Writes the run and its time; false, with nothing written, when the player's data could not
    /// be read first.
    engine::Task<bool> SendChallengeLeaderboard(float time, std::string recording64);
    /// Adds yesterday's run to `data`; false when the player's data could not be read, and then
    /// nothing may be written over it.
    engine::Task<bool> SwapYesterdayLeaderboard(std::map<std::string, std::string>* data);
    engine::Routine FetchFinalChallengeLeaderboard();
    engine::Routine WaitForGameoverPopup();

    /// The recording of this run, taken from the recorder when the finish sequence began.
    const std::string& finishedRecording() const { return finishedRecording_; }
    /// The gathering routine has ended, retries of failed fetches included.
    bool GatheringDone() const { return gatheringEnded_; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void OnRaceStart();
    void CountFetched(bool counted);
    engine::Routine ChallengeGathering(std::string playfabId, int version, bool spectating);
    /// One competitor's fetch, and its retries: `counted` says it was counted as loaded.
    static engine::Routine Fetch(engine::Ref<UnifiedGameController> self, std::string playfabId,
                                 int challengeVersion, VelmorLib::Playfab::LeaderboardEntry entry,
                                 std::shared_ptr<bool> counted);
    void MakeGhost(const EntryWithRecord& found, std::vector<engine::Ref<PlayerEntity>>& ghosts);
    void ReplayEnded();
    void ChangeScene(const std::string& scene);
    void AddLateFinisher(PlayerEntity& runner);
    // What the routines hand on with captures is made outside them (see LevelCompletion.cpp).
    void WatchLateFinishers(GameOverNovo& results, Game& game);
    void RetrySubmissionLater(std::string recording64);
    void OfferLeaderboardRetry(GameOverNovo& results);
    std::function<bool()> GameoverOpened();
    static void RetryFetchLater(engine::Ref<UnifiedGameController> self, std::string playfabId,
                                int challengeVersion, VelmorLib::Playfab::LeaderboardEntry entry,
                                std::shared_ptr<bool> counted);
    /// The level's save keys, kept in the save's player data.
    std::string RunsKey() const { return levelId + "_runs"; }
    std::string BestKey() const { return "best_" + levelId; }

    std::vector<engine::Subscription> channels_;
    bool gatheringEnded_ = false;
    std::string finishedRecording_;
    bool spectating_ = false;
    bool leaving_ = false;
    bool finishing_ = false;
    bool slowMotion_ = false;
};

}  // namespace korvex
