#include "race/RaceSimulation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/content/ContentErrors.h"
#include "engine/content/JsonText.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "persistence/settings/GameSettings.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/Game.h"
#include "race/LevelHandOver.h"
#include "race/MapBuildJob.h"
#include "race/MapProgress.h"
#include "race/PlayerControl.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"

namespace korvex {

namespace {

using nlohmann::ordered_json;

// The default driver presses jump at most this often, so a held press can ripen into a
// double jump or a wall jump.
constexpr float kAutoJumpInterval = 0.25f;
// Below this horizontal speed a runner that is told to run counts as stalled.
constexpr float kStalledSpeed = 1.5f;
// The course map is built on worker threads; the race waits for it so that the same seed
// always sees the same ranking. This bounds that wait.
constexpr double kMapWaitSeconds = 30;

// A scene and its place in the worlds; both indices stay 0 when no world lists the scene.
struct LevelChoice {
    std::string scene;
    int world = 0;
    int level = 0;
};

// Where a scene path sits in the worlds, so the race reads the right level record.
void FindInWorlds(LevelChoice& choice) {
    const auto [world, level] = LevelPlaceInWorlds(choice.scene);
    choice.world = world;
    choice.level = level;
}

engine::Result<LevelChoice> ChooseLevel(const std::string& level) {
    if (level.empty()) return engine::Failure("no level given");
    LevelChoice choice;
    if (engine::Content::Exists(level)) {
        choice.scene = level;
    } else if (const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
               settings && settings->GetLevel(level)) {
        choice.scene = settings->GetLevel(level)->scene;
    } else {
        // A file path: accepted when it lies under the content root.
        std::error_code ec;
        const auto file = std::filesystem::weakly_canonical(level, ec);
        const auto root = std::filesystem::weakly_canonical(engine::Content::Root(), ec);
        const auto relative = file.lexically_relative(root);
        if (!ec && std::filesystem::is_regular_file(file, ec) && !relative.empty() &&
            *relative.begin() != "..") {
            choice.scene = relative.generic_string();
        } else {
            // Settings that do not load are why no level id is known: their own error says why.
            if (!KorvexSettings::GetDefaultSettings())
                if (auto settings = LoadGameSettings(); !settings) return engine::Failure(settings.error());
            return engine::Failure(
                "no level \"" + level +
                "\": neither a scene under the content root nor a level id of the settings");
        }
    }
    if (!engine::Content::Exists(choice.scene))
        return engine::Failure("level \"" + level + "\" names scene \"" + choice.scene +
                               "\", which does not exist");
    FindInWorlds(choice);
    return choice;
}

// Falls back to the object's name, so a runner without a player name can still be told apart in
// events and reports.
std::string RunnerName(const PlayerEntity& runner) {
    return runner.playerName.empty() ? runner.gameObject().name() : runner.playerName;
}

/// Notes checkpoints, laps and finishes as they show in the race's state after each frame, and
/// what the runners did as the race tells it.
class EventLog {
public:
    /// From now on `game`'s runner events go to `out`, stamped with the race clock as the frame
    /// began (as AfterFrame stamps its own).
    void Listen(Game& game, std::vector<SimEvent>& out) {
        listening_ = game.onRunnerEvent.Subscribe([this, &out](const RunnerEvent& e) {
            out.push_back({frameStart_, RunnerEventName(e.kind), RunnerName(e.runner), 0, e.what,
                           e.by ? RunnerName(*e.by) : std::string()});
        });
    }
    void BeforeFrame(float t) { frameStart_ = t; }

    // Takes the runners' present laps and finish state as the baseline, so only later changes
    // become events. Empty references are left out, and the name is stored once for all of a
    // runner's events.
    void Track(const std::vector<engine::Ref<PlayerEntity>>& runners) {
        for (const auto& runner : runners)
            if (runner)
                tracked_.push_back({runner, runner->lapCount, runner->hasFinished, RunnerName(*runner)});
    }

