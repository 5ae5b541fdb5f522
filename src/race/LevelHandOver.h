#pragma once

#include <cstdint>
#include <string>

namespace korvex {

/// Where the level controller hands the mode and level to the level scene; it owns these and
/// sets them before the scene loads. Without it they keep these defaults. Kept per engine, so
/// they outlive the scene change they are meant for.
struct LevelHandOver {
    static bool& Challenge();
    static int& WorldIndex();
    static int& LevelIndex();
    static bool& SpectatorMode();
    /// Keeps Challenge for the next load of a level scene (a challenge restarted in place).
    static bool& PreventChallengeReset();
    /// Backend id of the run a replay shows.
    static std::string& SpectatedPlayerID();
    /// Daily board version the replayed run belongs to (today's or yesterday's).
    static int32_t& SpectatedLeaderboardVersion();
    /// The world page level select opens on; -1 leaves its own choice.
    static int& OpenOnWorld();

private:
    struct Statics;
};

}  // namespace korvex
