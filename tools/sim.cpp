// korvex-sim: plays one race headless and prints the standings.
//   korvex-sim --level <scene path or level id> [--seed N] [--max-seconds S] [--input FILE] [--json]
//              [--content DIR] [--verbose]
// The player's runner follows the input timeline of FILE (a JSON array of
// {t, horizontal, jump, fire, skill}); without one it holds right and jumps when stalled.
// Exit: 0 finished, 1 not finished within the time, 2 bad arguments or a level that cannot be
// played (one line on stderr).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/content/Content.h"
#include "engine/platform/Log.h"
#include "race/EngineModules.h"
#include "race/RaceSimulation.h"

namespace {

int Fail(const std::string& why) {
    std::string line = why;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::cerr << "korvex-sim: " << line << '\n';
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    korvex::SimOptions options;
    std::string inputFile;
    bool json = false;
    bool verbose = false;
    std::string contentDir;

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
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Fail(e.what());
    }

    engine::Log::SetFileEnabled(false);
    engine::Log::SetStderrEnabled(verbose);
    if (!contentDir.empty()) engine::Content::SetRoot(contentDir);

    if (!inputFile.empty()) {
        std::ifstream in(inputFile, std::ios::binary);
        if (!in) return Fail("cannot read input file \"" + inputFile + "\"");
        std::ostringstream text;
        text << in.rdbuf();
        auto script = korvex::ParseSimInput(text.str(), inputFile);
        if (!script) return Fail(script.error());
        options.input = std::move(script.value());
    }

    if (auto init = korvex::InitEngineModules(); !init) return Fail(init.error());
    auto report = korvex::RunRaceSimulation(options);
    if (!report) return Fail(report.error());

    const std::string out =
        json ? korvex::SimReportJson(report.value()) + "\n" : korvex::SimReportText(report.value());
    std::fwrite(out.data(), 1, out.size(), stdout);
    return report.value().finished ? 0 : 1;
}
