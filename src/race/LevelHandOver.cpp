/*
 * Keeps the hand-over values in one Statics per engine and returns references into it, so reads
 * and writes through any accessor reach the same stored value, until LevelSceneEnded resets the
 * mode flags.
 */
#include "race/LevelHandOver.h"

#include "engine/core/Context.h"

namespace korvex {

struct LevelHandOver::Statics {
    bool Challenge = false;
    bool PreventChallengeReset = false;
    int WorldIndex = 0;
    int LevelIndex = 0;
    bool SpectatorMode = false;
    std::string SpectatedPlayerID;
    int32_t SpectatedLeaderboardVersion = 0;
    int OpenOnWorld = -1;
};

bool& LevelHandOver::Challenge() {
    return engine::EngineState<Statics>().Challenge;
}
bool& LevelHandOver::PreventChallengeReset() {
    return engine::EngineState<Statics>().PreventChallengeReset;
}
int& LevelHandOver::WorldIndex() {
    return engine::EngineState<Statics>().WorldIndex;
}
int& LevelHandOver::LevelIndex() {
    return engine::EngineState<Statics>().LevelIndex;
}
bool& LevelHandOver::SpectatorMode() {
    return engine::EngineState<Statics>().SpectatorMode;
}
std::string& LevelHandOver::SpectatedPlayerID() {
    return engine::EngineState<Statics>().SpectatedPlayerID;
}
int32_t& LevelHandOver::SpectatedLeaderboardVersion() {
    return engine::EngineState<Statics>().SpectatedLeaderboardVersion;
}

int& LevelHandOver::OpenOnWorld() {
    return engine::EngineState<Statics>().OpenOnWorld;
}

// The world and level indices, the spectated run's id and version and OpenOnWorld keep their
// values.
void LevelHandOver::LevelSceneEnded() {
    Statics& s = engine::EngineState<Statics>();
    s.SpectatorMode = false;
    // The request covers one ending: with both flags true, this call clears PreventChallengeReset
    // and leaves Challenge true, and the next call clears Challenge.
    if (s.PreventChallengeReset)
        s.PreventChallengeReset = false;
    else
        s.Challenge = false;
}

}  // namespace korvex
