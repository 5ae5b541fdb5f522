// The start-up half of the level controller: the hand-over, the competitors, the race start.
#include "levelplay/UnifiedGameController.h"

#include <memory>
#include <variant>

#include "competitors/MPBoss.h"
#include "competitors/MPDummy.h"
#include "competitors/RecordingAsset.h"
#include "engine/core/Context.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "hud/HUD.h"
#include "levelplay/LevelPlayScenes.h"
#include "online/AnalyticsManager.h"
#include "online/PlayfabManager.h"
#include "online/RewardedVideos.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/Game.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"
#include "race/terrain/CullingGroup.h"
#include "ui/transition/Transition.h"

namespace korvex {

using VelmorLib::Playfab::LeaderboardEntry;
using VelmorLib::Playfab::LeaderboardResult;
using VelmorLib::Playfab::PlayfabManager;
using VelmorLib::Playfab::RequestError;

namespace {

// The controller reference lives in the engine's state rather than in a plain global, so it
// belongs to the running engine.
struct Statics {
    engine::Ref<UnifiedGameController> ST;
};

// Null when there is no save manager, so each user of saveGame has to check it first.
KorvexSave* LiveSave() {
    auto* manager = VelmorLib::Saving::SaveGameManager::Instance();
    return manager ? manager->GetSaveGame<KorvexSave>() : nullptr;
}

}  // namespace

auto UnifiedGameController::ST() -> engine::Ref<UnifiedGameController>& {
    return engine::EngineState<Statics>().ST;
}

// Publishes this controller through ST(). The save pointer taken here may be null; gathering looks
// it up again.
void UnifiedGameController::OnCreate() {
    ST() = RefTo<UnifiedGameController>();
    saveGame = LiveSave();
}

// Connects the level to the race's channels. The handlers that answer for the level capture this,
// so they may live no longer than the component is enabled; channels_ holds them until OnDisable.
void UnifiedGameController::OnEnable() {
    RaceChannels& links = RaceChannels::Get();
    channels_.push_back(links.levelControllerInitialize.Provide([this] { return Initialize(); }));
    channels_.push_back(
        links.levelControllerCompetitorsLoaded.Provide([this] { return CompetitorsLoaded(); }));
    channels_.push_back(
        links.levelControllerLevelFinished.Provide([this](float t) { return LevelFinished(t); }));
    // The race reports to the game's analytics and asks its adverts through the level controller,
    // the one piece of a level that sees both.
    channels_.push_back(links.sendAnalyticsEvent.Subscribe(
        [](const std::string& name, const std::vector<EventParameter>& parameters) {
            // Looked up at each event rather than once, so a level running without analytics
            // simply drops its events.
            auto* analytics = VelmorLib::Analytics::AnalyticsManager::Instance().Get();
            if (!analytics) return;
            std::vector<VelmorLib::Analytics::AnalyticsManager::EventParameters> values;
            // Each value keeps its own type through the visit: a string parameter stays a string,
            // and a number such as currency_count stays a number.
            for (const EventParameter& p : parameters)
                std::visit([&](const auto& v) { values.emplace_back(p.name, v); }, p.value);
            analytics->SendEvent(name, values);
        }));
    // Answers false when there is no rewarded video object at all, the same as when no advert has
    // loaded.
    channels_.push_back(links.isRewardedLoaded.Provide([] {
        const VelmorLib::Ads::RewardedVideos* videos = VelmorLib::Ads::RewardedVideos::Current();
        return videos && videos->IsRewardedLoaded();
    }));
}

// Dropping the subscriptions disconnects the handlers, so the race can no longer call into this
// object.
void UnifiedGameController::OnDisable() {
    channels_.clear();
}

void UnifiedGameController::OnDestroy() {
    // Cleared only while it still points here, so a controller that has registered itself since
    // then keeps its place.
    if (ST() == this) ST().Reset();
    // Left in the middle of the finish's slow motion: the next scene runs at full speed.
    if (slowMotion_) engine::Time::SetScale(1);
    LevelHandOver::LevelSceneEnded();
}

// --- gathering ---------------------------------------------------------------------------------

engine::Routine UnifiedGameController::Initialize() {
    Game* game = Game::ST().Get();
    // Subscribed before any gathering begins, so the race start cannot come before its handler is
    // in place.
    if (game) game->onGameStart.Subscribe(*this, [](UnifiedGameController& self) { self.OnRaceStart(); });
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    const RaceChannels& links = RaceChannels::Get();

    // Replay is tested before challenge, so it wins when both hand-over flags are set.
    if (SpectatorMode()) {
        // Kept as a member because ReplayEnded clears the shared flag while this scene is still
        // running, and OnFrame needs to know the mode until the end.
        spectating_ = true;
        if (auto* label = loadingCompetitorsText.Get()) label->text = "Carregando replay...";
        // Nobody drives a runner in a replay; the camera follows the watched ghost, which
        // MakeGhost sets up later.
        if (game && game->mainPlayer) game->mainPlayer->gameObject().SetActive(false);
        if (HUD* hud = HUD::ST().Get()) hud->SetSpectatorMode();
        co_await ChallengeGathering(SpectatedPlayerID(), SpectatedLeaderboardVersion(), true);
        links.SendEvent("spectator_start",
                        {{"challenge_name", facade ? facade->dailyChallengeId : std::string()}});
        co_return;
    }
    if (Challenge()) {
        const std::string today = facade ? facade->dailyChallengeId : std::string();
        // The level must be today's challenge. If the day's id has moved on since the level was
        // chosen, the player goes back to the main menu before anything is fetched.
        if (today != levelId) {
            engine::Log::Info("Challenge = true, " + levelId + " != " + today);
            ChangeScene(kMainMenuScene);
            co_return;
        }
        links.SendEvent("challenge_start", {{"challenge_name", today}});
        co_await ChallengeGathering(facade->loggedPlayerId, -1, false);
        co_return;
    }
    // The normal path reads its bots without suspending, so the loads are already counted when
    // this call returns.
    GetNormalRecordingsAroundCurrentPlayer();
    // Stays -1 unless the save holds a positive statistic; a missing entry, or one that reads as
    // 0, means no best time yet.
    bestTime = -1;
    if (saveGame) {
        if (auto stored = saveGame->GetData(BestKey())) {
            const int stat = DecimalOr(*stored, 0);
            if (stat > 0) bestTime = KorvexSettings::StatToSeconds(stat);
        }
    }
}

void UnifiedGameController::GetNormalRecordingsAroundCurrentPlayer() {
    // Started first, yet it cannot pass early: it also waits for gatheringEnded_. That matters for
    // a level without bots, where 0 loaded out of 0 already counts as complete.
    StartRoutine(WaitForCompetitorsLoad());
    competitorCount = static_cast<int32_t>(botRecordings.size());
    competitorEntries.clear();
    for (const NPCRunInfo& bot : botRecordings) {
        EntryWithRecord found;
        found.boss = bot.boss.Get();
        // A boss brings its own run, so the recording is read only for ordinary bots.
        if (!found.boss) {
            // A shipped run that cannot be read leaves that bot out, like any unusable run.
            if (auto bytes = ReadRecordingAsset(bot.record))
                found.record = std::move(bytes.value());
            else
                engine::Log::Warning("Level controller: bot run \"" + bot.record + "\": " + bytes.error());
        }
        found.playerName = bot.playerName;
        found.hatSkin = bot.hat_skin;
        found.bodySkin = bot.body_skin;
        found.trail = bot.trail_skin;
        // A bot without a usable run is dropped but still counted below. With three bots and one
        // unreadable run, loadedCompetitors reaches 3 while two entries remain.
        if (found.boss || !found.record.empty()) competitorEntries.push_back(std::move(found));
        ++loadedCompetitors;
    }
    // Set only once the list is complete, because WaitForCompetitorsLoad makes the ghosts from it
    // as soon as this is true.
    gatheringEnded_ = true;
    // Refreshed here since the save manager may not have existed yet in OnCreate.
    saveGame = LiveSave();
    Game* game = Game::ST().Get();
    if (saveGame && game && game->mainPlayer)
        if (auto name = saveGame->GetData("DisplayName")) game->mainPlayer->playerName = *name;
}

engine::Routine UnifiedGameController::GetChallengeRecordingsAroundCurrentPlayer() {
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    // Without the facade the id is empty, but no request is made then: the gathering finds no
    // slice and leaves the level.
    co_await ChallengeGathering(facade ? facade->loggedPlayerId : std::string(), -1, false);
}

engine::Routine UnifiedGameController::GetChallengeRecordingsAroundPlayer(std::string playfabId,
                                                                          int version) {
    co_await ChallengeGathering(std::move(playfabId), version, true);
}

engine::Routine UnifiedGameController::ChallengeGathering(std::string playfabId, int version,
                                                          bool spectating) {
    // Waits alongside the requests below and makes the ghosts when they have ended.
    StartRoutine(WaitForCompetitorsLoad());
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    // The level can be unloaded during a request, so this reference is tested after each wait
    // before a member is touched.
    const engine::Ref<UnifiedGameController> self = RefTo<UnifiedGameController>();
    // Shared with the read, which runs on the facade and may finish after this routine is gone.
    auto slice = std::make_shared<std::optional<LeaderboardResult>>();
    if (facade) {
        // The facade's own retry of a failed read drops the answer; this one keeps it.
        auto read = [facade, slice, playfabId, version, max = maxCompetitors]() -> engine::Routine {
            // The inner lambda captures nothing and takes everything as parameters, because a
            // coroutine keeps copies of its parameters, while captures stay in the lambda object
            // and would dangle once that is gone.
            return [](PlayfabManager* on, std::shared_ptr<std::optional<LeaderboardResult>> into,
                      std::string id, int v, int count) -> engine::Routine {
                *into = co_await on->GetLeaderboardAroundPlayer(id, PlayfabManager::kChallengeStatistic, v,
                                                                count);
            }(facade, slice, playfabId, version, max);
        };
        std::vector<engine::Routine> reads;
        reads.push_back(read());
        bool cancelled = false;
        std::function<void()> onCancel = [&cancelled] { cancelled = true; };
        co_await facade->RequestConcurrently(onCancel, std::move(reads));
        if (!self) co_return;
    }
    if (!*slice) {
        // Without the slice there is no race to run: back where the player came from.
        engine::Log::Warning("Level controller: no leaderboard around the player; leaving the level");
        // gatheringEnded_ is still false here, so no ghosts are made while the scene changes.
        ChangeScene(spectating ? kLeaderboardScene : kMainMenuScene);
        co_return;
    }

    const std::vector<LeaderboardEntry>& entries = (*slice)->leaderboard;
    // Counts every entry of the slice, the player's own included; the loop and the fetches
    // together must bring loadedCompetitors up to this number.
    competitorCount = static_cast<int32_t>(entries.size());
    competitorEntries.clear();
    std::vector<engine::Routine> fetches;
    for (const LeaderboardEntry& entry : entries) {
        // The player races in person, so the own entry needs no ghost and counts as loaded at
        // once. With four entries including the player's, one is counted here and three by their
        // fetches. In a replay the own run is fetched like the others.
        if (!spectating && entry.playFabId == facade->loggedPlayerId) {
            lastPlayerEntry = entry;
            ++loadedCompetitors;
            continue;
        }
        // A replay reads the runs of the board it was opened from, which may be an earlier one; a
        // race uses the current challenge's version.
        fetches.push_back(FetchChallengePlayerRecording(
            entry.playFabId, spectating ? version : facade->dailyChallengeVersion, entry));
    }
    co_await facade->RequestConcurrently({}, std::move(fetches));
    if (!self) co_return;
    // From here on the list is final, retries included, and the ghosts may be made.
    gatheringEnded_ = true;
    // The player's own runner is hidden in a replay and needs no name.
    if (spectating) co_return;
    saveGame = LiveSave();
    Game* game = Game::ST().Get();
    if (saveGame && game && game->mainPlayer)
        if (auto name = saveGame->GetData("DisplayName")) game->mainPlayer->playerName = *name;
}

// The flag starts false and is shared by the first attempt and its retries, so one competitor is
// counted once however often the fetch is repeated.
engine::Routine UnifiedGameController::FetchChallengePlayerRecording(std::string playfabId,
                                                                     int challengeVersion,
                                                                     LeaderboardEntry entry) {
    co_await Fetch(RefTo<UnifiedGameController>(), std::move(playfabId), challengeVersion, std::move(entry),
                   std::make_shared<bool>(false));
}

// Static, with a reference instead of this, because the fetch can outlive the level. Each attempt
// ends by counting the competitor if no earlier attempt has.
engine::Routine UnifiedGameController::Fetch(engine::Ref<UnifiedGameController> self, std::string playfabId,
                                             int challengeVersion, LeaderboardEntry entry,
                                             std::shared_ptr<bool> counted) {
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!facade || !self) co_return;
    std::optional<std::vector<std::string>> keys = ChallengeRunKeys();
    std::optional<VelmorLib::Playfab::GetUserDataResult> data = co_await facade->GetUserData(playfabId, keys);
    // Runs on the facade: the level may have gone meanwhile.
    UnifiedGameController* controller = self.Get();
    if (!controller) co_return;
    if (!data) {
        // The retry shares the flag set just below. A first failure raises loadedCompetitors by
        // one, and a later success adds the run without raising it again.
        RetryFetchLater(self, playfabId, challengeVersion, entry, counted);
        // Counted now, so a fetch the player gives up on never holds the countdown.
        controller->CountFetched(*counted);
        *counted = true;
        co_return;
    }
    ChallengeRun run = ChooseChallengeRun(data->data, challengeVersion, controller->levelId);
    // A player without a usable run for this version and level gets no ghost, but is still counted
    // below.
    if (run.recording) {
        EntryWithRecord found;
        found.entry = entry;
        found.record = std::move(*run.recording);
        found.bestStat = run.bestStat;
        found.hatSkin = run.hatSkin;
        found.bodySkin = run.bodySkin;
        found.trail = run.trail;
        // Added before the count goes up, so a run is in the list by the time its load is
        // reported.
        controller->competitorEntries.push_back(std::move(found));
    }
    controller->CountFetched(*counted);
    *counted = true;
}

