#pragma once

// What the race benchmarks share: starting the race of a loaded course, and the program
// around their benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

#include "GameRegistration.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "race/Game.h"
#include "race/RaceSimulation.h"

namespace korvex::bench {

/// Builds the loaded course's map, then plays the start sequence until the pistol fires, so
/// timing starts with the race. Gives what went wrong, or nothing once the race runs.
inline std::string StartRace(engine::Engine& eng, const std::string& course) {
    if (!WaitForCourseMap(eng, 30)) return course + ": the course map took too long to build";
    for (int i = 0; i < 600 && !Game::isRunning(); ++i) eng.StepFrames(1);
    return Game::isRunning() ? std::string() : course + ": the race did not start";
}

/// A benchmark program on the game's engine modules, with the logs kept quiet. `registerAll`
/// registers the benchmarks and gives 0 to run them, else the exit code.
inline int RunBenchmarks(int argc, char** argv, const char* program,
                         const std::function<int()>& registerAll) {
    engine::Log::SetStderrEnabled(false);
    engine::Log::SetFileEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (auto init = InitEngineModules(); !init) {
        std::fprintf(stderr, "%s: %s\n", program, init.error().c_str());
        return 2;
    }
    if (int failed = registerAll()) return failed;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace korvex::bench
