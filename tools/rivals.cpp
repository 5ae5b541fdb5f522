// korvex-rivals: records the runs the game's own bots make on every daily challenge level, for
// the boards of the service the game runs inside itself.
//   korvex-rivals [--content DIR] [--out DIR] [--seed N] [--threads N] [--check]
// For each level of the daily schedule (content backend/leaderboards.json, levels whose scene
// ships), races it headless once per bot with that bot recorded, and writes
// OUT/<level id>.json (default: CONTENT/backend/rivals): each finished bot's name, skins, race
// time and Base64 recording. Every run is put to the service's own challenge judge first; one it
// refuses is left out and named on stderr. The same content and seed write the same files;
// --check compares with the files there instead of writing, naming each that differs.
// Exit: 0 all written (or the same) and every bot's run accepted, 1 some run unfinished or
// refused or a file differing, 2 bad arguments or content.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToolSupport.h"
#include "backend/config/Content.h"
#include "backend/rules/ChallengeRun.h"
#include "backend/rules/Recording.h"
#include "competitors/GhostRace.h"
#include "competitors/MPRecorder.h"
#include "engine/EngineModules.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "hud/LevelModules.h"
#include "levelplay/LevelPlayRegistration.h"
#include "online/PlayfabManager.h"
#include "race/RaceSimulation.h"
#include "race/Stickman.h"

namespace {

namespace fs = std::filesystem;
using korvex::backend::LoadContent;
using korvex::backend::StatisticDef;

int Fail(const std::string& why) {
    return korvex::tools::Fail("korvex-rivals", why);
}

// What one race hands back about the bot it recorded.
struct Recorded {
    std::string hatSkin, bodySkin, trail;
    std::string recording;
};

struct Race {
    std::string level;
    std::string bot;
    std::shared_ptr<Recorded> recorded = std::make_shared<Recorded>();
};

}  // namespace

