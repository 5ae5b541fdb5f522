// The game executable: the start-up loader and the game from there, or one scene given on the
// command line; in a window when a display is there, otherwise headless with a fixed frame step,
// printing what happened.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "GameRegistration.h"
#include "demo/DemoComponents.h"
#include "demo/ShapeView.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSystem.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/ContentErrors.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/render/ImageRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/sdl/RenderBackend.h"
#include "engine/sdl/SdlInput.h"
#include "engine/sdl/SdlMixerAudio.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/GameSettings.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/Game.h"
#include "race/LevelHandOver.h"
#include "race/RaceSimulation.h"
#include "race/ScriptedKeys.h"
#include "race/Stickman.h"
#include "race/terrain/CourseView.h"
#include "tools/CommandLine.h"

namespace {

/// Holds the start-up loader and every process-wide manager.
constexpr const char* kFirstScene = "Startup";

struct Options {
    bool headless = false;
    // Negative means not given, which the command line cannot produce itself. It later becomes 600
    // frames headless, or no limit in a window; 0 is a real value and runs no frame.
    int frames = -1;
    /// Empty: the first level of the first world.
    std::string scene;
    std::string dataDir;
    std::string contentDir;
    std::string screenshot;
    std::string input;
    // Negative means no time limit. Only the windowed loop reads it.
    double seconds = -1;
    // A fixed default, so runs without --seed all start from the same seed.
    uint64_t seed = 0x4b6f7276ull;
};

int Fail(const std::string& message) {
    return korvex::tools::Fail("korvex", message);
}

// The clock an input timeline is played on: in a race, race time (nothing before the start,
// as in the simulation); elsewhere, the scene's game time.
std::optional<float> TimelineTime(double sceneStart) {
    if (!korvex::Game::ST().Get()) return static_cast<float>(engine::Time::GameTime() - sceneStart);
    if (!korvex::Game::isRunning()) return std::nullopt;
    return korvex::Game::gameTime();
}

// How far the race went, so a run in a window or headless can be checked for motion.
void PrintRace() {
    const korvex::Game* game = korvex::Game::ST().Get();
    const korvex::Stickman* player = game ? game->mainPlayer.Get() : nullptr;
    if (!player) return;
    if (game->IsLevelFinished())
        std::printf("race: finished in %.3f s\n", static_cast<double>(game->GetFinishTime()));
    else
        std::printf("race: %.3f s of race time, the player at %.1f %% of the course\n",
                    static_cast<double>(korvex::Game::gameTime()),
                    static_cast<double>(player->progress * 100));
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    CLI::App app{"Korvex"};
    app.add_flag("--headless", opt.headless, "No window, even when a display exists");
    app.add_option("--frames", opt.frames, "Stop after N frames (headless default 600)")
        ->check(korvex::tools::NotNegative<int>());
    app.add_option("--scene,--level", opt.scene,
                   "Scene name, content path or level id to start (default: the start-up loader)");
    app.add_option("--data-dir", opt.dataDir, "Folder for preferences, logs and saves");
    app.add_option("--content", opt.contentDir, "Content root folder")->check(CLI::ExistingDirectory);
    app.add_option("--screenshot", opt.screenshot, "Write the last frame as PNG");
    app.add_option("--seed", opt.seed, "Seed of the engine random source")
        ->check(korvex::tools::NotNegative<uint64_t>());
    app.add_option("--input", opt.input,
                   "Play a JSON timeline of {t, horizontal, jump, fire, skill} as key presses "
                   "(t in race time)")
        ->check(CLI::ExistingFile);
    app.add_option("--seconds", opt.seconds, "Stop after S seconds of real time (window)")
        ->check(korvex::tools::NotNegative<double>());
    if (auto stop = korvex::tools::ParseCommandLine(app, argc, argv, "korvex")) return *stop;

    if (!opt.dataDir.empty()) engine::SetDataFolderOverride(opt.dataDir);
    if (!opt.contentDir.empty()) engine::Content::SetRoot(opt.contentDir);

    demo::RegisterDemoComponents(engine::ComponentRegistry::Get());
    if (auto r = korvex::InitEngineModules(); !r) return Fail(r.error());
    // Broken content is a start-up error naming the asset, not a surprise in the middle of a race.
    if (auto settings = korvex::LoadGameSettings(); !settings) return Fail(settings.error());
    // A level in any form the tools take (id, content address, file path), else one of the
    // engine's scene names; no scene at all is the game from its first scene.
    const bool sceneGiven = !opt.scene.empty();
    if (sceneGiven) {
        auto level = korvex::ResolveLevelScene(opt.scene);
        if (level)
            opt.scene = level.value();
        else if (!engine::SceneManager::ResolveScene(opt.scene))
            return Fail(level.error());
    }

    // Nothing to show and nothing asked for: race the first course headless with the
    // simulation's driver and print the standings, so a server without a display shows a race.
    if (!sceneGiven && opt.frames < 0 && opt.screenshot.empty() && opt.input.empty() &&
        (opt.headless || !engine::HasDisplay())) {
        const auto* settings = korvex::KorvexSettings::GetDefaultSettings();
        const auto* world = settings ? settings->GetWorld(0) : nullptr;
        if (!world || world->LevelCount() == 0) return Fail("the settings list no level to race");
        korvex::SimOptions race;
        race.level = world->levels.front();
        race.seed = opt.seed;
        auto report = korvex::RunRaceSimulation(race);
        if (!report) return Fail(report.error());
        std::fputs(korvex::SimReportText(report.value()).c_str(), stdout);
        engine::Preferences::Get().Save();
        return 0;
    }
    if (!sceneGiven) opt.scene = kFirstScene;

    std::optional<std::vector<korvex::SimInput>> script;
    if (!opt.input.empty()) {
        std::ifstream file(opt.input, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        auto parsed = korvex::ParseSimInput(text.str(), opt.input);
        if (!parsed) return Fail(parsed.error());
        script = std::move(parsed.value());
    }

    engine::EngineDef def;
    def.randomSeed = opt.seed;
    engine::Engine eng(def);

    bool windowed = !opt.headless && engine::HasDisplay();
    std::unique_ptr<engine::Renderer> renderer;
    if (windowed) {
        engine::WindowDef window;
        window.title = "Korvex";
        auto created = engine::CreateWindowRenderer(window);
        if (created) {
            renderer = std::move(created.value());
        } else {
            engine::Log::Warning("No window (" + created.error() + "); running headless");
            windowed = false;
        }
    }
    // Headless frames are drawn all the same, in memory by the renderer the tests and tools
    // draw with: a run that reports frames has made them.
    if (!renderer) {
        auto created = engine::CreateImageRenderer(1280, 720);
        if (!created) return Fail(created.error());
        renderer = std::move(created.value());
    }

    engine::SdlInput windowInput;
    engine::InputSystem input(engine::InputSystemDef{.source = windowed ? &windowInput : nullptr});
    eng.AddSystem(&input);
    engine::PhysicsWorld::Current();
    engine::AudioSystem audio;
    eng.AddSystem(&audio);
    if (windowed) engine::OpenSdlAudio();
    engine::SceneManager scenes(eng);
    // A level started from here has no screen before it to hand over its place in the worlds or
    // to load the save its result goes into. The first scene does both itself, and must be the
    // one to read the save: it tells the player when the file could not be read.
    if (sceneGiven) {
        const auto [world, level] = korvex::LevelPlaceInWorlds(opt.scene);
        korvex::LevelHandOver::WorldIndex() = world;
        korvex::LevelHandOver::LevelIndex() = level;
        engine::GameObject::CreateIn("Save Game Manager")
            .AddComponent<VelmorLib::Saving::SaveGameManager>()
            ->LoadGame<korvex::KorvexSave>();
    }

    auto rendering = std::make_unique<engine::RenderSystem>(std::move(renderer));
    rendering->view().centre = {0, 2};
    rendering->view().halfHeight = 6;
    demo::ShapeView shapes;
    rendering->AddDrawer(&shapes);
    eng.AddSystem(rendering.get());

    // Loaded in the background like every scene change; activation happens on a frame.
    auto load = scenes.LoadSceneAsync(opt.scene);
    load->logFailure = false;  // reported below, once
    {
        // Faults found as the level comes to life fail the start, as in the tools.
        engine::ContentErrorCollector faults;
        scenes.WaitForLoads();
        while (!load->isDone) eng.Step(0);
        if (!load->error.empty()) return Fail(load->error);
        if (auto content = faults.Outcome(); !content) return Fail(content.error());
        if (auto raceable = korvex::CheckRunnersCanRace(); !raceable) return Fail(raceable.error());
    }
    engine::Log::Info("Scene \"" + scenes.ActiveSceneName() + "\" running");
    // A course draws itself; the bare physics view is for scenes that do not. Scenes change
    // under the loader and the menus, so this is looked at every frame.
    bool shapesDrawn = true;
    auto chooseDrawer = [&] {
        const bool course = korvex::CourseView::ST() != nullptr;
        if (course == shapesDrawn) {
            if (course)
                rendering->RemoveDrawer(&shapes);
            else
                rendering->AddDrawer(&shapes);
            shapesDrawn = !course;
        }
    };
    chooseDrawer();

    // Windowed, the presses travel through SDL's queue like a keyboard's; headless, straight in.
    std::optional<korvex::ScriptedKeys> keys;
    if (script)
        keys.emplace(std::move(*script), [windowed](engine::Key key, bool down) {
            if (!windowed || !engine::SdlInput::PostKey(key, down)) engine::Input::InjectKey(key, down);
        });
    const double sceneStart = engine::Time::GameTime();

    int frames = opt.frames >= 0 ? opt.frames : (windowed ? -1 : 600);
    auto started = std::chrono::steady_clock::now();
    if (windowed) {
        // Without vsync (virtual displays, some drivers) frames are paced to 60 per second
        // instead of spinning a core.
        auto last = std::chrono::steady_clock::now();
        for (int f = 0; (frames < 0 || f < frames) && !eng.quitRequested(); ++f) {
            const std::chrono::microseconds kFrameBudget(1000000 / engine::Time::TargetFrameRate());
            auto now = std::chrono::steady_clock::now();
            if (now - last < kFrameBudget) {
                std::this_thread::sleep_until(last + kFrameBudget);
                now = std::chrono::steady_clock::now();
            }
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            const bool timeUp =
                opt.seconds >= 0 &&
                std::chrono::duration<double>(now + kFrameBudget - started).count() >= opt.seconds;
            const bool lastFrame = f + 1 == frames || timeUp;
            if (keys)
                if (auto t = TimelineTime(sceneStart)) keys->Update(*t);
            if (lastFrame && !opt.screenshot.empty()) rendering->RequestScreenshot(opt.screenshot, 0);
            eng.Step(dt);
            chooseDrawer();
            if (lastFrame) break;
        }
    } else {
        if (!opt.screenshot.empty())
            rendering->RequestScreenshot(opt.screenshot, frames > 0 ? frames - 1 : 0);
        for (int f = 0; f < frames && !eng.quitRequested(); ++f) {
            if (keys)
                if (auto t = TimelineTime(sceneStart)) keys->Update(*t);
            eng.StepFrames(1);
            chooseDrawer();
        }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    PrintRace();
    std::printf("scene: %s\n", eng.activeScene().name().c_str());
    // Objects report where they ended up from OnDestroy, so tear the scene down before printing.
    eng.SetActiveScene(std::make_unique<engine::Scene>("Empty"));
    std::printf("%llu frames (%llu drawn), %.2f s of game time, %.3f s wall%s\n",
                static_cast<unsigned long long>(engine::Time::FrameCount()),
                static_cast<unsigned long long>(rendering->framesRendered()), engine::Time::GameTime(), wall,
                windowed ? "" : " (headless)");
    if (shapesDrawn) rendering->RemoveDrawer(&shapes);
    engine::Preferences::Get().Save();
    if (windowed) engine::Audio::Close();
    if (!opt.screenshot.empty()) {
        const auto& shot = rendering->lastScreenshot();
        if (!shot) return Fail("no frame was drawn for the screenshot");
        if (!*shot) return Fail(shot->error());
    }
    return 0;
}