void UnifiedGameController::RetryFetchLater(engine::Ref<UnifiedGameController> self, std::string playfabId,
                                            int challengeVersion, LeaderboardEntry entry,
                                            std::shared_ptr<bool> counted) {
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!facade) return;
    // Hands over a function that builds a new Fetch, since a routine that has run cannot be
    // started again. All it needs is captured by value, as the level may be gone when the retry is
    // chosen.
    facade->ThrowRequestError(RequestError{0, "", "Error retrieving User Data"},
                              [self, playfabId, challengeVersion, entry, counted] {
                                  return Fetch(self, playfabId, challengeVersion, entry, counted);
                              });
}

// Takes the flag as it was before this attempt: only false raises the count.
void UnifiedGameController::CountFetched(bool counted) {
    if (!counted) ++loadedCompetitors;
}

// Both kinds of gathering start this, and it turns the finished list into ghosts in one go. If the
// gathering gives up, the wait never passes and no ghosts are made.
engine::Routine UnifiedGameController::WaitForCompetitorsLoad() {
    // A retried fetch may still bring its run after every fetch was counted.
    auto loaded = engine::WaitUntil([this] { return CompetitorsLoaded() && gatheringEnded_; });
    co_await loaded;
    std::vector<engine::Ref<PlayerEntity>> ghosts;
    for (const EntryWithRecord& found : competitorEntries)
        if (found.boss || !found.record.empty()) MakeGhost(found, ghosts);
    // Called even with an empty list, so the race also learns that there are no competitors.
    if (Game* game = Game::ST().Get()) game->SetCompetitors(ghosts);
    if (engine::GameObject* waiting = waitForCompetitorsObject.Get()) waiting->SetActive(false);
    // A replay without the run it was opened for has nothing to show.
    if (spectating_ && !spectatingPlayer) {
        engine::Log::Warning("Level controller: no playable run of " + SpectatedPlayerID() + " to replay");
        ChangeScene(kLeaderboardScene);
    }
}

