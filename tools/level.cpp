// korvex-level: checks levels before they ship.
//   korvex-level check [LEVEL...] [--seeds N] [--budget S] [--threads N] [--content DIR]
// With no LEVEL, every level the worlds and the settings name. Each level is raced headless on
// seeds 1..N; the tool prints a page per level and exits 1 when any level fails, naming the
// level and the reason.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "engine/content/Content.h"
#include "engine/platform/Log.h"
#include "levelplay/LevelPlayRegistration.h"
#include "race/LevelCheck.h"

int main(int argc, char** argv) {
    korvex::LevelCheckOptions options;
    std::string contentDir;

    CLI::App app{
        "Checks Korvex levels: they load cleanly, every runner finishes in bounds, pickups are reachable"};
    app.require_subcommand(1);
    auto* check = app.add_subcommand("check", "Race each level on many seeds and report what is wrong");
    check->add_option("levels", options.levels, "Level ids, content addresses or scene files (default: all)");
    check->add_option("--seeds", options.seeds, "Seeds 1..N raced per level")
        ->check(korvex::tools::Within(1, 1000));
    check->add_option("--budget", options.budgetSeconds, "Race time every runner must finish within")
        ->check(korvex::tools::Within(0.0f, 3600.0f, true));
    check->add_option("--threads", options.threads, "Races run at once (default: one per core)")
        ->check(korvex::tools::Within(1, 1024));
    app.add_option("--content", contentDir, "Content root folder")->check(CLI::ExistingDirectory);
    if (auto stop = korvex::tools::ParseCommandLine(app, argc, argv, "korvex-level")) return *stop;

    engine::Log::SetFileEnabled(false);
    engine::Log::SetStderrEnabled(false);
    if (!contentDir.empty()) engine::Content::SetRoot(contentDir);
    if (auto init = korvex::InitLevelPlayModules(); !init)
        return korvex::tools::Fail("korvex-level", init.error());

    if (options.levels.empty() && korvex::ShippedLevels().empty())
        return korvex::tools::Fail("korvex-level", "the settings name no level (do they load?)");
    int failed = 0;
    const auto reports = korvex::CheckLevels(options);
    for (const auto& report : reports) {
        const std::string page = korvex::LevelCheckText(report);
        std::fwrite(page.data(), 1, page.size(), stdout);
        std::fflush(stdout);
        if (!report.Passed()) ++failed;
    }
    std::printf("%d of %zu levels pass\n", static_cast<int>(reports.size()) - failed, reports.size());
    return failed == 0 ? 0 : 1;
}