    /// `t`: the race clock as the frame began. Crossings come from the frame's physics steps,
    /// which run before the clock moves on, so this is the time the runners themselves record.
    void AfterFrame(const Game& game, float t, std::vector<SimEvent>& out) {
        if (game.currentCheckpoint != checkpoint_) {
            if (game.currentCheckpoint > checkpoint_)
                out.push_back({t, "checkpoint", "", game.currentCheckpoint});
            checkpoint_ = game.currentCheckpoint;
        }
        for (auto& entry : tracked_) {
            const PlayerEntity* runner = entry.runner.Get();
            if (!runner) continue;
            if (runner->lapCount != entry.laps) {
                entry.laps = runner->lapCount;
                out.push_back({t, "lap", entry.name, entry.laps});
            }
            if (runner->hasFinished && !entry.finished) {
                entry.finished = true;
                // The moment of the finish, which falls inside the frame.
                out.push_back({runner->finishTime, "finish", entry.name, runner->finishedRank});
            }
        }
    }

private:
    // Ends with the log: reports from the scene's teardown never reach a log that is gone.
    engine::Subscription listening_;
    struct Tracked {
        engine::Ref<PlayerEntity> runner;
        int laps;
        bool finished;
        std::string name;
    };
    std::vector<Tracked> tracked_;
    int checkpoint_ = -1;
    float frameStart_ = 0;
};

bool AllFinished(const std::vector<engine::Ref<PlayerEntity>>& runners) {
    // A runner that no longer exists counts as finished, so it cannot hold the race open. An empty
    // list also gives true.
    return std::all_of(runners.begin(), runners.end(), [](const auto& r) { return !r || r->hasFinished; });
}

// Times to the millisecond: the same race prints the same digits, and no float noise.
double Ms(float seconds) {
    // For example 12.3456 becomes 12345.6, rounds to 12346 and comes back as 12.346. The sum is
    // done in double because a float result would bring the noise back.
    return std::round(static_cast<double>(seconds) * 1000.0) / 1000.0;
}

}  // namespace

SimDriver::SimDriver(Stickman& runner, std::optional<std::vector<SimInput>> script)
    : runner_(runner), script_(std::move(script)) {}

void SimDriver::BeforeFrame(float raceTime) {
    if (!Game::isRunning()) return;
    if (script_) {
        FromScript(raceTime);
    } else {
        Auto(raceTime);
    }
}

void SimDriver::FromScript(float raceTime) {
    bool fresh = false;
    while (next_ < script_->size() && (*script_)[next_].t <= raceTime) {
        current_ = &(*script_)[next_++];
        fresh = true;
    }
    if (!current_) return;
    runner_.MovementInput(current_->horizontal);
    runner_.FireInput(current_->fire);
    runner_.JumpInput(fresh && current_->jump);
    if (fresh && current_->skill) runner_.SkillInput(true);
}

void SimDriver::Auto(float raceTime) {
    // A key course is run back once the key is taken.
    runner_.MovementInput(runner_.hasKey ? -1.0f : 1.0f);
    runner_.FireInput(false);
    const bool stalled = runner_.isWall || runner_.movVelocity < kStalledSpeed;
    const bool press = stalled && raceTime - lastJump_ >= kAutoJumpInterval;
    if (press) lastJump_ = raceTime;
    runner_.JumpInput(press);
}

std::pair<int, int> LevelPlaceInWorlds(const std::string& scene) {
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (!settings) return {0, 0};
    std::string wanted = scene;
    if (!wanted.ends_with(".json")) wanted += ".json";
    for (int w = 0; w < settings->WorldCount(); ++w) {
        const WorldSO* world = settings->GetWorld(w);
        for (int l = 0; world && l < world->LevelCount(); ++l)
            if (world->levels[static_cast<size_t>(l)] == wanted) return {w, l};
    }
    return {0, 0};
}

engine::Result<std::vector<SimInput>> ParseSimInput(std::string_view text, std::string_view source) {
    const std::string where(source);
    auto parsed = engine::ParseJsonText(text, where);
    if (!parsed) return engine::Failure(parsed.error());
    const nlohmann::json& doc = parsed.value();
    if (!doc.is_array())
        return engine::Failure(where + ": expected an array of {t, horizontal, jump, fire, skill}");
    std::vector<SimInput> inputs;
    for (size_t i = 0; i < doc.size(); ++i) {
        const auto& entry = doc[i];
        const std::string at = where + ": entry " + std::to_string(i);
        if (!entry.is_object()) return engine::Failure(at + " is not an object");
        SimInput input;
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            const std::string& key = it.key();
            const auto& v = it.value();
            if (key == "t" || key == "horizontal") {
                if (!v.is_number()) return engine::Failure(at + ": \"" + key + "\" must be a number");
                const float value = v.get<float>();
                if (!std::isfinite(value)) return engine::Failure(at + ": \"" + key + "\" must be finite");
                (key == "t" ? input.t : input.horizontal) = value;
            } else if (key == "jump" || key == "fire" || key == "skill") {
                if (!v.is_boolean()) return engine::Failure(at + ": \"" + key + "\" must be true or false");
                (key == "jump" ? input.jump : key == "fire" ? input.fire : input.skill) = v.get<bool>();
            } else {
                return engine::Failure(at + ": unknown key \"" + key + "\"");
            }
        }
        if (!entry.contains("t")) return engine::Failure(at + " has no \"t\"");
        if (input.t < 0) return engine::Failure(at + ": \"t\" is negative");
        if (input.horizontal < -1 || input.horizontal > 1)
            return engine::Failure(at + ": \"horizontal\" must lie in -1..1");
        if (!inputs.empty() && input.t < inputs.back().t)
            return engine::Failure(at + ": \"t\" goes back in time");
        inputs.push_back(input);
    }
    return inputs;
}

