/*
 * Judges a level by reading its content and then racing it under several seeds, and turns the
 * findings into a report and its text. CheckLevel first lets AddressWalk follow the scene's
 * addresses, then gives each seed a RaceWatch whose hooks observe that simulated race from
 * preparation to finish. LogCatch listens while the races run. Afterwards equal problems from
 * different seeds are merged, pickups are compared across runs and Summarise gathers the runner
 * figures. CheckLevel reads the watches only once RunRaceSimulations has returned.
 */
#include "race/LevelCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "persistence/settings/GameSettings.h"
#include "persistence/settings/KorvexSettings.h"
#include "persistence/settings/NormalLevelSO.h"
#include "persistence/settings/WorldSO.h"
#include "race/FinishLine.h"
#include "race/Game.h"
#include "race/MapProgress.h"
#include "race/RaceSimulation.h"
#include "race/Stickman.h"
#include "race/devices/Pickups.h"

namespace korvex {
namespace {

// A map whose progress falls this much between two samples of a runner going its way sends
// the ranking backwards: a hole or a fold in the map, not a runner's detour.
constexpr float kProgressDropAllowed = 0.25f;
constexpr float kProgressSampleSeconds = 0.5f;
// Where a run ends on a sound map.
constexpr float kProgressBeforeFinishAtLeast = 0.85f;

// Problems are merged by equal text, so this rounding also decides what counts as the same place:
// x 12.31 and 12.34 both print as 12.3.
std::string Where(engine::Vec2 p) {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << "(" << p.x << ", " << p.y << ")";
    return out.str();
}

std::string Fraction(float f) {
    std::ostringstream out;
    out.precision(2);
    out << std::fixed << f;
    return out.str();
}

std::string Seconds(float t) {
    std::ostringstream out;
    out.precision(2);
    out << std::fixed << t << " s";
    return out.str();
}

// Keys whose text is a content address. The loader resolves most of them when the level loads,
// but templates spawned during the race, sprites and animator controllers are looked up only
// when first used, too late for a level that ships.
bool IsAddressKey(const std::string& key) {
    static const std::set<std::string> kKeys = {"template", "controller", "asset", "map",  "image",
                                                "sprite",   "library",    "icon",  "clip", "scene"};
    if (kKeys.count(key)) return true;
    // "playerTemplate" passes by its ending; a key that is just "Template" has 8 characters and
    // does not, while lower-case "template" is in the set.
    return key.size() > 8 && key.compare(key.size() - 8, 8, "Template") == 0;
}

// JSON content goes by address ("templates/Crate"); images and sounds by their file under the
// content root ("ui/icons.png"). Nothing outside the root counts.
bool AddressResolves(const std::string& address) {
    if (address.find("..") == std::string::npos && engine::Content::FileExists(address)) return true;
    return engine::Content::Exists(address);
}

/// Every address a file and the templates it names lead to, each file read once.
class AddressWalk {
public:
    explicit AddressWalk(std::vector<std::string>& problems) : problems_(problems) {}

    /// Checks one address named outside any file (a level's icon in the settings).
    void Named(const std::string& address, const std::string& where) {
        if (!address.empty() && !AddressResolves(address))
            Problem(where + " names \"" + address + "\", which resolves to nothing");
    }

    void File(const std::string& address) {
        // Marking the address before reading it ends the walk when templates name each other in a
        // circle.
        if (!visited_.insert(address).second) return;
        auto file = engine::Content::Resolve(address);
        if (!file) return;
        auto json = engine::Content::ReadJson(file.value());
        if (!json) {
            problems_.push_back(json.error());
            return;
        }
        Value(json.value(), file.value().display);
    }

private:
    void Problem(std::string problem) {
        if (std::find(problems_.begin(), problems_.end(), problem) == problems_.end())
            problems_.push_back(std::move(problem));
    }

    void Value(const nlohmann::json& value, const std::string& where) {
        if (value.is_object()) {
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (it.value().is_string() && IsAddressKey(it.key())) {
                    const std::string address = it.value().get<std::string>();
                    if (address.empty()) continue;
                    if (!AddressResolves(address)) {
                        Problem(where + ": \"" + it.key() + "\" names \"" + address +
                                "\", which resolves to nothing");
                    } else if (address.rfind("templates/", 0) == 0) {
                        // Only addresses under templates/ are opened in turn; any other needs only
                        // to resolve.
                        File(address);
                    }
                } else {
                    Value(it.value(), where);
                }
            }
        } else if (value.is_array()) {
            for (const auto& item : value) Value(item, where);
        }
    }