int main(int argc, char** argv) {
    std::string contentDir = engine::Content::Root().string();
    std::string outDir;
    uint64_t seed = 1;
    int threads = 0;
    bool check = false;
    CLI::App app{"Records the game's bots on every daily challenge level"};
    app.add_option("--content", contentDir, "Content root folder")->check(CLI::ExistingDirectory);
    app.add_option("--out", outDir, "Folder of the rival files (default: CONTENT/backend/rivals)");
    app.add_option("--seed", seed, "Seed of every race")->check(korvex::tools::NotNegative<uint64_t>());
    app.add_option("--threads", threads, "Races run at once (default: one per core)")
        ->check(korvex::tools::Within(1, 1024));
    app.add_flag("--check", check, "Compare with the files there instead of writing; exit 1 on a difference");
    if (auto stop = korvex::tools::ParseCommandLine(app, argc, argv, "korvex-rivals")) return *stop;
    if (outDir.empty()) outDir = (fs::path(contentDir) / "backend" / "rivals").string();

    auto content = LoadContent(contentDir);
    if (!content) return Fail(content.error().message);
    const StatisticDef* daily = nullptr;
    for (const StatisticDef& def : content->statistics)
        if (def.challenge && !def.dailyLevels.empty()) daily = &def;
    if (!daily) return Fail("the content has no daily challenge with levels");

    engine::Log::SetFileEnabled(false);
    engine::Log::SetStderrEnabled(false);
    engine::Content::SetRoot(contentDir);
    // What a level scene names, its level play and the online services that uses included, as
    // korvex-sim registers them.
    if (auto init = korvex::InitLevelModules(); !init) return Fail(init.error());
    if (auto init =
            engine::InitModules({korvex::RegisterOnlineComponents, korvex::RegisterLevelPlayComponents});
        !init)
        return Fail(init.error());

    std::vector<Race> races;
    std::vector<korvex::SimOptions> options;
    for (const std::string& level : daily->dailyLevels) {
        const korvex::backend::LevelOutline* outline = content->FindLevel(level);
        if (!outline) continue;
        for (const std::string& bot : outline->bots) {
            Race race{level, bot};
            korvex::SimOptions sim;
            sim.level = level;
            sim.seed = seed;
            sim.prepare = [bot, into = race.recorded](korvex::Game&) -> engine::Result<void> {
                for (korvex::Stickman* runner : engine::FindObjectsOfType<korvex::Stickman>(true))
                    if (runner->playerName == bot || runner->gameObject().name() == bot) {
                        korvex::EnsureRecorder().RecordRunner(*runner);
                        into->hatSkin = runner->hat_skin;
                        into->bodySkin = runner->body_skin;
                        into->trail = runner->trailId;
                        return {};
                    }
                return engine::Failure("the level has no runner \"" + bot + "\"");
            };
            sim.finish = [into = race.recorded](korvex::Game&, korvex::SimReport&) {
                if (korvex::MPRecorder* recorder = korvex::MPRecorder::ST().Get())
                    into->recording = recorder->StopAndReturnBase64();
            };
            races.push_back(std::move(race));
            options.push_back(std::move(sim));
        }
    }
    const auto reports = korvex::RunRaceSimulations(options, threads);

    int exitCode = 0;
    std::map<std::string, nlohmann::ordered_json> files;
    for (const std::string& level : daily->dailyLevels)
        if (content->FindLevel(level))
            files[level] = {{"levelId", level}, {"seed", seed}, {"runs", nlohmann::ordered_json::array()}};
    for (size_t i = 0; i < races.size(); ++i) {
        const Race& race = races[i];
        const std::string who = race.level + " " + race.bot;
        if (!reports[i]) {
            std::fprintf(stderr, "korvex-rivals: %s: %s\n", who.c_str(), reports[i].error().c_str());
            exitCode = 1;
            continue;
        }
        const korvex::SimRunner* runner = nullptr;
        for (const korvex::SimRunner& r : reports[i].value().runners)
            if (r.name == race.bot) runner = &r;
        if (!runner || !runner->finished) {
            std::fprintf(stderr, "korvex-rivals: %s did not finish\n", who.c_str());
            exitCode = 1;
            continue;
        }
        // The time as the sim reports it, in whole milliseconds.
        const double seconds = std::round(static_cast<double>(runner->time) * 1000) / 1000;
        // The time goes to the board as a statistic value; it is judged as the service reads it back.
        const double claimed = korvex::backend::StatToSeconds(korvex::backend::SecondsToStat(seconds));
        auto samples = korvex::backend::DecodeRecording(race.recorded->recording);
        std::string refusal = samples ? "" : samples.error().message;
        if (samples)
            if (auto judged = korvex::backend::JudgeChallengeRun(
                    samples.value(), claimed, *content->FindLevel(race.level), *daily->challenge);
                !judged)
                refusal = judged.error().message;
        if (!refusal.empty()) {
            std::fprintf(stderr, "korvex-rivals: %s refused: %s\n", who.c_str(), refusal.c_str());
            exitCode = 1;
            continue;
        }
        files[race.level]["runs"].push_back({{"playerName", race.bot},
                                             {"hat_skin", race.recorded->hatSkin},
                                             {"body_skin", race.recorded->bodySkin},
                                             {"trail", race.recorded->trail},
                                             {"time", seconds},
                                             {"recording", race.recorded->recording}});
    }

    std::error_code ec;
    if (!check) fs::create_directories(outDir, ec);
    if (ec) return Fail("cannot make \"" + outDir + "\": " + ec.message());
    for (const auto& [level, doc] : files) {
        const fs::path path = fs::path(outDir) / (level + ".json");
        const std::string text =
            "// Written by korvex-rivals from the game's own races: run it again rather than edit.\n" +
            doc.dump(2) + "\n";
        if (check) {
            auto shipped = korvex::tools::ReadWholeFile(path.string());
            if (shipped != text) {
                std::printf("%s: %s\n", shipped ? "differs" : "missing", path.string().c_str());
                exitCode = 1;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return Fail("cannot write \"" + path.string() + "\"");
        std::printf("%s: %zu runs\n", path.string().c_str(), doc["runs"].size());
    }
    return exitCode;
}
