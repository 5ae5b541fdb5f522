// Build of the course progress map for a 400 x 100-unit course (40 000 cells) with a 400-point
// course line that doubles back 20 times and a blocking line between each pair of arms: the
// plain search on one thread, the same search we ship on one thread, and our nine workers.
// Aim: the nine workers under 40 ms, every cell bit-identical to the plain search (checked
// before the timings run; a mismatch fails the run).
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "race/MapBuildJob.h"
#include "race/MapProgress.h"
// The same course the progress map tests check.
#include "../tests/support/SnakeCourse.h"

namespace {

using engine::Vec2;
using korvex::MapBuildInput;
using korvex::MapBuildJob;
using korvex::MapProgress;
using korvex::ProgressGrid;

MapBuildInput SnakeCourse(int arms, float width, float height, int points) {
    korvex::test::SnakeCourse snake(arms, width, height, points);
    MapBuildInput input;
    input.bounds = korvex::MapBounds::FromCorners({0, 0}, {width, height});
    input.resolution = MapProgress::ResolutionFor(input.bounds.size);
    input.edges = MapProgress::MakeEdges(snake.line, {});
    input.blockPoints = std::move(snake.blockers);
    return input;
}

const MapBuildInput& Course() {
    static const MapBuildInput course = SnakeCourse(21, 400, 100, 400);
    return course;
}

ProgressGrid OnNineWorkers(const MapBuildInput& input) {
    MapBuildJob job(input);
    job.Start();
    while (!job.IsDone()) std::this_thread::yield();
    return job.TakeGrid();
}

size_t DifferingCells(const ProgressGrid& a, const ProgressGrid& b) {
    if (!(a.resolution == b.resolution) || a.cells.size() != b.cells.size()) return SIZE_MAX;
    size_t differing = 0;
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (std::bit_cast<uint32_t>(a.cells[i]) != std::bit_cast<uint32_t>(b.cells[i])) ++differing;
    return differing;
}

void Cells(benchmark::State& state) {
    state.counters["cells"] = static_cast<double>(Course().resolution.x) * Course().resolution.y;
}

void BM_PlainSearchOneThread(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MapBuildJob::BuildReference(Course()));
    Cells(state);
}
BENCHMARK(BM_PlainSearchOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OurSearchOneThread(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MapBuildJob::BuildOnThisThread(Course()));
    Cells(state);
}
BENCHMARK(BM_OurSearchOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OurSearchNineWorkers(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(OnNineWorkers(Course()));
    Cells(state);
}
BENCHMARK(BM_OurSearchNineWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const MapBuildInput& course = Course();
    std::printf("course: %zu points, %zu blocking lines, grid %d x %d\n", course.edges.size(),
                course.blockPoints.size(), course.resolution.x, course.resolution.y);
    const ProgressGrid reference = MapBuildJob::BuildReference(course);
    const size_t oneThread = DifferingCells(MapBuildJob::BuildOnThisThread(course), reference);
    const size_t nine = DifferingCells(OnNineWorkers(course), reference);
    std::printf("cells differing from the plain search: one thread %zu, nine workers %zu\n", oneThread, nine);
    if (oneThread != 0 || nine != 0) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