    std::vector<std::string>& problems_;
    std::set<std::string> visited_;
};

struct Pickup {
    std::string what;
    std::string name;
    engine::Vec2 at;
};

/// Watches one race as it goes; each race has its own, written only by that race's thread.
struct RaceWatch {
    uint64_t seed = 0;
    float boundsMargin = 1;
    std::vector<std::string> problems;
    std::vector<Pickup> pickups;
    // Runs parallel to pickups, all stars first and then the diamonds: with 3 stars, diamond 0 is
    // entry 3. Entries are set during the race and not cleared again.
    std::vector<bool> collected;

    struct Runner {
        engine::Ref<PlayerEntity> entity;
        std::string name;
        // Latched, as are passedLine and progressFlagged, so a runner reports each kind of fault
        // once per race instead of on each frame.
        bool leftBounds = false;
        /// The lap on which the runner last stood a whole line width behind the line, where the
        /// line starts counting it again; -1 before.
        int behindOnLap = -1;
        bool passedLine = false;
        bool hadKey = false;
        float lastSampleAt = -1;
        float lastProgress = 0;
        bool progressFlagged = false;
    };
    std::vector<Runner> runners;
    std::vector<engine::Ref<CollectableStar>> stars;
    std::vector<engine::Ref<Diamond>> diamonds;

    // Without this call AfterFrame has no pickups to follow. Stars go in before diamonds because
    // AfterFrame finds diamond i at stars.size() + i, and collected is sized last, once both
    // groups are in.
    void Prepare() {
        for (CollectableStar* star : engine::FindObjectsOfType<CollectableStar>(true)) {
            pickups.push_back({"star", star->gameObject().name(), star->transform().position2D()});
            stars.push_back(star->RefTo<CollectableStar>());
        }
        for (Diamond* diamond : engine::FindObjectsOfType<Diamond>(true)) {
            pickups.push_back({"diamond", diamond->gameObject().name(), diamond->transform().position2D()});
            diamonds.push_back(diamond->RefTo<Diamond>());
        }
        collected.assign(pickups.size(), false);
    }

