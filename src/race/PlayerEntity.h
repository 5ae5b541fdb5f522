#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/content/Result.h"
#include "engine/core/Channel.h"
#include "engine/core/Component.h"

namespace korvex {

/// Base of every runner, whatever drives it: the player's input, a bot or a recorded ghost.
/// Holds what the race ranks and shows: skins, names, laps, progress and the finish.
class PlayerEntity : public engine::Component {
public:
    std::string hat_skin = "stickman_head";
    std::string body_skin = "stickman_body";
    std::string trailId = "default_trail";
    /// The runner the player controls (designer value).
    bool isMainPlayer = false;
    /// Race time at which the runner finished; -1 while running.
    float finishTime = -1;
    /// Backend id of the runner's owner, for ghosts.
    std::string playfabId;
    /// Shown above the runner and in the standings.
    std::string playerName;
    /// Carrying the course key: progress is then measured back toward the start.
    bool hasKey = false;
    bool hasFinished = false;
    int lapCount = 0;
    /// Progress along the course, refreshed every frame.
    float progress = 0;
    /// Invoked once when the runner finishes.
    engine::Event<> OnPlayerFinished;
    /// 0-based rank the runner had when it finished.
    int finishedRank = 0;

    ENGINE_FIELDS(PlayerEntity, hat_skin, body_skin, trailId, isMainPlayer, playfabId, playerName)

    /// The per-frame progress refresh; ghosts measure progress their own way.
    virtual void RefreshProgress();
    /// Hit by a weapon or hazard; runners that can be stunned override it.
    virtual void HitPlayer(PlayerEntity* owner, const std::string& cause);
    virtual void HitRecover();
    /// The runner's own lap step, run on every finish-line crossing whatever the checkpoints:
    /// counts the lap and, once the laps are done, finishes the runner at race time `raceTime`,
    /// the moment it crossed, in its place among the finishers.
    void NextLap(float raceTime);
    /// A crossing now.
    void NextLap();
    /// Whether this runner can race the loaded course (a bot needs a route); a headless race
    /// refuses a course one of its runners cannot race, with this reason.
    virtual engine::Result<void> CheckCourse() const { return {}; }
    /// Recorded ghosts keep their recorded start instead of taking a slot.
    virtual bool IsGhost() const { return false; }
    /// The freeze powerup's ice block; only ghosts have one.
    virtual void EnableIceBlock() {}

    void GetSkin(std::string& hat, std::string& body, std::string& trail) const;
    /// 11 - finishedRank for a finished runner (above every running one), else progress.
    float GetProgress() const;
    int GetFinishedRank() const { return finishedRank; }

protected:
    void OnFrame() override { RefreshProgress(); }

private:
    bool justCountedLap_ = false;
};

}  // namespace korvex
