// Recordings: decoding a 60 s run (1,200 samples, about 32 KB of Base64) into samples, beside
// the Base64 step alone; the target is the whole decode within 1.5x of the Base64 step. And a
// race frame with seven ghosts of a recorded run beside the same race without them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "RaceBench.h"
#include "RecordedRun.h"
#include "competitors/GhostRace.h"
#include "competitors/MPRecorder.h"
#include "competitors/RecordingCodec.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Base64.h"
#include "engine/core/Engine.h"
#include "race/Game.h"
#include "race/PlayerControl.h"
#include "race/RaceSimulation.h"
#include "race/Stickman.h"

namespace {

constexpr const char* kCourse = "levels/world1/level1.scene.json";
constexpr int kGhosts = 7;
constexpr float kRaceSeconds = 60;

/// 60 s at 20 samples per second, hooked throughout: the largest such run can be.
std::string SixtySecondRun() {
    std::vector<korvex::MPRecord> run;
    for (int i = 0; i < 1200; ++i) {
        korvex::MPRecord r;
        r.time = 0.05f * static_cast<float>(i);
        r.position = {12 * r.time, 3 * std::sin(r.time)};
        r.hook = true;
        r.hookPos = r.position + engine::Vec2{4, 6};
        r.trail = true;
        r.animationSpeed = 1.5f;
        run.push_back(r);
    }
    return korvex::recording::EncodeText(run);
}

void BM_DecodeBase64Only(benchmark::State& state) {
    const std::string text = SixtySecondRun();
    for (auto _ : state) {
        auto bytes = engine::DecodeBase64(text);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["textBytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DecodeBase64Only);

// The layout step alone, from bytes already out of Base64: what the decode adds to it.
void BM_DecodeSamplesOnly(benchmark::State& state) {
    const std::vector<uint8_t> bytes = engine::DecodeBase64(SixtySecondRun()).value();
    for (auto _ : state) {
        auto samples = korvex::recording::Load(bytes);
        benchmark::DoNotOptimize(samples);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeSamplesOnly);

void BM_DecodeRecording(benchmark::State& state) {
    const std::string text = SixtySecondRun();
    for (auto _ : state) {
        auto samples = korvex::recording::LoadText(text);
        benchmark::DoNotOptimize(samples);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["samples"] = 1200;
}
BENCHMARK(BM_DecodeRecording);

/// The player's run on the course, recorded once for every ghost race.
const std::string& RecordedRun() {
    static const std::string text = korvex::bench::RecordRun(kCourse, kRaceSeconds);
    return text;
}

/// The course loaded headless with `ghosts` ghosts of the recorded run, the course map built
/// and the pistol fired before timing starts; the player holds right.
class GhostRaceFrames {
public:
    explicit GhostRaceFrames(int ghosts) : scenes_(engine_) {
        if (auto r = scenes_.LoadScene(kCourse); !r) {
            error_ = r.error();
            return;
        }
        game_ = korvex::Game::ST().Get();
        player_ = game_ ? game_->mainPlayer.Get() : nullptr;
        if (!player_) {
            error_ = "no player";
            return;
        }
        for (auto* control : engine::FindObjectsOfType<korvex::PlayerControl>(true))
            control->SetEnabled(false);
        for (int i = 0; i < ghosts; ++i)
            if (auto ghost = korvex::AddGhost(*game_, RecordedRun(), "Ghost " + std::to_string(i)); !ghost) {
                error_ = ghost.error();
                return;
            }
        error_ = korvex::bench::StartRace(engine_, kCourse);
    }
    const std::string& error() const { return error_; }
    bool Over() const { return game_->IsLevelFinished() || korvex::Game::gameTime() > kRaceSeconds; }
    void Frame() {
        player_->MovementInput(1);
        player_->JumpInput(player_->isWall || player_->movVelocity < 1.5f);
        engine_.StepFrames(1);
    }

private:
    engine::Engine engine_;
    engine::SceneManager scenes_;
    korvex::Game* game_ = nullptr;
    korvex::Stickman* player_ = nullptr;
    std::string error_;
};

void BM_RaceFrame(benchmark::State& state) {
    const int ghosts = static_cast<int>(state.range(0));
    auto race = std::make_unique<GhostRaceFrames>(ghosts);
    if (!race->error().empty()) {
        state.SkipWithError(race->error().c_str());
        return;
    }
    for (auto _ : state) {
        if (race->Over()) {
            state.PauseTiming();
            race.reset();
            race = std::make_unique<GhostRaceFrames>(ghosts);
            state.ResumeTiming();
        }
        race->Frame();
    }
    state.counters["ghosts"] = ghosts;
}
BENCHMARK(BM_RaceFrame)->Arg(0)->Arg(kGhosts)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return korvex::bench::RunBenchmarks(argc, argv, "recording_decode", [] { return 0; });
}