    // Takes readings only once the race clock runs, so nothing before the start is judged or
    // sampled. The runners are then copied from rankedPlayers; once filled, the list is kept, and
    // with it each runner's latches and samples.
    void AfterFrame(Game& game) {
        if (!Game::isRunning()) return;
        if (runners.empty())
            for (const auto& ref : game.rankedPlayers)
                if (PlayerEntity* runner = ref.Get())
                    runners.push_back(
                        {ref, runner->playerName.empty() ? runner->gameObject().name() : runner->playerName});
        const MapBounds& bounds = MapProgress::mapBounds();
        const engine::Vec2 low = bounds.min() - engine::Vec2(boundsMargin, boundsMargin);
        const engine::Vec2 high = bounds.max() + engine::Vec2(boundsMargin, boundsMargin);
        const float now = game.RaceTimeNow();
        FinishLine* line = FinishLine::Instance().Get();
        for (Runner& watched : runners) {
            PlayerEntity* runner = watched.entity.Get();
            if (!runner || !runner->gameObject().activeInHierarchy()) continue;
            const engine::Vec2 at = runner->transform().position2D();
            // Bounds without a width cannot be left, so the test is skipped for them. Otherwise
            // the box is widened by boundsMargin on each side: bounds from 0 to 100 with margin 1
            // allow x from -1 to 101.
            if (!watched.leftBounds && bounds.size.x > 0 &&
                (at.x < low.x || at.y < low.y || at.x > high.x || at.y > high.y)) {
                watched.leftBounds = true;
                problems.push_back(watched.name + " left the course bounds at " + Where(at) + ", " +
                                   Seconds(now));
            }
            auto* stickman = dynamic_cast<Stickman*>(runner);
            if (line && line->box && stickman && !runner->hasFinished) {
                // Negative behind the line, positive beyond it. The line's width serves as slack
                // both ways, so a runner standing on the line is neither behind nor past.
                const float past = line->DistancePast(*stickman);
                if (past < -line->Width()) watched.behindOnLap = runner->lapCount;
                // Only a crossing on the last lap must finish, and only one from behind the line:
                // a runner that has just counted a lap stands past it, rightly unfinished.
                const bool lastLap = runner->lapCount >= game.GetTotalLaps() - 1;
                const bool fromBehind = watched.behindOnLap == runner->lapCount;
                // With 2 laps, a runner beyond the line with lapCount 1 has just counted its first
                // lap and behindOnLap is not yet 1, so nothing is said. Once it has gone round and
                // stood behind the line, behindOnLap is 1, and being more than a width past it
                // unfinished is a fault.
                if (lastLap && fromBehind && past > line->Width() && !watched.passedLine) {
                    watched.passedLine = true;
                    problems.push_back(watched.name + " passed the finish line at " + Where(at) +
                                       " without finishing, " + Seconds(now));
                }
            }
            // Sampling stops at the finish, leaving lastProgress as the last reading before it,
            // which Finish judges. The first reading is due at once, since lastSampleAt starts at
            // -1.
            if (!runner->hasFinished && now - watched.lastSampleAt >= kProgressSampleSeconds) {
                // Taking the key turns a key course's progress round: not a fault of the map.
                const bool keyTurn = runner->hasKey != watched.hadKey;
                // Needs an earlier sample to compare with. A fall from 0.60 to 0.30 between
                // samples is reported; 0.60 to 0.40 stays within the allowance.
                if (watched.lastSampleAt >= 0 && !keyTurn && !watched.progressFlagged &&
                    watched.lastProgress - runner->progress > kProgressDropAllowed) {
                    watched.progressFlagged = true;
                    // Rounded so that the same fold found by many runners reads as one line.
                    problems.push_back("the progress map falls by more than " +
                                       Fraction(kProgressDropAllowed) + " near " +
                                       Where({std::round(at.x), std::round(at.y)}));
                }
                // Updated even when the key has just been taken, so the next sample is compared
                // with progress on the new side of the turn.
                watched.hadKey = runner->hasKey;
                watched.lastProgress = runner->progress;
                watched.lastSampleAt = now;
            }
        }
        for (size_t i = 0; i < stars.size(); ++i)
            if (CollectableStar* star = stars[i].Get(); star && star->collected) collected[i] = true;
        // A diamond is taken as collected when its ref no longer finds the object, whereas a star
        // must still exist and carry its own flag.
        for (size_t i = 0; i < diamonds.size(); ++i)
            if (!diamonds[i]) collected[stars.size() + i] = true;
    }

