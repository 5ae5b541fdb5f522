#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/content/Fields.h"
#include "engine/core/Channel.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "persistence/settings/PowerupSO.h"
#include "race/CompetitorRunData.h"
#include "race/PlayerEntity.h"
#include "race/RunnerEvent.h"
#include "race/Stickman.h"

namespace korvex {

class KorvexSave;

/// A decorative ghost that replays a stretch of a recording in a loop.
struct GhostLoops {
    engine::ObjectTemplateRef competitor;
    /// Content address of the recording's raw bytes, as shipped runs are stored.
    std::string recording;
    float startTime = 0;
    float endTime = 0;
    /// What the ghost wears: each looping ghost can be told apart from the others.
    std::string hat_skin = "stickman_head";
    std::string body_skin = "stickman_body";
    std::string trailId = "default_trail";
    ENGINE_FIELDS(GhostLoops, competitor, recording, startTime, endTime, hat_skin, body_skin, trailId)
};

/// A competitor template with its recording; the level controller's, kept beside GhostLoops.
struct CompetitorData {
    engine::ObjectTemplateRef competitor;
    std::string recording;
    ENGINE_FIELDS(CompetitorData, competitor, recording)
};

/// The race controller of a level scene: places the runners, plays the start sequence, runs
/// the race clock, re-ranks the runners by course progress, keeps laps, checkpoints, diamonds,
/// stars and hits, and gives the final standings.
///
/// Expects a child "Start Position" (slot 0; each further slot one horizontal scale to the
/// left) and may have a child "Tools", switched on when the race is created.
class Game : public engine::Component {
public:
    /// The live race controller; empty outside a level scene.
    static engine::Ref<Game>& ST();
    /// The race clock runs. Never cleared during a race: it stays true after the finish.
    static bool& isRunning();
    /// The race clock, in seconds of game time since StartRun.
    static float& gameTime();

    /// Slots on the start line.
    static constexpr int kStartSlots = 8;
    /// Shortest game time between two re-rankings.
    static constexpr float kRankInterval = 0.01f;

    engine::ObjectTemplateRef playerTemplate;
    std::vector<GhostLoops> ghostLoops;
    /// Popup addresses; only powerupsPopup, the pre-race offer, is opened by the race.
    std::string gameOverPopup;
    std::string powerupsPopup;
    std::string powerupTutorial;
    /// The race camera; the finish sequence lowers its priority.
    engine::Ref<engine::VirtualCamera> mainCamera;
    /// Laps needed to finish; 0 or less hides the lap count and one crossing finishes.
    int32_t totalLaps = 1;
    /// Its state "Intro" fires StartRun at the shot.
    engine::Ref<engine::Animator> pistolAnimator;
    /// Takes over at the finish.
    engine::Ref<engine::VirtualCamera> finishCamera;
    /// A finishing runner runs on to this x and stops there.
    engine::Ref<engine::Transform> stopPoint;
    int32_t powerupCount = 2;
    std::vector<engine::AssetRef<PowerupSO>> prohibitedPowerups;
    /// The level's three star pickups, in star order.
    std::vector<engine::Ref<engine::GameObject>> stars;
    engine::Ref<Stickman> mainPlayer;
    engine::ObjectTemplateRef loadingOverlay;
    engine::Ref<engine::Transform> parentCanvas;
    /// Dialogue addresses, played before the start and after the finish when set.
    std::string startDialog;
    std::string endDialog;
    ENGINE_FIELDS(Game, playerTemplate, ghostLoops, gameOverPopup, powerupsPopup, powerupTutorial, mainCamera,
                  totalLaps, pistolAnimator, finishCamera, stopPoint, powerupCount, prohibitedPowerups, stars,
                  mainPlayer, loadingOverlay, parentCanvas, startDialog, endDialog)
    ENGINE_METHODS(Game, StartRun)

    /// The live save record; null when the process has none.
    KorvexSave* saveGame = nullptr;
    /// The opponents of this race, added by SetCompetitors.
    std::vector<engine::Ref<PlayerEntity>> competitors;
    /// Invoked when the race clock starts.
    engine::Event<> onGameStart;
    /// Invoked when the player's runner finishes.
    engine::Event<> OnFinish;
    /// Told every RunnerEvent of this race as it happens.
    engine::Event<const RunnerEvent&> onRunnerEvent;
    /// Tells the current race's onRunnerEvent; nothing without a race.
    static void Report(RunnerEvent::Kind kind, const PlayerEntity& runner, std::string what = {},
                       const PlayerEntity* by = nullptr);
    float gameStartTime = 0;
    float nextRankUpdate = 0;
    /// Index of the last checkpoint passed in order; -1 before the first.
    int32_t currentCheckpoint = -1;
    int32_t checkpointCount = 0;
    int32_t diamondCount = 0;
    int32_t totalDiamonds = 0;
    bool isLevelFinished = false;
    std::vector<const PowerupSO*> activePowerups;
    /// gameTime when the player's runner finished.
    float finishTime = 0;
    /// Hits the player's runner took, counted as each stun ends.
    int32_t hitCount = 0;
    /// Outside challenge mode every change is written through to the level's record in the save.
    std::array<bool, 3> collectedStars{};
    std::array<engine::Vec2, kStartSlots> startPositions{};
    /// Every runner, best first.
    std::vector<engine::Ref<PlayerEntity>> rankedPlayers;

