// The start of the game headless, first scene to a usable main menu, for a player past the
// tutorials. LoaderToMenu is the anchor: the start the player waits through on every launch, no
// login. LoaderToMenuAndLogin adds what the first tap on the daily challenge costs: the embedded
// service started in the data folder, the login, the six set-up requests and both leaderboards.
// `ratio` is the login start over the anchor; the target is the whole login start under 1 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "GameRegistration.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "frontend/InitialLoader.h"
#include "frontend/MainMenuManager.h"
#include "online/PlayfabManager.h"
#include "persistence/settings/GameSettings.h"
#include "ui/transition/Transition.h"
#include "ui/transition/TransitionManager.h"

namespace {

using VelmorLib::Playfab::PlayfabManager;

constexpr float kFrame = 1.0f / 60;
// A start that takes this many frames is broken, not slow.
constexpr int kMaxFrames = 100000;

struct Start {
    double toMenuSeconds = 0;
    double toLoginSeconds = 0;
    bool ok = false;
};

Start RunStart(const std::filesystem::path& dataDir, bool login) {
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::SetDataFolderOverride(dataDir);
    engine::Preferences& prefs = engine::Preferences::Get();
    prefs.DeleteAll();
    prefs.SetInt("PlayedTutorial", 1);
    prefs.SetInt("PlayedTutorial2", 1);

    Start result;
    const auto started = std::chrono::steady_clock::now();
    auto seconds = [&started] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    {
        engine::Engine eng(engine::EngineDef{});
        engine::PhysicsWorld::Current();
        engine::SceneManager scenes(eng);
        auto load = scenes.LoadSceneAsync("Startup");
        scenes.WaitForLoads();
        for (int spins = 0; !load->isDone && spins < kMaxFrames; ++spins) eng.Step(0);
        int frames = 0;
        auto inMenu = [&eng] {
            return VelmorLib::Transitions::TransitionManager::Matches(
                       eng.activeScene(), korvex::InitialLoader::kMainMenuScene) &&
                   !VelmorLib::Transitions::Transition::ST().Get();
        };
        while (!inMenu() && frames++ < kMaxFrames) eng.Step(kFrame);
        result.toMenuSeconds = seconds();
        result.ok = inMenu();
        if (login && result.ok) {
            auto* menu = engine::FindObjectOfType<korvex::MainMenuManager>();
            PlayfabManager* facade = PlayfabManager::Instance().Get();
            if (menu && facade) {
                menu->PlayLeaderboardPressed();
                auto done = [facade] {
                    return !facade->loggedPlayerId.empty() && facade->GetYesterdayLeaderboardEntriesFirst();
                };
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!done() && std::chrono::steady_clock::now() < deadline) eng.Step(kFrame);
                result.ok = done();
            } else {
                result.ok = false;
            }
        }
        result.toLoginSeconds = seconds();
    }
    prefs.DeleteAll();
    return result;
}

void Measure(benchmark::State& state, bool login) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvex-bench-loader";
    double menu = 0, whole = 0, anchor = 0;
    for (auto _ : state) {
        const Start run = RunStart(dir, login);
        if (!run.ok) {
            state.SkipWithError("the start never reached a usable main menu");
            break;
        }
        menu += run.toMenuSeconds;
        whole += run.toLoginSeconds;
        state.SetIterationTime(run.toLoginSeconds);
        // The anchor, measured in the same run right after.
        if (login) anchor += RunStart(dir, false).toLoginSeconds;
    }
    std::filesystem::remove_all(dir);
    const double n = static_cast<double>(state.iterations());
    state.counters["menu_ms"] = benchmark::Counter(menu * 1e3 / n);
    state.counters["whole_ms"] = benchmark::Counter(whole * 1e3 / n);
    if (login) {
        state.counters["anchor_ms"] = benchmark::Counter(anchor * 1e3 / n);
        state.counters["ratio"] = anchor > 0 ? whole / anchor : 0;
    }
}

void LoaderToMenu(benchmark::State& state) {
    Measure(state, false);
}
BENCHMARK(LoaderToMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void LoaderToMenuAndLogin(benchmark::State& state) {
    Measure(state, true);
}
BENCHMARK(LoaderToMenuAndLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetStderrEnabled(false);
    if (!korvex::InitEngineModules() || !korvex::LoadGameSettings()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine::ClearDataFolderOverride();
    return 0;
}