    // Checks finishers whose progress was sampled: a last reading of 0.80 is reported and 0.90 is
    // not. Runners already flagged for a fall are left out, so the same runner does not raise both
    // complaints about the map.
    void Finish() {
        for (const Runner& watched : runners) {
            const PlayerEntity* runner = watched.entity.Get();
            if (!runner || !runner->hasFinished || watched.progressFlagged) continue;
            if (watched.lastSampleAt >= 0 && watched.lastProgress < kProgressBeforeFinishAtLeast)
                problems.push_back("the progress map gives " + watched.name + " only " +
                                   Fraction(watched.lastProgress) + " just before the finish");
        }
    }
};

/// Warnings and errors logged while a level's races run: a level that ships logs none.
class LogCatch {
public:
    LogCatch() {
        // The sink captures this, which is why copying is deleted and the destructor removes the
        // sink before the list and mutex go. Races on several threads can log at once, hence the
        // lock.
        id_ = engine::Log::AddSink([this](engine::LogLevel level, std::string_view line) {
            if (level == engine::LogLevel::Info) return;
            std::lock_guard lock(mutex_);
            // Later lines are dropped, so a level that logs on each frame adds at most 8 problems.
            if (lines_.size() < kKept) lines_.emplace_back(line);
        });
    }
    ~LogCatch() { engine::Log::RemoveSink(id_); }
    LogCatch(const LogCatch&) = delete;
    LogCatch& operator=(const LogCatch&) = delete;

    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static constexpr size_t kKept = 8;
    engine::Log::SinkId id_ = 0;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Folds the races into one row per runner name, in order of first appearance. The map holds
// indices because out.runners may move its rows as it grows; for the same reason a reference from
// entry is good only until the next call that adds a name.
void Summarise(const std::vector<SimReport>& reports, LevelCheckReport& out) {
    std::map<std::string, size_t> index;
    auto entry = [&](const std::string& name) -> LevelCheckRunner& {
        auto [it, added] = index.emplace(name, out.runners.size());
        if (added) out.runners.push_back({name});
        return out.runners[it->second];
    };
    for (const SimReport& report : reports) {
        for (const SimRunner& runner : report.runners) {
            LevelCheckRunner& row = entry(runner.name);
            row.isPlayer = runner.isPlayer;
            if (!runner.finished) continue;
            row.fastest = row.finishes == 0 ? runner.time : std::min(row.fastest, runner.time);
            row.slowest = row.finishes == 0 ? runner.time : std::max(row.slowest, runner.time);
            ++row.finishes;
        }
        for (const CompetitorRunData& standing : report.standings) {
            LevelCheckRunner& row = entry(standing.playerName);
            // rank counts from 0 and places from 1, which leaves 0 free to mean no place yet in
            // bestPlace. Ranks 2 and 0 give places 3 and 1, so best 1 and worst 3.
            const int place = standing.rank + 1;
            row.bestPlace = row.bestPlace == 0 ? place : std::min(row.bestPlace, place);
            row.worstPlace = std::max(row.worstPlace, place);
        }
        for (const SimEvent& event : report.events) {
            if (event.runner.empty()) continue;
            if (event.type == "hook") ++entry(event.runner).hooks;
            if (event.type == "skillFire") ++entry(event.runner).skills;
        }
    }
}

// A scene that cannot be resolved ends the check at once with that one problem. Otherwise findings
// are appended in a fixed order: addresses, log lines, race problems with their seeds, then
// pickups no run took. The runner rows are filled last and do not affect the problems.
LevelCheckReport CheckLevel(const std::string& level, const LevelCheckOptions& options) {
    LevelCheckReport out;
    out.level = level;
    auto scene = ResolveLevelScene(level);
    if (!scene) {
        out.problems.push_back(scene.error());
        return out;
    }
    out.scene = scene.value();
    AddressWalk addresses(out.problems);
    addresses.File(out.scene);
    if (const KorvexSettings* settings = KorvexSettings::GetDefaultSettings())
        for (const auto& def : settings->levels)
            if (def && def->scene == out.scene)
                addresses.Named(def->icon, "level \"" + def->levelId + "\" (its icon)");

    const int seeds = std::max(1, options.seeds);
    // Held by pointer because the hooks below keep w: the watches must stay put while the vector
    // grows, and must outlive the simulations.
    std::vector<std::unique_ptr<RaceWatch>> watches;
    std::vector<SimOptions> races;
    for (int seed = 1; seed <= seeds; ++seed) {
        auto watch = std::make_unique<RaceWatch>();
        watch->seed = static_cast<uint64_t>(seed);
        watch->boundsMargin = options.boundsMargin;
        RaceWatch* w = watch.get();
        SimOptions race;
        race.level = out.scene;
        race.seed = watch->seed;
        race.maxSeconds = std::clamp(options.budgetSeconds, 1.0f, kLongestSimSeconds);
        race.prepare = [w](Game&) -> engine::Result<void> {
            w->Prepare();
            return {};
        };
        race.afterFrame = [w](Game& game) { w->AfterFrame(game); };
        race.finish = [w](Game&, SimReport&) { w->Finish(); };
        races.push_back(std::move(race));
        watches.push_back(std::move(watch));
    }

    std::vector<engine::Result<SimReport>> results;
    std::vector<std::string> logged;
    {
        LogCatch log;
        results = RunRaceSimulations(races, options.threads);
        logged = log.Lines();
    }
    for (const std::string& line : logged) out.problems.push_back("logs while it races: " + line);

    // The same fault on many seeds is one line that lists them.
    std::vector<std::pair<std::string, std::vector<uint64_t>>> seen;
    // Keyed by the exact text, in order of first sighting. A seed is listed once even when several
    // runners in its race found the same fault.
    auto note = [&](const std::string& problem, uint64_t seed) {
        auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& p) { return p.first == problem; });
        if (it == seen.end()) it = seen.insert(seen.end(), {problem, {}});
        if (std::find(it->second.begin(), it->second.end(), seed) == it->second.end())
            it->second.push_back(seed);
    };
    std::vector<SimReport> reports;
    for (size_t i = 0; i < results.size(); ++i) {
        // Relies on the results coming back in the order of races, which is also the order of
        // watches.
        const RaceWatch& watch = *watches[i];
        if (!results[i]) {
            note(results[i].error(), watch.seed);
            continue;
        }
        ++out.seedsRaced;
        const SimReport& report = results[i].value();
        for (const SimRunner& runner : report.runners)
            if (!runner.finished || runner.time > options.budgetSeconds)
                note(runner.name + " does not finish within " + Seconds(options.budgetSeconds), watch.seed);
        if (std::none_of(report.runners.begin(), report.runners.end(),
                         [](const SimRunner& r) { return !r.isPlayer; }))
            note("the player races nobody", watch.seed);
        for (const std::string& problem : watch.problems) note(problem, watch.seed);
        reports.push_back(report);
    }
    for (const auto& [problem, on] : seen) {
        // Of 5 seeds, a fault on 1 and 3 reads "seeds 1, 3", on 2 alone "seed 2" and on all five
        // "every seed". When just one seed was raced, its number is given.
        std::string seeds = on.size() == watches.size() && on.size() > 1 ? "every seed" : "seed";
        if (seeds == "seed") {
            if (on.size() > 1) seeds += "s";
            for (size_t k = 0; k < on.size(); ++k) seeds += (k ? ", " : " ") + std::to_string(on[k]);
        }
        out.problems.push_back(problem + " (" + seeds + ")");
    }

