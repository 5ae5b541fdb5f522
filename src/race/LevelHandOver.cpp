#include "race/LevelHandOver.h"

#include "engine/core/Context.h"

namespace korvex {

struct LevelHandOver::Statics {
    bool Challenge = false;
    int WorldIndex = 0;
    int LevelIndex = 0;
    bool SpectatorMode = false;
};

bool& LevelHandOver::Challenge() {
    return engine::EngineState<Statics>().Challenge;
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

}  // namespace korvex
