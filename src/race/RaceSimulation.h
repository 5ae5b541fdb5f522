#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/Result.h"
#include "race/CompetitorRunData.h"

namespace engine {
class Engine;
}

namespace korvex {

class Game;
class Stickman;
struct SimReport;

/// From `t` seconds of race time on, until the next entry, the player's runner gets these
/// inputs. `jump` and `skill` are presses: given once, on the entry's first frame; `horizontal`
/// and `fire` are held.
struct SimInput {
    float t = 0;
    float horizontal = 0;
    bool jump = false;
    bool fire = false;
    bool skill = false;
};

/// Feeds a runner, before each frame, from a timeline or, without one, by holding right (left
/// once it carries the key) and jumping whenever it is stalled or on a wall.
class SimDriver {
public:
    SimDriver(Stickman& runner, std::optional<std::vector<SimInput>> script);
    // It points into its own script.
    SimDriver(const SimDriver&) = delete;
    SimDriver& operator=(const SimDriver&) = delete;
    /// Nothing before the race clock runs.
    void BeforeFrame(float raceTime);

private:
    void FromScript(float raceTime);
    void Auto(float raceTime);

    Stickman& runner_;
    std::optional<std::vector<SimInput>> script_;
    size_t next_ = 0;
    const SimInput* current_ = nullptr;
    float lastJump_ = 0;
};

/// A JSON array of {"t", "horizontal", "jump", "fire", "skill"} (all but t optional), t not
/// decreasing. The error names `source` and the entry.
engine::Result<std::vector<SimInput>> ParseSimInput(std::string_view text, std::string_view source);

/// The longest race a simulation plays: an hour of race time, well inside what the race's float
/// clock counts in frame steps.
inline constexpr float kLongestSimSeconds = 3600;

struct SimOptions {
    /// A level scene's content path ("levels/world1/level1.scene.json"), a file under the
    /// content root, or a level id of the settings ("vale_ponte").
    std::string level;
    uint64_t seed = 1;
    /// Game time after which an unfinished race is given up; more than 0, at most kLongestSimSeconds.
    float maxSeconds = 300;
    /// Nothing: hold right, and jump whenever the runner is stalled or on a wall.
    std::optional<std::vector<SimInput>> input;
    /// Runs once the level is loaded, before its first frame (competitors, a recorder); a
    /// failure ends the simulation with its reason.
    std::function<engine::Result<void>(Game& game)> prepare;
    /// Runs after every frame of the race loop (the wait for the course map not counted), for
    /// onlookers that check the race as it goes.
    std::function<void(Game& game)> afterFrame;
    /// Runs when the race loop ends, while the scene still stands.
    std::function<void(Game& game, SimReport& report)> finish;
};

/// Something that happened in the race, at race time `t`.
struct SimEvent {
    float t = 0;
    /// "checkpoint" (value: its index), "lap" (value: the runner's laps), "finish" (value: the
    /// runner's finished rank), or a RunnerEvent's name (detail: its `what`; by: a hit's
    /// attacker, empty for a hazard).
    std::string type;
    /// Empty for checkpoints, which only the player's runner counts.
    std::string runner;
    int value = 0;
    std::string detail;
    std::string by;
};

/// How one runner of the race ended.
struct SimRunner {
    std::string name;
    bool isPlayer = false;
    bool finished = false;
    /// Race time of its finish; meaningful when finished.
    float time = 0;
};

struct SimReport {
    /// The scene played.
    std::string level;
    uint64_t seed = 0;
    bool finished = false;
    /// Race time of the player's finish; meaningful when finished.
    float finishTime = 0;
    /// Frames of the race loop (the wait for the course map before the start not counted).
    uint64_t frames = 0;
    double wallSeconds = 0;
    std::vector<CompetitorRunData> standings;
    std::vector<SimEvent> events;
    /// Every runner in the final order; the race goes on after the player's finish until they
    /// all finish or the time runs out.
    std::vector<SimRunner> runners;
};

/// Steps `eng` at time scale 0 until the course map is built, so every component has started
/// and the start sequence can run; false when `maxSeconds` of real time pass first.
bool WaitForCourseMap(engine::Engine& eng, double maxSeconds);

/// Plays one race headless on a fresh engine with the fixed frame step. Needs
/// InitEngineModules first. Fails, naming the problem, for a level that cannot be found or
/// loaded, or that is no race course.
engine::Result<SimReport> RunRaceSimulation(const SimOptions& options);

/// Plays every race of `races` at once on `threads` threads (one per core when 0 or less), each
/// on an engine of its own; the results keep the order of `races`, and each is the one the race
/// gives when played alone. Needs InitEngineModules first.
std::vector<engine::Result<SimReport>> RunRaceSimulations(const std::vector<SimOptions>& races,
                                                          int threads = 0);

/// Where a level scene stands in the settings' worlds, as (world, level); (0, 0) for a scene no
/// world lists.
std::pair<int, int> LevelPlaceInWorlds(const std::string& scene);

/// The scene a --level value names: a scene path, a file under the content root or a level id.
engine::Result<std::string> ResolveLevelScene(const std::string& level);

/// Whether every runner of the live scene can race its course (bots need a sound path graph):
/// the check the game and the tools make once a level is loaded.
engine::Result<void> CheckRunnersCanRace();

/// One JSON object; the same race gives the same text except "wallSeconds".
std::string SimReportJson(const SimReport& report);
/// Standings and counts for people.
std::string SimReportText(const SimReport& report);

}  // namespace korvex
