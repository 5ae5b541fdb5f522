// One 1/60 s frame of a full race: the longest test course with eight runners, the physics, the
// runners' three steps through UpdateManager, progress and ranking. On every course, the whole
// frame is set against the physics library's step inside it, timed in the same frames; the
// target is the whole race at no more than 1.3x its own physics step.
// EngineFullRaceDrawn adds the drawing of every frame, HUD included; the target for it is 4 ms.
//
// Each benchmark repeats whole races: a fresh race when the player finishes or after
// kRaceSeconds, so the figures are a race's average frame, start sequence excluded.
//
// EngineFullRaceWeapons is the same race with every runner armed: each takes the next skill in
// turn (bomb, missile, saw, boost, invincibility) as soon as it holds none and fires it once
// charged, so bombs, missiles and saws are always about. The mechanics should not double the
// frame.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RaceBench.h"
#include "engine/content/Clone.h"
#include "engine/content/Content.h"
#include "engine/content/FieldCodecs.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WorldInternals.h"
#include "engine/render/ImageRenderer.h"
#include "engine/render/RenderSystem.h"
#include "persistence/settings/SkillSO.h"
#include "race/Game.h"
#include "race/PlayerControl.h"
#include "race/Stickman.h"

namespace {

constexpr int kRunners = 8;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRaceSeconds = 60;

/// The distance a race runs on a level scene: its course line (the EdgeCollider beside
/// MapProgress) times its laps; 0 when it has no course line.
double RaceDistance(const nlohmann::json& scene) {
    double length = 0;
    int laps = 1;
    std::vector<const nlohmann::json*> stack{&scene};
    while (!stack.empty()) {
        const nlohmann::json* j = stack.back();
        stack.pop_back();
        if (j->is_array()) {
            for (const auto& v : *j) stack.push_back(&v);
            continue;
        }
        if (!j->is_object()) continue;
        if (auto components = j->find("components"); components != j->end() && components->is_array()) {
            const nlohmann::json* line = nullptr;
            bool map = false;
            for (const auto& c : *components) {
                const std::string type = c.value("type", "");
                if (type == "EdgeCollider") line = &c;
                if (type == "MapProgress") map = true;
                if (type == "Game") laps = std::max(1, c.value("totalLaps", 1));
            }
            if (map && line && line->contains("points")) {
                const auto& pts = (*line)["points"];
                for (size_t i = 1; i < pts.size(); ++i)
                    length += std::hypot(pts[i][0].get<double>() - pts[i - 1][0].get<double>(),
                                         pts[i][1].get<double>() - pts[i - 1][1].get<double>());
            }
        }
        for (const auto& [key, value] : j->items()) stack.push_back(&value);
    }
    return length * laps;
}

/// Every level scene under content/levels, the longest race first.
std::vector<std::string> CoursesLongestFirst() {
    std::vector<std::pair<double, std::string>> found;
    const auto root = engine::Content::Root();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root / "levels", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->path().filename().string().ends_with(".scene.json")) continue;
        const std::string address = std::filesystem::relative(it->path(), root).generic_string();
        auto file = engine::Content::Resolve(address);
        if (!file) continue;
        auto doc = engine::Content::ReadJson(file.value());
        if (doc) found.emplace_back(RaceDistance(doc.value()), address);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    });
    std::vector<std::string> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
}

/// Runs every runner the way the simulation's default driver does: right, jump when stalled.
void Drive(const std::vector<korvex::Stickman*>& runners, std::vector<float>& lastJump) {
    for (size_t i = 0; i < runners.size(); ++i) {
        korvex::Stickman& r = *runners[i];
        if (!r.gameObject().activeInHierarchy()) continue;
        r.MovementInput(1);
        const bool press =
            (r.isWall || r.movVelocity < 1.5f) && korvex::Game::gameTime() - lastJump[i] >= 0.25f;
        if (press) lastJump[i] = korvex::Game::gameTime();
        r.JumpInput(press);
    }
}

/// The skills an armed runner takes in turn.
std::vector<const korvex::SkillSO*> Arsenal() {
    std::vector<const korvex::SkillSO*> skills;
    for (const char* name : {"bomb", "missile", "saw", "boost", "invincible"})
        if (auto skill = engine::Content::LoadAsset<korvex::SkillSO>(std::string("settings/skills/") + name))
            skills.push_back(skill.value());
    return skills;
}

