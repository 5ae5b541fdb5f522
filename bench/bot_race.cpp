// One 1/60 s frame of a bots-only race on the longest shipped course (two laps of the loop):
// eight bots on the eight start slots, each following its route, deciding jumps, wall jumps and
// hooks and drawing its speed every frame, with the physics, progress and ranking around them.
// Compare with race_frame's EngineFullRace, the same course with eight input-driven runners.
//
// Each benchmark repeats whole races: a fresh race once every bot has finished or after
// kRaceSeconds, so the figure is a race's average frame, start sequence excluded. The full
// field adds seven ghosts of a recorded run of the course to the eight bots.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "RaceBench.h"
#include "RecordedRun.h"
#include "competitors/GhostRace.h"
#include "competitors/SmartDummy.h"
#include "engine/content/Clone.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "race/Game.h"

namespace {

constexpr const char* kCourse = "levels/world1/level4.scene.json";
constexpr int kBots = 8;
constexpr int kGhosts = 7;
constexpr float kRaceSeconds = 90;

/// The player's run of the course by the simulation's default driver, recorded once.
const std::string& RecordedRun() {
    static const std::string text = korvex::bench::RecordRun(kCourse, kRaceSeconds);
    return text;
}

class BotRace {
public:
    explicit BotRace(int ghosts = 0) : engine_(Def()), scenes_(engine_) {
        if (auto r = scenes_.LoadScene(kCourse); !r) {
            error_ = r.error();
            return;
        }
        korvex::Game* game = korvex::Game::ST().Get();
        auto shipped = engine::FindObjectsOfType<korvex::SmartDummy>();
        if (!game || shipped.empty()) {
            error_ = std::string(kCourse) + " has no race controller or no bots";
            return;
        }
        // The show has bots only: the player's runner stands down and the bots take every slot.
        if (korvex::Stickman* player = game->mainPlayer.Get()) player->gameObject().SetActive(false);
        korvex::SmartDummy& model = *shipped.front();
        for (size_t i = shipped.size(); i < kBots; ++i) {
            auto copy = engine::CloneDetached(model.gameObject());
            if (!copy) {
                error_ = copy.error();
                return;
            }
            copy.value()->SetName("Bot " + std::to_string(i));
            if (auto attached = engine::detail::AttachInstance(copy.value(), model.gameObject().parent());
                !attached) {
                error_ = attached.error();
                return;
            }
        }
        bots_ = engine::FindObjectsOfType<korvex::SmartDummy>();
        for (size_t i = 0; i < bots_.size(); ++i) {
            bots_[i]->position = static_cast<int32_t>(i);
            bots_[i]->transform().SetPosition(game->GetPlayerStartPosition(static_cast<int>(i)));
        }
        for (int i = 0; i < ghosts; ++i)
            if (auto ghost = korvex::AddGhost(*game, RecordedRun(), "Ghost " + std::to_string(i)); !ghost) {
                error_ = ghost.error();
                return;
            }
        error_ = korvex::bench::StartRace(engine_, kCourse);
    }

    const std::string& error() const { return error_; }
    bool Over() const {
        if (korvex::Game::gameTime() > kRaceSeconds) return true;
        for (const korvex::SmartDummy* bot : bots_)
            if (!bot->hasFinished) return false;
        return true;
    }
    void Frame() { engine_.StepFrames(1); }
    size_t botCount() const { return bots_.size(); }
    int finished() const {
        int n = 0;
        for (const korvex::SmartDummy* bot : bots_) n += bot->hasFinished ? 1 : 0;
        return n;
    }

private:
    static engine::EngineDef Def() {
        engine::EngineDef def;
        def.fixedFrameDelta = 1.0f / 60.0f;
        def.randomSeed = 1;
        return def;
    }

    engine::Engine engine_;
    engine::SceneManager scenes_;
    std::vector<korvex::SmartDummy*> bots_;
    std::string error_;
};

void BM_BotRaceFrame(benchmark::State& state) {
    const int ghosts = static_cast<int>(state.range(0));
    if (ghosts > 0 && RecordedRun().empty()) {
        state.SkipWithError("the course's run could not be recorded");
        return;
    }
    auto race = std::make_unique<BotRace>(ghosts);
    if (!race->error().empty()) {
        state.SkipWithError(race->error().c_str());
        return;
    }
    int64_t frames = 0, races = 0, finishers = 0;
    for (auto _ : state) {
        if (race->Over()) {
            state.PauseTiming();
            finishers += race->finished();
            ++races;
            race.reset();
            race = std::make_unique<BotRace>(ghosts);
            state.ResumeTiming();
        }
        race->Frame();
        ++frames;
    }
    state.counters["bots"] = static_cast<double>(race->botCount());
    state.counters["ghosts"] = ghosts;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["finishedPerRace"] =
        races > 0 ? static_cast<double>(finishers) / static_cast<double>(races) : 0;
    state.SetLabel(kCourse);
}

}  // namespace

int main(int argc, char** argv) {
    return korvex::bench::RunBenchmarks(argc, argv, "bot_race", [] {
        benchmark::RegisterBenchmark("BotRace/EightBotsFrame", BM_BotRaceFrame)
            ->Arg(0)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BotRace/EightBotsSevenGhostsFrame", BM_BotRaceFrame)
            ->Arg(kGhosts)
            ->Unit(benchmark::kMicrosecond);
        return 0;
    });
}