bool WaitForCourseMap(engine::Engine& eng, double maxSeconds) {
    const auto started = std::chrono::steady_clock::now();
    // Frames at time scale 0 start every component and poll the map build without moving the
    // race on; when they stop depends on the worker threads, so they are not counted.
    engine::Time::SetScale(0);
    bool built = true;
    do {
        eng.StepFrames(1);
        const MapProgress* map = MapProgress::ST().Get();
        if (!map || !map->IsGenerating()) break;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > maxSeconds) {
            built = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (true);
    engine::Time::SetScale(1);
    return built;
}

engine::Result<void> CheckRunnersCanRace() {
    for (const PlayerEntity* runner : engine::FindObjectsOfType<PlayerEntity>(true))
        if (auto raceable = runner->CheckCourse(); !raceable) return raceable;
    return {};
}

engine::Result<std::string> ResolveLevelScene(const std::string& level) {
    auto chosen = ChooseLevel(level);
    if (!chosen) return engine::Failure(chosen.error());
    return chosen.value().scene;
}

engine::Result<SimReport> RunRaceSimulation(const SimOptions& options) {
    if (!(options.maxSeconds > 0 && options.maxSeconds <= kLongestSimSeconds))
        return engine::Failure("the longest race must be more than 0 and at most " +
                               std::to_string(static_cast<int>(kLongestSimSeconds)) + " seconds");
    auto chosen = ChooseLevel(options.level);
    if (!chosen) return engine::Failure(chosen.error());
    const LevelChoice level = chosen.value();

    engine::EngineDef def;
    def.randomSeed = options.seed;
    engine::Engine eng(def);
    engine::SceneManager scenes(eng);
    LevelHandOver::Challenge() = false;
    LevelHandOver::SpectatorMode() = false;
    LevelHandOver::WorldIndex() = level.world;
    LevelHandOver::LevelIndex() = level.level;

    {
        // Faults found as the level comes to life (shapes, devices) fail it like a bad file.
        engine::ContentErrorCollector faults;
        if (auto loaded = scenes.LoadScene(level.scene); !loaded)
            return engine::Failure("level \"" + level.scene + "\" failed to load: " + loaded.error());
        if (auto content = faults.Outcome(); !content)
            return engine::Failure("level \"" + level.scene + "\": " + content.error());
    }
    Game* game = Game::ST().Get();
    if (!game) return engine::Failure("level \"" + level.scene + "\" has no race controller (Game)");
    if (auto raceable = CheckRunnersCanRace(); !raceable)
        return engine::Failure("level \"" + level.scene + "\": " + raceable.error());
    Stickman* player = game->mainPlayer.Get();
    if (!player)
        return engine::Failure("level \"" + level.scene + "\": the race controller has no mainPlayer");
    // The script is the player's only input.
    for (PlayerControl* control : engine::FindObjectsOfType<PlayerControl>(true))
        if (control->stickman.Get() == player) control->SetEnabled(false);

    // The simulation races the course alone: what the level controller adds around a race
    // (competitors from the backend, the finish sequence, the save, the results) is the game's.
    // Answered here for the whole race, the controller's own answers are never asked.
    RaceChannels& links = RaceChannels::Get();
    const engine::Subscription raceAlone[] = {
        links.levelControllerInitialize.Provide([]() -> engine::Routine { co_return; }),
        links.levelControllerCompetitorsLoaded.Provide([] { return true; }),
        links.levelControllerLevelFinished.Provide([](float) -> engine::Routine { co_return; })};

    if (options.prepare)
        if (auto prepared = options.prepare(*game); !prepared)
            return engine::Failure("level \"" + level.scene + "\": " + prepared.error());

    SimReport report;
    report.level = level.scene;
    report.seed = options.seed;
    const auto started = std::chrono::steady_clock::now();

    if (!WaitForCourseMap(eng, kMapWaitSeconds))
        return engine::Failure("level \"" + level.scene + "\": the course map took too long to build");

    SimDriver driver(*player, options.input);
    EventLog events;
    events.Listen(*game, report.events);
    bool tracking = false;
    const double startTime = engine::Time::GameTime();
    while (engine::Time::GameTime() - startTime < options.maxSeconds) {
        const float raceTime = Game::gameTime();
        driver.BeforeFrame(raceTime);
        events.BeforeFrame(raceTime);
        eng.StepFrames(1);
        ++report.frames;
        game = Game::ST().Get();
        if (!game) return engine::Failure("level \"" + level.scene + "\": the race controller went away");
        if (!tracking && Game::isRunning()) {
            events.Track(game->rankedPlayers);
            tracking = true;
        }
        events.AfterFrame(*game, raceTime, report.events);
        if (options.afterFrame) options.afterFrame(*game);
        // A bots-only show stands the player's runner down; then the bots alone end the race.
        const bool playerDone = game->IsLevelFinished() || !player->gameObject().activeInHierarchy();
        if (Game::isRunning() && playerDone && AllFinished(game->rankedPlayers)) break;
    }

    report.finished = game->IsLevelFinished();
    report.finishTime = report.finished ? game->GetFinishTime() : 0;
    report.standings = game->CalculatePlayersRank(-1, Game::kStartSlots, true, -1);
    for (const auto& ref : game->rankedPlayers)
        if (const PlayerEntity* runner = ref.Get())
            report.runners.push_back({RunnerName(*runner), runner->isMainPlayer, runner->hasFinished,
                                      runner->hasFinished ? runner->finishTime : 0.0f});
    report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (options.finish) options.finish(*game, report);
    // Objects report from OnDestroy; they go while the engine still stands.
    eng.SetActiveScene(std::make_unique<engine::Scene>("Empty"));
    return report;
}

std::vector<engine::Result<SimReport>> RunRaceSimulations(const std::vector<SimOptions>& races, int threads) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min<int>(threads, static_cast<int>(races.size()));
    std::vector<std::optional<engine::Result<SimReport>>> results(races.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        MapBuildJob::WorkersOnThisThread mapsHere;
        for (size_t i = next++; i < races.size(); i = next++) {
            try {
                results[i] = RunRaceSimulation(races[i]);
            } catch (const std::exception& e) {
                results[i] = engine::Failure("level \"" + races[i].level + "\": " + e.what());
            }
        }
    };
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(static_cast<size_t>(threads));
        for (int t = 0; t < threads; ++t) pool.emplace_back(work);
        for (std::thread& worker : pool) worker.join();
    }
    std::vector<engine::Result<SimReport>> out;
    out.reserve(results.size());
    for (auto& result : results) out.push_back(std::move(*result));
    return out;
}

