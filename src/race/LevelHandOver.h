#pragma once

namespace korvex {

/// Where the level controller hands the mode and level to the level scene; it owns these and
/// sets them before the scene loads. Without it they keep these defaults. Kept per engine, so
/// they outlive the scene change they are meant for.
struct LevelHandOver {
    static bool& Challenge();
    static int& WorldIndex();
    static int& LevelIndex();
    static bool& SpectatorMode();

private:
    struct Statics;
};

}  // namespace korvex