/// Keeps every runner armed: a new skill when it holds none, fired once charged.
void Arm(const std::vector<korvex::Stickman*>& runners, const std::vector<const korvex::SkillSO*>& skills,
         std::vector<size_t>& next) {
    if (skills.empty()) return;
    for (size_t i = 0; i < runners.size(); ++i) {
        korvex::Stickman& r = *runners[i];
        if (!r.gameObject().activeInHierarchy()) continue;
        if (!r.GetCurrentSkill()) r.CollectSkill(skills[(i + next[i]++) % skills.size()]);
        r.SkillInput(r.GetSkillFactor() >= 1);
    }
}

/// A race on the engine: the course loaded headless, seven copies of the player's runner on
/// the other slots, the course map built and the start pistol fired before timing starts.
/// `armed`: the copies are the race's competitors and every runner keeps firing skills.
class Race {
public:
    /// `drawn`: every frame is also drawn, HUD included, into a 1280x720 offscreen surface.
    explicit Race(const std::string& course, bool drawn = false, bool armed = false)
        : engine_(Def()), scenes_(engine_), armed_(armed) {
        if (drawn) {
            auto renderer = engine::CreateImageRenderer(1280, 720);
            if (!renderer) {
                error_ = renderer.error();
                return;
            }
            rendering_ = std::make_unique<engine::RenderSystem>(std::move(renderer).value());
            engine_.AddSystem(rendering_.get());
        }
        if (auto r = scenes_.LoadScene(course); !r) {
            error_ = r.error();
            return;
        }
        game_ = korvex::Game::ST().Get();
        korvex::Stickman* player = game_ ? game_->mainPlayer.Get() : nullptr;
        if (!player) {
            error_ = course + " has no race controller with a player";
            return;
        }
        for (auto* control : engine::FindObjectsOfType<korvex::PlayerControl>(true))
            control->SetEnabled(false);
        // The course's own bots are not part of this measure: eight runners on the same input.
        for (auto* runner : engine::FindObjectsOfType<korvex::Stickman>())
            if (runner != player) runner->gameObject().SetActive(false);
        runners_.push_back(player);
        // Copies made before the first frame, so UpdateManager finds them; each takes its slot.
        for (int slot = 1; slot < kRunners; ++slot) {
            auto copy = engine::CloneDetached(player->gameObject());
            if (!copy) {
                error_ = copy.error();
                return;
            }
            auto* runner = copy.value()->GetComponent<korvex::Stickman>();
            runner->isMainPlayer = false;
            runner->position = slot;
            runner->playerName = "Bot " + std::to_string(slot);
            auto attached = engine::detail::AttachInstance(copy.value(), player->gameObject().parent());
            if (!attached) {
                error_ = attached.error();
                return;
            }
            runners_.push_back(runner);
        }
        lastJump_.assign(runners_.size(), 0);
        if (armed_) {
            std::vector<engine::Ref<korvex::PlayerEntity>> others;
            for (size_t i = 1; i < runners_.size(); ++i)
                others.push_back(runners_[i]->RefTo<korvex::PlayerEntity>());
            game_->SetCompetitors(others);
            skills_ = Arsenal();
            nextSkill_.assign(runners_.size(), 0);
        }
        error_ = korvex::bench::StartRace(engine_, course);
    }

    const std::string& error() const { return error_; }
    bool Over() const { return game_->IsLevelFinished() || korvex::Game::gameTime() > kRaceSeconds; }
    void Frame() {
        Drive(runners_, lastJump_);
        if (armed_) Arm(runners_, skills_, nextSkill_);
        engine_.StepFrames(1);
    }
    engine::Engine& engine() { return engine_; }
    const std::vector<korvex::Stickman*>& runners() const { return runners_; }

private:
    static engine::EngineDef Def() {
        engine::EngineDef def;
        def.fixedFrameDelta = kFrame;
        def.randomSeed = 1;
        return def;
    }

    // Before the engine, so it outlives the scene teardown that unregisters the drawers.
    std::unique_ptr<engine::RenderSystem> rendering_;
    engine::Engine engine_;
    engine::SceneManager scenes_;
    korvex::Game* game_ = nullptr;
    std::vector<korvex::Stickman*> runners_;
    std::vector<float> lastJump_;
    std::string error_;
    bool armed_ = false;
    std::vector<const korvex::SkillSO*> skills_;
    std::vector<size_t> nextSkill_;
};

/// The physics library's own step inside a race's frames, as the library times it: Box2D profiles
/// every step it takes, and this adds up the profile after each one. Only the library's work is
/// in it; what the engine does around the step (poses, contacts, the components) is not.
class LibraryStepTimer : public engine::System {
public:
    explicit LibraryStepTimer(engine::Engine& eng) : engine_(eng) { engine_.AddSystem(this); }
    LibraryStepTimer(const LibraryStepTimer&) = delete;
    LibraryStepTimer& operator=(const LibraryStepTimer&) = delete;
    ~LibraryStepTimer() override { engine_.RemoveSystem(this); }

