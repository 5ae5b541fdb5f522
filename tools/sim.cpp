// korvex-sim: plays one race headless and prints the standings.
//   korvex-sim --level <scene path or level id> [--seed N] [--max-seconds S] [--input FILE] [--json]
//              [--content DIR] [--verbose] [--ghost FILE]... [--record FILE]
// --ghost races the Base64 recording in FILE as a ghost; --record writes the player's run to
// FILE in the same form, so a run can be raced against itself.
// The player's runner follows the input timeline of FILE (a JSON array of
// {t, horizontal, jump, fire, skill}); without one it holds right and jumps when stalled.
// Exit: 0 finished, 1 not finished within the time, 2 bad arguments or a level that cannot be
// played (one line on stderr).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "competitors/GhostRace.h"
#include "competitors/MPRecorder.h"
#include "competitors/RecordingCodec.h"
#include "engine/content/Content.h"
#include "engine/platform/Log.h"
#include "hud/LevelModules.h"
#include "race/RaceSimulation.h"

namespace {

int Fail(const std::string& why) {
    return korvex::tools::Fail("korvex-sim", why);
}

}  // namespace

int main(int argc, char** argv) {
    korvex::SimOptions options;
    std::string inputFile;
    bool json = false;
    bool verbose = false;
    std::string contentDir;
    std::vector<std::string> ghostFiles;
    std::string recordFile;

    CLI::App app{"Plays one Korvex race headless and prints the standings"};
    app.add_option("--level", options.level, "Level scene path (levels/...scene.json) or level id")
        ->required();
    app.add_option("--seed", options.seed, "Seed of the engine random source");
    app.add_option("--max-seconds", options.maxSeconds, "Give up after this much game time")
        ->check(CLI::PositiveNumber);
    app.add_option("--input", inputFile, "Input timeline: JSON array of {t, horizontal, jump, fire, skill}");
    app.add_flag("--json", json, "Print one JSON object");
    app.add_flag("--verbose", verbose, "Let the game's log through to stderr");
    app.add_option("--content", contentDir, "Content root folder")->check(CLI::ExistingDirectory);
    app.add_option("--ghost", ghostFiles, "Race the Base64 recording in FILE as a ghost (repeatable)");
    app.add_option("--record", recordFile, "Write the player's run to FILE as Base64 text");
    if (auto stop = korvex::tools::ParseCommandLine(app, argc, argv, "korvex-sim")) return *stop;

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
            korvex::EnsureRecorder();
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

    if (auto init = korvex::InitLevelModules(); !init) return Fail(init.error());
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
