// korvex-sim: plays races headless and prints the standings.
//   korvex-sim --level <scene path or level id> [--seed N] [--max-seconds S] [--input FILE] [--json]
//              [--content DIR] [--verbose] [--ghost FILE]... [--record FILE [--record-runner NAME]]
//   korvex-sim [--level L]... [--seeds LIST] [--batch FILE] [--threads N] [...]
// More than one race (several levels or seeds, or a batch file) is a batch: the races run at
// once on N worker processes (--threads, one per core by default) and each prints one JSON
// line, in the batch's order, the same line it prints run alone with --json. A batch file holds one race a
// line,
// "<level> [seed]" (no seed: each of --seeds); '#' starts a comment. LIST is "1,7" or "1-16".
// --ghost races the Base64 recording in FILE as a ghost; --record writes the player's run to
// FILE in the same form, so a run can be raced against itself; --record-runner records the bot
// of that name instead.
// The player's runner follows the input timeline of FILE (a JSON array of
// {t, horizontal, jump, fire, skill}); without one it holds right and jumps when stalled.
// Exit: 0 finished, 1 not finished within the time, 2 bad arguments or a level that cannot be
// played (one line on stderr; in a batch, that race's line is {"level", "seed", "error"}).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "competitors/GhostRace.h"
#include "competitors/MPRecorder.h"
#include "competitors/RecordingCodec.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "levelplay/LevelPlayRegistration.h"
#include "race/RaceBatch.h"
#include "race/RaceSimulation.h"
#include "race/Stickman.h"