// Builds one ghost and adds it to the list. Leaderboard runs carry an entry, shipped bots only a
// name; a ghost that cannot be created is left out.
void UnifiedGameController::MakeGhost(const EntryWithRecord& found,
                                      std::vector<engine::Ref<PlayerEntity>>& ghosts) {
    // Passed on only for recorded runs; a boss is created from its own asset without it.
    const std::string name = found.entry ? found.entry->displayName : found.playerName;
    MPDummy* ghost = nullptr;
    if (found.boss) {
        ghost = MPBoss::CreateBoss(*found.boss);
    } else {
        engine::ObjectTemplateRef runner;
        // The level's first skin template is preferred, and the race's own player template stands
        // in when that is absent or empty.
        if (!playerSkinTemplates.empty()) runner = playerSkinTemplates.front();
        if (!runner)
            if (Game* game = Game::ST().Get()) runner = game->playerTemplate;
        ghost = MPDummy::CreateDummy(runner, found.record, 0, false, 0, 0, true, name);
    }
    if (!ghost) return;
    if (engine::Label* label = ghost->nameTop.Get()) label->gameObject().SetActive(true);
    ghost->SetSkin(found.hatSkin, found.bodySkin, found.trail);
    // Only a known time is set: bestStat stays 0 for shipped bots and for players whose best is
    // unknown.
    if (found.bestStat > 0) ghost->SetFinishTime(KorvexSettings::StatToSeconds(found.bestStat));
    if (found.entry) ghost->playfabId = found.entry->playFabId;
    // The watched player's ghost takes the runner's role: the camera follows it, its entry becomes
    // lastPlayerEntry, and its finish ends the replay. Setting spectatingPlayer also tells
    // WaitForCompetitorsLoad that the wanted run was found.
    if (spectating_ && found.entry && found.entry->playFabId == SpectatedPlayerID()) {
        lastPlayerEntry = found.entry;
        if (Game* game = Game::ST().Get())
            if (engine::VirtualCamera* camera = game->mainCamera.Get())
                camera->follow = ghost->gameObject().TransformRef();
        spectatingPlayer = ghost->RefTo<MPDummy>();
        ghost->SetAsPlayerSimulation();
        // Holds a reference rather than this, so a finish reported after the controller is gone
        // does nothing.
        ghost->onFinish = [self = RefTo<UnifiedGameController>()] {
            if (self) self->ReplayEnded();
        };
        for (CullingGroup* group : engine::FindObjectsOfType<CullingGroup>(true)) group->Activate();
    }
    // The watched ghost is in this list too, which is why SpectatedRank has to skip it.
    ghosts.push_back(ghost->RefTo<PlayerEntity>());
}

