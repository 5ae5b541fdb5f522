// The finish half of the level controller: the finish sequence, the save, the daily submission.
#include <algorithm>
#include <charconv>

#include "competitors/MPRecorder.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "levelplay/GameOverNovo.h"
#include "levelplay/UnifiedGameController.h"
#include "online/PlayfabManager.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/Game.h"
#include "race/RaceChannels.h"
#include "race/SharedParticles.h"
#include "race/Stickman.h"
#include "ui/popup/PopupManager.h"

namespace korvex {

using VelmorLib::Playfab::LeaderboardEntry;
using VelmorLib::Playfab::PlayfabManager;
using VelmorLib::Playfab::RequestError;
using VelmorLib::Playfab::UserDataPermission;
using VelmorLib::Popup::PopupManager;

namespace {

// The slow motion eases toward half speed for this long, in real seconds.
constexpr float kSlowMotionSeconds = 2;
// The scale closes a twentieth of its gap to this value per sixtieth of a second, so it approaches
// the value and does not jump to it. Starting at 1 and 60 frames a second, it reads 0.975 after
// one frame and about 0.501 after two seconds.
constexpr float kSlowMotionScale = 0.5f;

// std::to_chars writes the shortest text that reads back as the same float and ignores the locale,
// so the decimal separator is a point on every device.
std::string FloatText(float value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The result of the save is dropped, and without a manager nothing is written; callers go on
// either way.
void SaveLiveRecord() {
    if (auto* manager = VelmorLib::Saving::SaveGameManager::Instance()) (void)manager->SaveGame();
}

// The shared effect goes off where the runner is; it simulates in world space, so moving the
// system moves only where the next particles start.
void Burst(engine::ParticleSystem* system, engine::Vec2 at) {
    if (!system) return;
    system->transform().SetPosition(engine::Vec3(at, 0));
    system->Play();
}

}  // namespace

// Runs once per controller: finishing_ is set before the first suspension, so a second call during
// the sequence ends at once. The sequence comes first, then either the local unlock or the daily
// submission; a spectated run gets neither.
engine::Routine UnifiedGameController::LevelFinished(float finishTime) {
    if (finishing_) co_return;
    finishing_ = true;
    levelFinishTime = finishTime;
    // Taken now: the run ends at the line, not when the sequence and popup are done.
    if (MPRecorder* recorder = MPRecorder::ST().Get()) finishedRecording_ = recorder->StopAndReturnBase64();
    // A negative bestTime means there is no best yet. From -1, a run of 31.2 gives 31.2; a later
    // 33 leaves it there and a 30 replaces it.
    bestTime = bestTime < 0 ? finishTime : std::min(bestTime, finishTime);
    // Control comes back here even when the results popup failed to open, so a normal level is
    // still counted and unlocked.
    co_await FinishAnimation(finishTime);

    if (!Challenge() && !spectating_) {
        engine::Preferences& prefs = engine::Preferences::Get();
        prefs.SetInt("LevelsFinished", prefs.GetInt("LevelsFinished", 0) + 1);
        UnlockNextLevel();
    }
    if (Challenge() && !spectating_) {
        if (PlayfabManager* facade = PlayfabManager::Instance().Get()) {
            std::vector<engine::Routine> submission;
            // The routine takes the recording by value, so it keeps its own copy for the upload
            // and for a later retry.
            submission.push_back(ProceedToFinishLevelAndSendLeaderboard(finishedRecording_));
            std::function<void()> cancel = [] {};
            co_await facade->RequestConcurrently(cancel, std::move(submission));
        }
    }
}

// Plays effects, cameras, slow motion and dialog in turn, then opens the popup, ranks the runners
// and sends the events. Setting gameOver on the way is what releases the wait in
// FetchFinalChallengeLeaderboard.
engine::Routine UnifiedGameController::FinishAnimation(float finishTime) {
    const bool spectator = SpectatorMode() || spectating_;
    Game* game = Game::ST().Get();
    Stickman* player = game ? game->mainPlayer.Get() : nullptr;
    const RaceChannels& links = RaceChannels::Get();

    if (player) {
        const engine::Vec2 at = player->transform().position2D();
        if (SharedParticles* shared = SharedParticles::ST().Get()) {
            Burst(shared->finishLineExplosion.Get(), at);
            Burst(shared->confetti.Get(), at);
        }
        player->FinishJump();
    }
    if (game) {
        if (engine::VirtualCamera* main = game->mainCamera.Get()) main->priority = 0;
        if (engine::VirtualCamera* finish = game->finishCamera.Get()) finish->priority = 10;
    }
    // An earlier entry competes with this run: the ranking below uses the smaller time. With 40
    // seconds before and 42 now it ranks 40; without an entry both values are this run's time.
    const float previousTime =
        lastPlayerEntry ? KorvexSettings::StatToSeconds(lastPlayerEntry->statValue) : levelFinishTime;

    float slowed = 0;
    slowMotion_ = true;
    while (slowed < kSlowMotionSeconds) {
        // Real time, because a scaled delta would shrink along with the scale being changed here
        // and stretch the two seconds.
        const float dt = engine::Time::RealDelta();
        const float scale = engine::Time::Scale();
        engine::Time::SetScale(scale + dt * ((kSlowMotionScale - scale) / 20) * 60);
        slowed += dt;
        co_await engine::NextFrame();
    }
    // Back to normal speed before the dialog and popup, whatever value the easing reached.
    engine::Time::SetScale(1);
    slowMotion_ = false;

    if (links.hudSetVisible) links.hudSetVisible(false);
    if (game) co_await game->EndgameDialog();

    const std::string& address = Challenge() ? challengeGameoverPopup : normalGameoverPopup;
    VelmorLib::Popup::PopupWindow* opened =
        co_await PopupManager::Get().OpenPopupRoutine(address, PopupManager::kOrdinaryLayer);
    auto* results = dynamic_cast<GameOverNovo*>(opened);
    // The cast also gives null for a window of another type, so both cases end here with gameOver
    // unset.
    if (!results) {
        engine::Log::Error("Level controller: results popup \"" + address + "\" did not open");
        co_return;
    }
    gameOver = results->RefTo<VelmorLib::Popup::PopupWindow>();
    if (!game) co_return;

    podium = game->CalculatePlayersRank(std::min(previousTime, levelFinishTime), 4, true,
                                        forceTrophyWin ? forcedTrophyCount : -1);
    // Subscribed before the next suspension, so a runner who crosses the line while the popup
    // fills its rows is not missed.
    WatchLateFinishers(*results, *game);
    const engine::Ref<GameOverNovo> popup = results->RefTo<GameOverNovo>();
    co_await results->SetCompetitorsRank(podium, true);
    // The popup can be gone after the wait, so from here it is reached through the reference and
    // not through the raw pointer.
    if (!popup) co_return;
    if (spectator) popup->SetSpectator();

    const int ranking = player ? player->finishedRank : 0;
    const int stars =
        static_cast<int>(std::count(game->collectedStars.begin(), game->collectedStars.end(), true));
    engine::Preferences& prefs = engine::Preferences::Get();
    const int coins = saveGame ? saveGame->GetDefaultCurrencyAmount() : 0;
    // Sent for challenge and spectated runs too; level_complete below is limited to the player's
    // own normal runs with a save present.
    links.SendEvent(levelId + "_complete", {{"finish_time", FloatText(finishTime)},
                                            {"ranking", ranking},
                                            {"hit_count", game->GetHitCount()},
                                            {"stars_collected", stars},
                                            {"ads_watched_event", prefs.GetInt("AdsPlayed", 0)},
                                            {"currency_count", coins}});
    if (!Challenge() && !spectator && saveGame) {
        // The event carries the number of completions before this one: a stored "2" sends 2 and is
        // then saved as "3", and a first completion sends 0.
        const int runs = DecimalOr(saveGame->GetData(RunsKey(), "0"), 0);
        links.SendEvent("level_complete", {{"level_count", std::to_string(prefs.GetInt("StartedLevels", 0))},
                                           {"level_name", levelId},
                                           {"level_world", WorldIndex()},
                                           {"level_index", LevelIndex()},
                                           {"finish_time", FloatText(finishTime)},
                                           {"ranking", ranking},
                                           {"level_rel_count", runs}});
        saveGame->SetData(RunsKey(), std::to_string(runs + 1));
        SaveLiveRecord();
    }
}

// Not a routine: GCC 12 destroys a capturing lambda temporary in a coroutine twice.
void UnifiedGameController::WatchLateFinishers(GameOverNovo& results, Game& game) {
    for (const auto& ref : game.competitors) {
        PlayerEntity* runner = ref.Get();
        // Runners already over the line have their finish time, so there is no event left to wait
        // for.
        if (!runner || runner->hasFinished) continue;
        // The popup holds the subscription until it closes, which ends the updates along with the
        // list they feed.
        results.HoldUntilClosed(
            runner->OnPlayerFinished.Subscribe([self = RefTo<UnifiedGameController>(), who = ref] {
                // The event may fire after the controller or the runner is gone, so both
                // references are checked before use.
                if (self && who) self->AddLateFinisher(*who.Get());
            }));
    }
}

void UnifiedGameController::RetrySubmissionLater(std::string recording64) {
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!facade) return;
    // The facade gets the error together with a function that builds a fresh submission routine on
    // request. That function owns a copy of the recording and yields an empty routine once the
    // level is gone.
    facade->ThrowRequestError(RequestError{0, "", "Error retrieving User Data"},
                              [self = RefTo<UnifiedGameController>(), recording64]() -> engine::Routine {
                                  if (!self) return {};
                                  return self->ProceedToFinishLevelAndSendLeaderboard(recording64);
                              });
}

// This retry repeats just the fetch of the board. By the time it is offered, the run has been
// submitted or was no improvement, so nothing is sent again.
void UnifiedGameController::OfferLeaderboardRetry(GameOverNovo& results) {
    results.ShowLeaderboardError([self = RefTo<UnifiedGameController>()] {
        if (self) self->StartRoutine(self->FetchFinalChallengeLeaderboard());
    });
}

void UnifiedGameController::AddLateFinisher(PlayerEntity& runner) {
    auto* results = dynamic_cast<GameOverNovo*>(gameOver.Get());
    // A finish reported before the popup exists or after it has closed adds no row.
    if (!results || !results->isOpen) return;
    CompetitorRunData row;
    row.isPlayer = false;
    row.playerName = runner.playerName;
    row.playerHead = HatIcon(runner.hat_skin);
    row.time = runner.finishTime;
    row.bestTime = runner.finishTime;
    row.stillRunning = false;
    row.playfabId = runner.playfabId;
    row.trophies = 0;
    // Its own place among the finishers, not where the live ranking last had it.
    row.rank = runner.finishedRank;
    results->AddEntry(row);
}

void UnifiedGameController::UnlockNextLevel() {
    Game* game = Game::ST().Get();
    if (!saveGame || !game) return;
    const int world = WorldIndex();
    const int level = LevelIndex();
    const int rank = game->GetPlayerRank(game->mainPlayer.Get());
    saveGame->RegisterLevelData(world, level);
    VelmorLib::Saving::LevelData data = saveGame->GetLevelData(world, level);
    data.finished = true;
    // The lower place is kept, and 10 stands in when none is stored. A stored 3 and a new 5 keep
    // 3; a first finish in place 2 stores 2.
    const int position = std::min(DecimalOr(data.GetData("Position", "10"), 10), rank);
    data.SetData("Position", std::to_string(position));
    // A star once earned stays earned: stored yes, no, no with no, yes, no now gives yes, yes, no.
    // collectedStars must be at least as long as ranking, since one index serves both.
    for (size_t i = 0; i < data.ranking.size(); ++i)
        data.ranking[i] = data.ranking[i] || game->collectedStars[i];
    data.SetData("BestTime", FloatText(bestTime));
    // The changes above were made on a local value, so they reach the save with this call.
    saveGame->SetLevelData(world, level, std::move(data));
    // Where level select and the next start read this level's best.
    saveGame->SetData(BestKey(), std::to_string(KorvexSettings::SecondsToStat(bestTime)));
    // A save made before a world was added does not know the level that follows.
    if (const KorvexSettings* settings = KorvexSettings::GetDefaultSettings())
        saveGame->SyncLevelData(settings->GetLevelCounts());
    saveGame->UnlockNextLevel(world, level);
    // Written once, after the level data, the best time and the unlock are all in the record.
    SaveLiveRecord();
}

// --- the daily submission ----------------------------------------------------------------------

engine::Routine UnifiedGameController::ProceedToFinishLevelAndSendLeaderboard(std::string recording64) {
    const engine::Ref<UnifiedGameController> self = RefTo<UnifiedGameController>();
    // A run that does not beat the earlier entry skips the upload and goes straight to showing the
    // board.
    if (ImprovesChallengeEntry(lastPlayerEntry, levelFinishTime)) {
        const bool sent = co_await SendChallengeLeaderboard(levelFinishTime, recording64);
        // The level may be left during any wait, so the reference is tested before members are
        // touched again.
        if (!self) co_return;
        if (!sent) {
            // The whole submission again: a run is never written over data it has not read.
            RetrySubmissionLater(recording64);
            // The board is not fetched now; the repeated submission does that at its own end.
            co_return;
        }
    }
    co_await FetchFinalChallengeLeaderboard();
}

// False means that there was no facade, that the stored data could not be read or that the
// controller went away. The outcome of the two writes is not part of the result.
engine::Task<bool> UnifiedGameController::SendChallengeLeaderboard(float time, std::string recording64) {
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    const engine::Ref<UnifiedGameController> self = RefTo<UnifiedGameController>();
    if (!facade) co_return false;
    const int32_t statValue = KorvexSettings::SecondsToStat(time);
    std::map<std::string, std::string> data;
    // Read first: the keys carried over for yesterday come from the stored data, which the upload
    // below is about to replace with this run.
    const bool read = co_await SwapYesterdayLeaderboard(&data);
    if (!self || !read) co_return false;
    data["challenge_recording"] = recording64;
    data["challenge_version"] = std::to_string(facade->dailyChallengeVersion);
    data["challenge_level_id"] = levelId;
    data["challenge_time"] = std::to_string(statValue);

    std::vector<engine::Routine> write;
    write.push_back(facade->UpdateUserData(std::move(data), UserDataPermission::Public));
    // Awaited before the statistic is submitted, so the request with the recording has ended
    // before the new time goes to the board.
    co_await facade->RequestConcurrently({}, std::move(write));
    std::vector<engine::Routine> submit;
    submit.push_back(facade->UpdateLeaderboardStatistics(PlayfabManager::kChallengeStatistic, statValue));
    co_await facade->RequestConcurrently({}, std::move(submit));
    // Real seconds, so the pause before the caller fetches the board does not depend on the time
    // scale.
    co_await engine::WaitRealSeconds(1);
    co_return true;
}

// Adds yesterday's keys, derived from the player's stored data and the current challenge version,
// to the caller's map. On false the map is left as it was.
engine::Task<bool> UnifiedGameController::SwapYesterdayLeaderboard(std::map<std::string, std::string>* data) {
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!facade) co_return false;
    std::optional<std::vector<std::string>> all;
    std::optional<VelmorLib::Playfab::GetUserDataResult> mine =
        co_await facade->GetUserData(facade->loggedPlayerId, all);
    if (!mine) co_return false;
    for (auto& [key, value] : YesterdayKeys(mine->data, facade->dailyChallengeVersion)) (*data)[key] = value;
    co_return true;
}

