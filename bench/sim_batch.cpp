// korvex-sim's batch: every shipped course × 16 seeds, played by one worker and by N at once
// (N: KORVEX_BENCH_THREADS, else one per core), in turn within each iteration so both figures
// come from the same seconds of the machine. The target's measure is the counter "efficiency":
// N workers' races per second over N × one worker's (≥ 0.8 wanted).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RaceBench.h"
#include "engine/content/Content.h"
#include "race/RaceBatch.h"
#include "race/RaceSimulation.h"

namespace {

constexpr int kSeeds = 16;
constexpr float kRaceSeconds = 240;

std::vector<korvex::SimOptions>& Batch() {
    static std::vector<korvex::SimOptions> races;
    return races;
}

int Threads() {
    if (const char* wanted = std::getenv("KORVEX_BENCH_THREADS"); wanted && std::atoi(wanted) > 0)
        return std::atoi(wanted);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Seconds the batch takes on `threads` threads; negative when a race fails.
double RunBatch(int threads, benchmark::State& state) {
    const auto started = std::chrono::steady_clock::now();
    const auto lines = korvex::RunRaceBatch(Batch(), threads);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const auto& line : lines)
        if (line.outcome == korvex::BatchLine::Outcome::failed) {
            state.SkipWithError(line.json.c_str());
            return -1;
        }
    return seconds;
}

void BM_OneThreadAgainstN(benchmark::State& state) {
    const int threads = Threads();
    double oneSeconds = 0, manySeconds = 0;
    for (auto _ : state) {
        const double one = RunBatch(1, state);
        if (one < 0) return;
        const double many = RunBatch(threads, state);
        if (many < 0) return;
        oneSeconds += one;
        manySeconds += many;
        state.SetIterationTime(one + many);
    }
    const double races = static_cast<double>(Batch().size() * state.iterations());
    const double oneRate = races / oneSeconds;
    const double manyRate = races / manySeconds;
    state.counters["races"] = static_cast<double>(Batch().size());
    state.counters["threads"] = threads;
    state.counters["races_per_s_1"] = oneRate;
    state.counters["races_per_s_N"] = manyRate;
    state.counters["speedup"] = manyRate / oneRate;
    state.counters["efficiency"] = manyRate / (oneRate * threads);
}

}  // namespace

int main(int argc, char** argv) {
    return korvex::bench::RunBenchmarks(argc, argv, "sim_batch", [] {
        const std::filesystem::path root = engine::Content::Root();
        std::vector<std::string> courses;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "levels"))
            if (entry.path().filename().string().ends_with(".scene.json"))
                courses.push_back(std::filesystem::relative(entry.path(), root).generic_string());
        std::sort(courses.begin(), courses.end());
        if (courses.empty()) {
            std::fprintf(stderr, "sim_batch: no level scenes under %s/levels\n", root.c_str());
            return 2;
        }
        for (const std::string& course : courses)
            for (uint64_t seed = 1; seed <= kSeeds; ++seed)
                Batch().push_back({course, seed, kRaceSeconds, std::nullopt});
        benchmark::RegisterBenchmark("SimBatch/OneThreadAgainstN", BM_OneThreadAgainstN)
            ->UseManualTime()
            ->Iterations(2)
            ->Unit(benchmark::kSecond);
        return 0;
    });
}