// --- replays -----------------------------------------------------------------------------------

void UnifiedGameController::ReplayEnded() {
    // Clears only the shared hand-over flag; spectating_ stays set, so the rank display goes on
    // during the last second.
    SpectatorMode() = false;
    StartRoutine(WaitSecondsRealtime(1, [this] {
        ChangeScene(kLeaderboardScene);
        RaceChannels::Get().PlaySFX("leaderboard_replay_end");
    }));
}

// If this is called while ReplayEnded's one-second wait is running, the later scene change finds
// leaving_ set and is ignored.
void UnifiedGameController::FinishSpectatorMode() {
    ChangeScene(kLeaderboardScene);
    RaceChannels::Get().PlaySFX("leaderboard_replay_close");
}

// Counts real seconds, so a changed time scale does not stretch or shorten the wait. The callback
// is taken by value so that it lives as long as the routine.
engine::Routine UnifiedGameController::WaitSecondsRealtime(float seconds, std::function<void()> callback) {
    co_await engine::WaitRealSeconds(seconds);
    if (callback) callback();
}

// Gives 1 while there is no watched ghost or no race.
int UnifiedGameController::SpectatedRank() const {
    const MPDummy* watched = spectatingPlayer.Get();
    const Game* game = Game::ST().Get();
    if (!watched || !game) return 1;
    int rank = 1;
    for (const auto& ref : game->competitors) {
        const PlayerEntity* other = ref.Get();
        if (!other || other == watched) continue;
        // A finished runner counts as ahead whatever its progress, and equal progress does not.
        // With the watched ghost at 0.5, one rival finished, one at 0.6 and one at 0.3, the rank
        // is 3.
        if (other->hasFinished || other->GetProgress() > watched->GetProgress()) ++rank;
    }
    return rank;
}