std::function<bool()> UnifiedGameController::GameoverOpened() {
    // Also true once the controller is gone, so a waiter ends instead of hanging; it must then
    // check the controller itself.
    return [self = RefTo<UnifiedGameController>()] { return !self || self->gameOver; };
}

engine::Routine UnifiedGameController::WaitForGameoverPopup() {
    // Waited for on the facade too, which outlives the level.
    auto open = engine::WaitUntil(GameoverOpened());
    co_await open;
}

engine::Routine UnifiedGameController::FetchFinalChallengeLeaderboard() {
    const engine::Ref<UnifiedGameController> self = RefTo<UnifiedGameController>();
    co_await WaitForGameoverPopup();
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!self || !facade) co_return;
    // The call returns no result here; the list is read from the facade afterwards, and a null
    // list is treated as a failed fetch.
    co_await facade->CacheTodayLeaderboard();
    if (!self) co_return;
    // Looked up after the fetch, because the popup may have been closed in the meantime.
    auto* results = dynamic_cast<GameOverNovo*>(gameOver.Get());
    if (!results) co_return;
    const std::vector<LeaderboardEntry>* around = facade->GetTodayLeaderboardEntriesAround();
    if (!around) {
        OfferLeaderboardRetry(*results);
        co_return;
    }
    auto mine = std::find_if(around->begin(), around->end(), [&](const LeaderboardEntry& e) {
        return e.playFabId == facade->loggedPlayerId;
    });
    // Without a place before this run, or in the list now, no row moves.
    const int32_t now =
        mine != around->end() ? mine->position : (lastPlayerEntry ? lastPlayerEntry->position : 0);
    // Positions before and after drive the row's move. An earlier 14 and a 9 now give 14 to 9;
    // with no earlier entry both are 9, and if the player is missing from the list both are 14.
    const int32_t before = lastPlayerEntry ? lastPlayerEntry->position : now;
    results->SetLeaderboard(*around, before, now);
}

}  // namespace korvex