    // A pickup counts as reachable when any run took it.
    if (!watches.empty()) {
        const RaceWatch& first = *watches.front();
        for (size_t p = 0; p < first.pickups.size(); ++p) {
            // Pickups are matched across runs by index alone, which relies on the same scene
            // listing them in the same order each time. The size test covers a race whose Prepare
            // never ran.
            const bool taken = std::any_of(watches.begin(), watches.end(), [p](const auto& w) {
                return p < w->collected.size() && w->collected[p];
            });
            if (!taken)
                out.problems.push_back(first.pickups[p].what + " \"" + first.pickups[p].name + "\" at " +
                                       Where(first.pickups[p].at) + " is collected on no run");
        }
    }
    Summarise(reports, out);
    return out;
}

}  // namespace

// Lists each scene once: the worlds' levels in their order, then the levels that no world holds.
// Without default settings it loads them, and if that fails the list is empty, so CheckLevels has
// nothing to report.
std::vector<std::string> ShippedLevels() {
    std::vector<std::string> out;
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (!settings) {
        auto loaded = LoadGameSettings();
        if (!loaded) return out;
        settings = loaded.value();
    }
    auto add = [&](const std::string& scene) {
        if (!scene.empty() && std::find(out.begin(), out.end(), scene) == out.end()) out.push_back(scene);
    };
    if (settings->worldCollection)
        for (const auto& world : settings->worldCollection->worlds)
            if (world)
                for (const std::string& scene : world->levels) add(scene);
    for (const auto& level : settings->levels)
        if (level) add(level->scene);
    return out;
}

// Levels are checked one after another; only the seeds within a level are handed over together
// with a thread count. That keeps another level's log lines out of the current LogCatch.
std::vector<LevelCheckReport> CheckLevels(const LevelCheckOptions& options) {
    std::vector<LevelCheckReport> out;
    const std::vector<std::string> levels = options.levels.empty() ? ShippedLevels() : options.levels;
    for (const std::string& level : levels) out.push_back(CheckLevel(level, options));
    return out;
}

// The scene is shown only when it differs from the name asked for. A runner without a finish gets
// no times or places, but its hooks and skills are still printed.
std::string LevelCheckText(const LevelCheckReport& report) {
    std::ostringstream out;
    out << (report.Passed() ? "PASS " : "FAIL ") << report.level;
    if (!report.scene.empty() && report.scene != report.level) out << " (" << report.scene << ")";
    out << ", " << report.seedsRaced << " seeds\n";
    for (const std::string& problem : report.problems) out << "  - " << problem << "\n";
    for (const LevelCheckRunner& runner : report.runners) {
        out << "  " << runner.name << (runner.isPlayer ? " (player)" : "") << ": ";
        if (runner.finishes == 0) {
            out << "never finished";
        } else {
            out << "finished " << runner.finishes << "x in " << Seconds(runner.fastest) << ".."
                << Seconds(runner.slowest) << ", places " << runner.bestPlace << ".." << runner.worstPlace;
        }
        out << ", hooks " << runner.hooks << ", skills " << runner.skills << "\n";
    }
    return out.str();
}

}  // namespace korvex
