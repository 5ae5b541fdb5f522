#pragma once

#include <cstdint>
#include <string>

namespace korvex {

/// Where the screens that load a level hand it the mode and the level; the level controller
/// owns these (its static fields read them) and the screens set them before the scene loads.
/// Without them they keep these defaults. Kept per engine, so they outlive the scene change
/// they are meant for.
struct LevelHandOver {
    /// The level is played as the daily challenge.
    static bool& Challenge();
    /// Keep Challenge when this level scene ends (a challenge restarted from a popup).
    static bool& PreventChallengeReset();
    /// World and level of the save's level matrix (normal mode).
    static int& WorldIndex();
    static int& LevelIndex();
    /// The level replays a leaderboard run instead of letting the player race.
    static bool& SpectatorMode();
    /// Backend player id of the run to replay.
    static std::string& SpectatedPlayerID();
    /// Daily leaderboard version the replayed run belongs to.
    static int32_t& SpectatedLeaderboardVersion();
    /// The world page level select opens on; -1 leaves its own choice.
    static int& OpenOnWorld();

    /// What a level scene leaves behind when it ends: never spectating, and the challenge only
    /// when a restart asked to keep it (the request is used up).
    static void LevelSceneEnded();

private:
    struct Statics;
};

}  // namespace korvex