    void AfterPhysicsStep() override {
        if (auto* world = engine::PhysicsWorld::CurrentOrNull())
            milliseconds_ += world->state().world.GetProfile().step;
    }
    double seconds() const { return milliseconds_ / 1000.0; }

private:
    engine::Engine& engine_;
    double milliseconds_ = 0;
};

std::string& Course() {
    static std::string course;
    return course;
}

/// Whole races back to back, one frame per iteration.
void RaceFrames(benchmark::State& state, bool drawn, bool armed) {
    auto race = std::make_unique<Race>(Course(), drawn, armed);
    if (!race->error().empty()) {
        state.SkipWithError(race->error().c_str());
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        if (race->Over()) {
            state.PauseTiming();
            race.reset();
            race = std::make_unique<Race>(Course(), drawn, armed);
            state.ResumeTiming();
        }
        race->Frame();
        ++frames;
    }
    state.counters["runners"] = static_cast<double>(race->runners().size());
    state.counters["frames"] = static_cast<double>(frames);
    state.SetLabel(Course());
}

void BM_RaceFrame(benchmark::State& state) {
    RaceFrames(state, false, false);
}

void BM_RaceFrameDrawn(benchmark::State& state) {
    RaceFrames(state, true, false);
}

void BM_RaceFrameWeapons(benchmark::State& state) {
    RaceFrames(state, false, true);
}

// The engine's whole race frame against the physics library's step inside that same frame:
// both figures come from the same frames, so the ratio is what the engine adds to the physics
// and holds still while the machine's speed wanders.
void BM_EngineOverPhysicsStep(benchmark::State& state, const std::string& course) {
    using Clock = std::chrono::steady_clock;
    auto race = std::make_unique<Race>(course);
    if (!race->error().empty()) {
        state.SkipWithError(race->error().c_str());
        return;
    }
    auto timer = std::make_unique<LibraryStepTimer>(race->engine());
    Clock::duration engineTime{};
    double physicsSeconds = 0;
    for (auto _ : state) {
        if (race->Over()) {
            physicsSeconds += timer->seconds();
            timer.reset();
            race.reset();
            race = std::make_unique<Race>(course);
            timer = std::make_unique<LibraryStepTimer>(race->engine());
        }
        const auto t0 = Clock::now();
        race->Frame();
        const auto t1 = Clock::now();
        engineTime += t1 - t0;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    physicsSeconds += timer->seconds();
    const double frames = static_cast<double>(state.iterations());
    const double engineUs = std::chrono::duration<double, std::micro>(engineTime).count() / frames;
    const double physicsUs = physicsSeconds * 1e6 / frames;
    state.counters["engine_us"] = engineUs;
    state.counters["physics_us"] = physicsUs;
    state.counters["ratio"] = physicsUs > 0 ? engineUs / physicsUs : 0;
    state.SetLabel(course);
}

}  // namespace

int main(int argc, char** argv) {
    return korvex::bench::RunBenchmarks(argc, argv, "race_frame", [] {
        auto courses = CoursesLongestFirst();
        if (courses.empty()) {
            std::fprintf(stderr, "race_frame: no level scenes under %s/levels\n",
                         engine::Content::Root().c_str());
            return 2;
        }
        Course() = courses.front();
        benchmark::RegisterBenchmark("RaceFrame/EngineFullRace", BM_RaceFrame)->Unit(benchmark::kMicrosecond);
        // The game's whole frame as a phone runs it: simulation, HUD and drawing.
        benchmark::RegisterBenchmark("RaceFrame/EngineFullRaceDrawn", BM_RaceFrameDrawn)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("RaceFrame/EngineFullRaceWeapons", BM_RaceFrameWeapons)
            ->Unit(benchmark::kMicrosecond);
        // The target's measure on every course: engine frame over its own physics step (counter
        // "ratio").
        for (const std::string& course : courses)
            benchmark::RegisterBenchmark(
                ("RaceFrame/EngineOverPhysicsStep/" + course).c_str(),
                [course](benchmark::State& state) { BM_EngineOverPhysicsStep(state, course); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        // Last, as it changes the course: the course that carries every device, key and pickup.
        benchmark::RegisterBenchmark("RaceFrame/EngineDeviceCourse", [](benchmark::State& state) {
            Course() = "levels/world2/level2.scene.json";
            BM_RaceFrame(state);
        })->Unit(benchmark::kMicrosecond);
        return 0;
    });
}