std::string SimReportJson(const SimReport& report) {
    ordered_json out;
    out["level"] = report.level;
    out["seed"] = report.seed;
    out["finished"] = report.finished;
    out["finishTime"] = report.finished ? ordered_json(Ms(report.finishTime)) : ordered_json(nullptr);
    out["frames"] = report.frames;
    out["wallSeconds"] = std::round(report.wallSeconds * 1e6) / 1e6;
    ordered_json standings = ordered_json::array();
    for (const auto& row : report.standings)
        standings.push_back({{"rank", row.rank},
                             {"playerName", row.playerName},
                             {"time", Ms(row.time)},
                             {"isPlayer", row.isPlayer}});
    out["standings"] = std::move(standings);
    ordered_json events = ordered_json::array();
    for (const auto& e : report.events) {
        ordered_json item{{"t", Ms(e.t)}, {"type", e.type}};
        if (e.type == "checkpoint") {
            item["index"] = e.value;
        } else if (e.type == "lap" || e.type == "finish") {
            item["runner"] = e.runner;
            item[e.type == "lap" ? "lap" : "rank"] = e.value;
        } else {
            item["runner"] = e.runner;
            const char* field = e.type == "hit" ? "cause" : e.type == "pickup" ? "item" : "skill";
            if (e.type != "hook") item[field] = e.detail;
            if (e.type == "hit" && !e.by.empty()) item["by"] = e.by;
        }
        events.push_back(std::move(item));
    }
    out["events"] = std::move(events);
    ordered_json runners = ordered_json::array();
    for (const auto& r : report.runners)
        runners.push_back({{"name", r.name},
                           {"isPlayer", r.isPlayer},
                           {"finished", r.finished},
                           {"time", r.finished ? ordered_json(Ms(r.time)) : ordered_json(nullptr)}});
    out["runners"] = std::move(runners);
    return out.dump();
}

std::string SimReportText(const SimReport& report) {
    std::string text = "level " + report.level + ", seed " + std::to_string(report.seed) + "\n";
    char line[160];
    if (report.finished)
        std::snprintf(line, sizeof line, "finished in %.3f s\n", static_cast<double>(report.finishTime));
    else
        std::snprintf(line, sizeof line, "not finished\n");
    text += line;
    for (const auto& row : report.standings) {
        // Ranks count from 0 in the data and from 1 on screen, so rank 0 prints as " 1.". The name
        // is padded to 20 characters but not cut at that width.
        std::snprintf(line, sizeof line, "%2d. %-20s %9.3f s%s\n", row.rank + 1, row.playerName.c_str(),
                      static_cast<double>(row.time), row.isPlayer ? "  (player)" : "");
        text += line;
    }
    for (const auto& runner : report.runners)
        if (!runner.finished) text += "    " + runner.name + ": not finished\n";
    // The cast matches %llu, as the type behind uint64_t differs between platforms.
    std::snprintf(line, sizeof line, "%llu frames simulated, %.3f s wall\n",
                  static_cast<unsigned long long>(report.frames), report.wallSeconds);
    text += line;
    return text;
}

}  // namespace korvex
