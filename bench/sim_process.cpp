// korvex-sim as a whole process against its own race loop: each iteration starts the program on
// the longest shipped course, waits for it to exit, and reads the race loop's own time from its
// JSON report. `ratio` is the whole process over the race loop, so what the program spends
// around the race (loading libraries, static initialisers, content start-up, teardown) shows
// against the race it runs. SimStartToExit runs it with --help: process start to main and back
// out, with no race at all.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

constexpr const char* kCourse = KORVEX_CONTENT_DIR "/levels/world1/level4.scene.json";

struct Run {
    double wholeSeconds = 0;
    std::string out;
};

// posix_spawn, not a shell: the figure is the program's own start, not a shell's.
Run Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 1, 0);
    Run run;
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    run.wholeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    close(pipeFds[0]);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

void SimWholeProcessAgainstRaceLoop(benchmark::State& state) {
    double whole = 0;
    double race = 0;
    for (auto _ : state) {
        Run run = Spawn({KORVEX_SIM, "--level", kCourse, "--json"});
        const auto report = nlohmann::json::parse(run.out, nullptr, false);
        if (report.is_discarded() || !report.contains("wallSeconds")) {
            state.SkipWithError("korvex-sim gave no report");
            return;
        }
        whole += run.wholeSeconds;
        race += report["wallSeconds"].get<double>();
        state.SetIterationTime(run.wholeSeconds);
    }
    state.counters["whole_ms"] = benchmark::Counter(whole * 1e3 / static_cast<double>(state.iterations()));
    state.counters["race_ms"] = benchmark::Counter(race * 1e3 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = race > 0 ? whole / race : 0;
}
BENCHMARK(SimWholeProcessAgainstRaceLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void SimStartToExit(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(Spawn({KORVEX_SIM, "--help"}).wholeSeconds);
}
BENCHMARK(SimStartToExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