void UnifiedGameController::OnFrame() {
    // Nothing is sent until the watched ghost exists, so the display gets no rank while the runs
    // are still loading.
    if (spectating_ && spectatingPlayer) RaceChannels::Get().UpdateRank(SpectatedRank(), false);
}

void UnifiedGameController::ChangeScene(const std::string& scene) {
    // The first request wins. Several routines can ask to leave, and a second transition must not
    // start over the one under way.
    if (leaving_) return;
    leaving_ = true;
    VelmorLib::Transitions::Transition::Goto(scene);
}

// --- the race start ----------------------------------------------------------------------------

void UnifiedGameController::OnRaceStart() {
    const bool challenge = Challenge();
    engine::Preferences& prefs = engine::Preferences::Get();
    const char* counter = challenge ? "ChallengesPlayed" : "StartedLevels";
    // Raised before the events are sent, so the count includes this start: a first normal level is
    // reported with level_count 1.
    prefs.SetInt(counter, prefs.GetInt(counter, 0) + 1);

    const Game* game = Game::ST().Get();
    const int powerups = game ? static_cast<int>(game->activePowerups.size()) : 0;
    // Without a save, the coins and the earlier runs are reported as 0 and the race still starts.
    const int coins = saveGame ? saveGame->GetDefaultCurrencyAmount() : 0;
    const RaceChannels& links = RaceChannels::Get();
    links.SendEvent(levelId + "_start", {{"powerups_used", std::to_string(powerups)},
                                         {"game_type", std::string(challenge ? "challenge" : "normal")},
                                         {"currency_count", coins}});
    if (challenge) {
        // Marks the actual race start and carries level_name; the event of the same name in
        // Initialize is sent before gathering and carries challenge_name.
        links.SendEvent("challenge_start", {{"level_name", levelId}});
        return;
    }
    // Only normal levels get here, so world, level and run count are never reported for a
    // challenge.
    const int runs = saveGame ? DecimalOr(saveGame->GetData(RunsKey(), "0"), 0) : 0;
    links.SendEvent("level_started", {{"level_count", std::to_string(prefs.GetInt("StartedLevels", 0))},
                                      {"level_name", levelId},
                                      {"level_world", WorldIndex()},
                                      {"level_index", LevelIndex()},
                                      {"level_rel_count", runs}});
}

}  // namespace korvex