namespace {

int Fail(const std::string& why) {
    return korvex::tools::Fail("korvex-sim", why);
}

// "1,7,9" or "1-16", or both mixed: "1-4,9".
std::optional<std::vector<uint64_t>> ParseSeeds(const std::string& text) {
    std::vector<uint64_t> seeds;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        uint64_t first = 0, last = 0;
        const size_t dash = item.find('-');
        try {
            size_t used = 0;
            first = std::stoull(item.substr(0, dash), &used);
            if (used != (dash == std::string::npos ? item.size() : dash)) return std::nullopt;
            last = first;
            if (dash != std::string::npos) {
                const std::string tail = item.substr(dash + 1);
                last = std::stoull(tail, &used);
                if (used != tail.size()) return std::nullopt;
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // A typo must not ask for billions of races.
        if (last < first || last - first >= 100000) return std::nullopt;
        for (uint64_t s = first; s <= last; ++s) seeds.push_back(s);
    }
    if (seeds.empty()) return std::nullopt;
    return seeds;
}

// Appends the races of a batch file; the error names the line.
std::optional<std::string> ReadBatch(const std::string& path, const std::vector<uint64_t>& seeds,
                                     std::vector<std::pair<std::string, uint64_t>>& races) {
    auto text = korvex::tools::ReadWholeFile(path);
    if (!text) return "cannot read batch file \"" + path + "\"";
    std::stringstream lines(*text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::stringstream words(line);
        std::string level, seed, extra;
        if (!(words >> level)) continue;
        const std::string where = path + ":" + std::to_string(number);
        if (words >> seed) {
            if (words >> extra) return where + ": expected \"<level> [seed]\"";
            auto parsed = ParseSeeds(seed);
            if (!parsed || parsed->size() != 1) return where + ": \"" + seed + "\" is not a seed";
            races.emplace_back(level, parsed->front());
        } else {
            for (uint64_t s : seeds) races.emplace_back(level, s);
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    korvex::SimOptions options;
    std::vector<std::string> levels;
    std::string seedList;
    std::string batchFile;
    int threads = 0;
    std::string inputFile;
    bool json = false;
    bool verbose = false;
    std::string contentDir;
    std::vector<std::string> ghostFiles;
    std::string recordFile;
    std::string recordRunner;

    CLI::App app{"Plays one Korvex race headless and prints the standings"};
    app.add_option("--level", levels, "Level id, content address or file path of a level scene (repeatable)");
    auto* seedOption = app.add_option("--seed", options.seed, "Seed of the engine random source")
                           ->check(korvex::tools::NotNegative<uint64_t>());
    app.add_option("--seeds", seedList, "Seeds to race each level with: \"1,7\" or \"1-16\"")
        ->excludes(seedOption);
    app.add_option("--batch", batchFile, "Races to run, one \"<level> [seed]\" a line")
        ->check(CLI::ExistingFile);
    app.add_option("--threads", threads, "Races run at once in a batch (default: one per core)")
        ->check(korvex::tools::Within(1, 1024));
    app.add_option("--max-seconds", options.maxSeconds, "Give up after this much game time")
        ->check(korvex::tools::Within(0.0f, korvex::kLongestSimSeconds, true));
    app.add_option("--input", inputFile, "Input timeline: JSON array of {t, horizontal, jump, fire, skill}");
    app.add_flag("--json", json, "Print one JSON object");
    app.add_flag("--verbose", verbose, "Let the game's log through to stderr");
    app.add_option("--content", contentDir, "Content root folder")->check(CLI::ExistingDirectory);
    app.add_option("--ghost", ghostFiles, "Race the Base64 recording in FILE as a ghost (repeatable)");
    auto* record = app.add_option("--record", recordFile, "Write the player's run to FILE as Base64 text");
    app.add_option("--record-runner", recordRunner, "Record the runner of this name (a bot) instead")
        ->needs(record);
    if (auto stop = korvex::tools::ParseCommandLine(app, argc, argv, "korvex-sim")) return *stop;

    std::vector<uint64_t> seeds{options.seed};
    if (!seedList.empty()) {
        auto parsed = ParseSeeds(seedList);
        if (!parsed) return Fail("--seeds: \"" + seedList + "\" is not a list of seeds like 1,7 or 1-16");
        seeds = std::move(*parsed);
    }
    std::vector<std::pair<std::string, uint64_t>> races;
    for (const std::string& level : levels)
        for (uint64_t seed : seeds) races.emplace_back(level, seed);
    if (!batchFile.empty())
        if (auto bad = ReadBatch(batchFile, seeds, races)) return Fail(*bad);
    if (races.empty()) return Fail(batchFile.empty() ? "--level is required" : "the batch holds no race");
    const bool batch = races.size() > 1 || !batchFile.empty();
    if (batch && !recordFile.empty()) return Fail("--record takes one race, not a batch");

    engine::Log::SetFileEnabled(false);
    engine::Log::SetStderrEnabled(verbose);
    if (!contentDir.empty()) engine::Content::SetRoot(contentDir);

    if (!inputFile.empty()) {
        auto text = korvex::tools::ReadWholeFile(inputFile);
        if (!text) return Fail("cannot read input file \"" + inputFile + "\"");
        auto script = korvex::ParseSimInput(*text, inputFile);
        if (!script) return Fail(script.error());
        options.input = std::move(script.value());
    }

    std::vector<std::pair<std::string, std::string>> ghosts;
    for (const std::string& file : ghostFiles) {
        auto text = korvex::tools::ReadRecordingSizedFile(file, "ghost file \"" + file + "\"");
        if (!text) return Fail(text.error());
        ghosts.emplace_back(std::filesystem::path(file).stem().string(),
                            std::string(korvex::tools::WithoutTrailingLineEnds(text.value())));
    }
    if (!ghosts.empty() || !recordFile.empty())
        options.prepare = [&](korvex::Game& game) -> engine::Result<void> {
            korvex::MPRecorder& recorder = korvex::EnsureRecorder();
            if (!recordRunner.empty()) {
                korvex::Stickman* recorded = nullptr;
                for (korvex::Stickman* runner : engine::FindObjectsOfType<korvex::Stickman>(true))
                    if (runner->playerName == recordRunner || runner->gameObject().name() == recordRunner)
                        recorded = runner;
                if (!recorded) return engine::Failure("the level has no runner \"" + recordRunner + "\"");
                recorder.RecordRunner(*recorded);
            }
            for (const auto& [name, text] : ghosts)
                if (auto ghost = korvex::AddGhost(game, text, name); !ghost)
                    return engine::Failure(ghost.error());
            return {};
        };
    std::string recorded;
    if (!recordFile.empty())
        options.finish = [&](korvex::Game&, korvex::SimReport&) {
            if (korvex::MPRecorder* recorder = korvex::MPRecorder::ST().Get())
                recorded = recorder->StopAndReturnBase64();
        };

    if (auto init = korvex::InitLevelPlayModules(); !init) return Fail(init.error());
    if (batch) {
        std::vector<korvex::SimOptions> all(races.size(), options);
        for (size_t i = 0; i < races.size(); ++i) {
            all[i].level = races[i].first;
            all[i].seed = races[i].second;
        }
        const auto lines = korvex::RunRaceBatch(all, threads);
        int exitCode = 0;
        std::string out;
        for (const korvex::BatchLine& line : lines) {
            out += line.json + "\n";
            if (line.outcome == korvex::BatchLine::Outcome::failed) exitCode = 2;
            if (line.outcome == korvex::BatchLine::Outcome::unfinished && exitCode == 0) exitCode = 1;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return exitCode;
    }
    options.level = races.front().first;
    options.seed = races.front().second;
    auto report = korvex::RunRaceSimulation(options);
    if (!report) return Fail(report.error());

    const std::string out =
        json ? korvex::SimReportJson(report.value()) + "\n" : korvex::SimReportText(report.value());
    if (!recordFile.empty()) {
        std::ofstream file(recordFile, std::ios::binary | std::ios::trunc);
        if (!(file << recorded << '\n')) return Fail("cannot write recording to \"" + recordFile + "\"");
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return report.value().finished ? 0 : 1;
}