    bool IsRunning() const { return isRunning(); }
    static float GetGameTime() { return gameTime(); }

    /// Starts the race clock; the pistol's shot calls it. Later calls do nothing.
    void StartRun();
    void SetCompetitors(const std::vector<engine::Ref<PlayerEntity>>& list);
    /// Slot `position` (0..7); slot 0 outside that range.
    engine::Vec2 GetPlayerStartPosition(int position) const;
    /// The finished rank, else the index in rankedPlayers, else -1; 0 is first.
    int GetPlayerRank(const PlayerEntity* player) const;
    /// The race clock at this moment: inside a physics step, that step's time rather than the
    /// frame's. 0 before the start.
    float RaceTimeNow() const;
    /// Gives a runner that has just finished (its finishTime set) its own place among the
    /// finishers: by finish time, then by the progress it had, then by who came first. A later
    /// finisher with an earlier time moves those behind it down one place. Once per runner.
    void PlaceFinisher(PlayerEntity& runner);
    /// Re-sorts rankedPlayers best first and shows the player's rank.
    void UpdatePlayerRank();
    /// Counts checkpoint `checkpoint` when it is the next in order.
    void MarkCheckpoint(int checkpoint, bool last);
    /// Lap bookkeeping of the player's runner at a finish-line crossing.
    void NextLap();
    /// Ends the race for the player; later calls do nothing.
    void LevelFinished();
    void CollectDiamond();
    /// Marks `star`'s place in `stars` as collected; a star not in the list is ignored.
    void CollectStar(const engine::GameObject& star);
    void OnPlayerHit() { ++hitCount; }
    std::array<bool, 3> GetCollectedStars() const { return collectedStars; }
    int GetDiamondsCollected() const { return diamondCount; }
    int GetTotalDiamonds() const { return totalDiamonds; }
    int GetTotalLaps() const { return totalLaps; }
    int GetHitCount() const { return hitCount; }
    float GetFinishTime() const { return finishTime; }
    bool IsLevelFinished() const { return isLevelFinished; }

    /// The final standings: the finished runners in the order of their places, a window of at
    /// most `maxPlayers` around the player (after the last finisher when it has not finished).
    /// `forcedTrophies` -1 takes the player's trophies from the settings' table for its rank;
    /// any other value is used as it is.
    std::vector<CompetitorRunData> CalculatePlayersRank(float playerBestTime, int maxPlayers,
                                                        bool winTrophies, int forcedTrophies) const;
    /// Plays endDialog when set.
    engine::Routine EndgameDialog();

    static bool ContainsPowerupTypeInList(std::span<const PowerupSO* const> list, PowerupType type);

    /// Picks one index by weight; nullopt when none can be picked.
    using WeightedDraw = std::function<std::optional<size_t>(std::span<const float> weights)>;
    /// The pre-race offer: `count` owned powerups of `source` drawn by weight, distinct in type
    /// while 2 x count redraws last, then topped up with unowned ones in source order.
    static std::vector<const PowerupSO*> ChooseOfferedPowerups(
        const std::vector<const PowerupSO*>& source,
        const std::function<int(const std::string&)>& amountOwned, int count, const WeightedDraw& draw);
    /// The settings' weighted choice on `random`.
    static WeightedDraw SettingsDraw(engine::Random& random = engine::Rng());

    /// Orders runners best first; a strict weak order whatever the values. Progress is compared
    /// in steps of 0.001 (runners within one step tie), and NaN ranks last.
    static bool RanksAhead(float progressA, float progressB);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    engine::Routine WaitForStart();
    engine::Routine OfferPowerups();
    void ApplyPowerup(const PowerupSO& powerup);
    std::vector<const PowerupSO*> PowerupSource() const;
    int TrophiesFor(int rank) const;
    void BuildStartSlots();
    void TakeCollectedStars();

    struct Finisher {
        engine::Ref<PlayerEntity> runner;
        float time;
        float progress;
    };

    engine::Ref<engine::GameObject> overlay_;
    bool started_ = false;
    std::vector<float> progressScratch_;
    /// In place order.
    std::vector<Finisher> finishers_;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
