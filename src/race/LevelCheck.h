#pragma once

#include <string>
#include <vector>

namespace korvex {

/// What a level must pass before it ships, raced headless on many seeds.
struct LevelCheckOptions {
    /// Scene paths, files under the content root or level ids; empty: every level the worlds and
    /// the settings name (ShippedLevels).
    std::vector<std::string> levels;
    /// Seeds 1..seeds are raced for each level.
    int seeds = 16;
    /// Every runner must finish within this much race time on every seed.
    float budgetSeconds = 120;
    /// Races run at once (one per core when 0).
    int threads = 0;
    /// How far past the course bounds a runner may be before it has left the course: a runner
    /// pressed against a wall stands a little outside the bounds polygon.
    float boundsMargin = 1;
};

/// One runner over every seed of a level.
struct LevelCheckRunner {
    std::string name;
    bool isPlayer = false;
    int finishes = 0;
    float fastest = 0;
    float slowest = 0;
    /// 1-based places over the seeds it finished.
    int bestPlace = 0;
    int worstPlace = 0;
    int hooks = 0;
    int skills = 0;
};

struct LevelCheckReport {
    /// As named in the options (or by ShippedLevels).
    std::string level;
    /// The scene it resolved to; empty when it resolves to nothing.
    std::string scene;
    int seedsRaced = 0;
    /// Each names what is wrong and where; empty when the level passes.
    std::vector<std::string> problems;
    std::vector<LevelCheckRunner> runners;

    bool Passed() const { return problems.empty(); }
};

/// Scenes of every world's levels, then the scenes of the settings' level ids not already
/// named, in that order, without repeats. A level id whose scene is missing is still listed (by
/// its scene path) so the check reports it.
std::vector<std::string> ShippedLevels();

/// Checks each level: it resolves, loads without a warning, names only addresses that resolve,
/// has a progress map that rises along the course, every runner finishes within the budget on
/// every seed, no runner leaves the course bounds, no runner passes the finish line on its
/// last lap without finishing, and every star and diamond is collected on some run. Needs
/// InitLevelModules first.
std::vector<LevelCheckReport> CheckLevels(const LevelCheckOptions& options);

/// A page for people: the verdict, the problems, and per runner its times, places, hook and
/// skill uses over the seeds.
std::string LevelCheckText(const LevelCheckReport& report);

}  // namespace korvex
