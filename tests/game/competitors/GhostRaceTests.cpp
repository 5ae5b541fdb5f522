/*
 * Races ghosts through whole simulations on the test courses, and plots and places recordings read
 * from content files. RecordRun drives the player over the straight and returns the run as text,
 * which later steps decode, race again as a ghost or draw. Ship writes a made-up run under the
 * content root for tests where the race controller or the boss loads it by address. Those tests
 * build their own engine and put an empty scene in place before it goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "competitors/CompetitorsRegistration.h"
#include "competitors/GhostRace.h"
#include "competitors/MPBoss.h"
#include "competitors/MPDummy.h"
#include "competitors/MPRecorder.h"
#include "competitors/RecordingCodec.h"
#include "competitors/RecordingPlot.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Body.h"
#include "engine/render/ImageRenderer.h"
#include "race/Game.h"
#include "race/RaceSimulation.h"
#include "support/TestCourses.h"

namespace korvex::test {
namespace {

constexpr const char* kStraight = "levels/test/straight.scene.json";

/// Races on the test courses.
class GhostRace : public TestCourses {
protected:
    /// The player's run on the straight, recorded.
    static std::string RecordRun(SimReport& report) {
        std::string text;
        SimOptions options{kStraight, 3, 60, std::nullopt};
        // The recorder has to exist before the race starts, so it is made in the prepare callback.
        options.prepare = [](Game&) -> engine::Result<void> {
            EnsureRecorder();
            return {};
        };
        // The text is fetched inside the finish callback, while the simulation still has its
        // recorder; RunRaceSimulation hands back the report alone.
        options.finish = [&](Game&, SimReport&) { text = MPRecorder::ST()->StopAndReturnBase64(); };
        auto run = RunRaceSimulation(options);
        EXPECT_TRUE(run) << run.error();
        // On failure `report` is left untouched, and the expectation above has already logged why.
        if (run) report = run.value();
        return text;
    }

    /// A straight run at `speed` units per second, a sample every 0.05 s up to `duration`.
    static std::vector<MPRecord> Run(float duration, float speed) {
        std::vector<MPRecord> run;
        // Indexing by sample avoids summed rounding, and the slack keeps the end sample: Run(4.5f,
        // 2) ends at 4.5 s and x = 9.
        for (int i = 0; static_cast<float>(i) * 0.05f <= duration + 1e-4f; ++i) {
            MPRecord r;
            r.time = 0.05f * static_cast<float>(i);
            r.position = {speed * r.time, 0};
            run.push_back(r);
        }
        return run;
    }
    /// `run` as a shipped recording at `address` under the content root.
    void Ship(const std::string& address, const std::vector<MPRecord>& run) {
        // An output stream does not create directories, so the address's folder is made first.
        std::filesystem::create_directories((root_ / address).parent_path());
        const std::vector<uint8_t> bytes = recording::Encode(run);
        std::ofstream out(root_ / address, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(GhostRace, RecordedRunRacedAsAGhostFinishesAtItsRecordedFinish) {
    SimReport first;
    const std::string text = RecordRun(first);
    ASSERT_TRUE(first.finished);
    auto samples = recording::LoadText(text);
    ASSERT_TRUE(samples) << samples.error();
    ASSERT_GT(samples.value().size(), 50u);
    // The last sample is the finish: taken as the runner crossed, its time stored no earlier.
    const float recordedFinish = samples.value().back().time;
    EXPECT_GE(recordedFinish, first.finishTime);
    EXPECT_LT(recordedFinish, first.finishTime + 0.01f);
    // The sample before the last lies strictly before the finish, so one sample alone covers the
    // crossing.
    EXPECT_LT(samples.value()[samples.value().size() - 2].time, first.finishTime);

    // Same options as in RecordRun, so the two finish times can be compared for exact equality.
    SimOptions options{kStraight, 3, 60, std::nullopt};
    options.prepare = [&](Game& game) -> engine::Result<void> {
        auto ghost = AddGhost(game, text, "Ghost");
        // Returning the failure from prepare ends the simulation with that message instead of
        // racing without the ghost.
        if (!ghost) return engine::Failure(ghost.error());
        return {};
    };
    auto raced = RunRaceSimulation(options);
    ASSERT_TRUE(raced) << raced.error();
    const SimReport& second = raced.value();
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.finishTime, first.finishTime) << "a ghost does not touch the player's run";

    ASSERT_EQ(second.standings.size(), 2u);
    // The same run ties at best: its recorded time is never ahead, so it never ranks ahead.
    EXPECT_EQ(second.standings[0].playerName, "Player");
    EXPECT_EQ(second.standings[0].rank, 0);
    EXPECT_EQ(second.standings[1].playerName, "Ghost");
    EXPECT_EQ(second.standings[1].rank, 1);
    EXPECT_FLOAT_EQ(second.standings[1].time, recordedFinish);
    const auto ghostFinish = std::find_if(second.events.begin(), second.events.end(), [](const SimEvent& e) {
        return e.type == "finish" && e.runner == "Ghost";
    });
    ASSERT_NE(ghostFinish, second.events.end());
    EXPECT_FLOAT_EQ(ghostFinish->t, recordedFinish);
    // It vanishes once the race clock reaches its last sample, not a sample early.
    EXPECT_GE(second.frames, first.frames) << "the race ends with the ghost's finish, after the player's";
}

TEST_F(GhostRace, BadGhostTextEndsTheSimulationSayingWhy) {
    SimOptions options{kStraight, 3, 60, std::nullopt};
    // The text decodes but holds no sample. The error must carry the ghost's name as well as the
    // cause, so that a caller with several ghosts can tell which one was bad.
    options.prepare = [](Game& game) -> engine::Result<void> {
        auto ghost = AddGhost(game, "AAA=", "Empty");
        if (!ghost) return engine::Failure(ghost.error());
        return {};
    };
    auto raced = RunRaceSimulation(options);
    ASSERT_FALSE(raced);
    EXPECT_NE(raced.error().find("ghost \"Empty\": recording holds no sample"), std::string::npos)
        << raced.error();
}

TEST_F(GhostRace, PlotDrawsTheRunOverTheCourse) {
    SimReport report;
    auto samples = recording::LoadText(RecordRun(report));
    ASSERT_TRUE(samples) << samples.error();
    auto image = PlotRecording(samples.value(), kStraight, engine::CreateImageRenderer, 800);
    ASSERT_TRUE(image) << image.error();
    const engine::Image& png = image.value();
    EXPECT_EQ(png.width(), 800);
    // 4 units of margin round the path: the start marker sits 4 units in from the left and
    // top, the ground shows under it and sky above.
    const MPRecord& start = samples.value().front();
    float lowest = start.position.y, highest = start.position.y;
    for (const MPRecord& r : samples.value()) {
        lowest = std::min(lowest, r.position.y);
        highest = std::max(highest, r.position.y);
    }
    float left = start.position.x;
    for (const MPRecord& r : samples.value()) left = std::min(left, r.position.x);
    float right = left;
    for (const MPRecord& r : samples.value()) right = std::max(right, r.position.x);
    // The 800 pixels span the path plus 4 units on each side: a run 92 units wide gives 800 / 100
    // = 8 pixels per unit.
    const float perUnit = 800 / (right - left + 8);
    auto pixel = [&](engine::Vec2 world) {
        // Rows count downwards while world y goes up, so y is measured down from the top edge at
        // highest + 4; x is measured from the left edge at left - 4.
        return png.At(static_cast<int>((world.x - left + 4) * perUnit),
                      static_cast<int>((highest + 4 - world.y) * perUnit));
    };
    const engine::Rgba8 marker = pixel(start.position);
    EXPECT_GT(marker.g, 150);
    EXPECT_LT(marker.r, 60);
    const engine::Rgba8 ground = pixel(start.position + engine::Vec2{0, -0.6f});
    // 3 units up stays inside the 4-unit margin, so the pixel is still in the image even if the
    // start is the highest point of the run.
    const engine::Rgba8 sky = pixel(start.position + engine::Vec2{0, 3});
    EXPECT_LT(ground.b, 100) << "solid course under the start";
    EXPECT_GT(sky.b, 200) << "open air above it";

    // A course that does not exist and a recording with no samples must both come back as errors,
    // not as an empty picture.
    EXPECT_FALSE(PlotRecording(samples.value(), "levels/test/none.scene.json", engine::CreateImageRenderer));
    EXPECT_FALSE(PlotRecording({}, kStraight, engine::CreateImageRenderer));
}

TEST_F(GhostRace, RaceControllerPlacesItsLoopingGhosts) {
    Ship("recordings/loop.bytes", Run(8, 10));

    // The link is made before the race controller exists, so it is in place when the controller's
    // first frame runs.
    LinkGhostsToRace();
    engine::Engine eng;
    Game* game = engine::GameObject::CreateIn("Game").AddComponent<Game>();
    const engine::ObjectTemplateRef runner("templates/Stickman");
    // One loop that can be read, one whose file is missing and one whose path leaves the content
    // root. The last two must be skipped without costing the first its ghost.
    game->ghostLoops = {GhostLoops{runner, "recordings/loop.bytes", 2, 5},
                        GhostLoops{runner, "recordings/missing.bytes", 0, 1},
                        GhostLoops{runner, "../outside.bytes", 0, 1}};
    eng.StepFrames(3);

    const auto ghosts = engine::FindObjectsOfType<MPDummy>();
    ASSERT_EQ(ghosts.size(), 1u) << "ghosts whose recording cannot be read are left out";
    const MPDummy& ghost = *ghosts[0];
    EXPECT_TRUE(ghost.loopGhost);
    EXPECT_TRUE(ghost.recordLoaded);
    // The stretch starts at 2 s, so at race time 0 the ghost reads the recording 2 s in; at 10
    // units per second that is x = 20.
    EXPECT_FLOAT_EQ(ghost.timeShift, 2);
    EXPECT_NEAR(ghost.transform().position2D().x, 20, 1e-3f);
    EXPECT_EQ(ghost.hat_skin, "stickman_head");
    // The ghosts' scene is replaced while `eng` is still alive, so its objects are not left to
    // outlast the engine.
    eng.SetActiveScene(std::make_unique<engine::Scene>("Empty"));
}

TEST_F(GhostRace, BossThrowsOnItsScheduleUntilItsRunEnds) {
    Ship("recordings/boss.bytes", Run(4.5f, 2));
    // The bomb is the weapons' template; a plain body is all the boss needs of it.
    std::filesystem::remove(root_ / "templates");
    std::filesystem::create_directory(root_ / "templates");
    // Not the bomb: writing the stand-in through a link would overwrite the shipped template.
    for (const auto& entry : std::filesystem::directory_iterator(previousRoot_ / "templates"))
        if (entry.path().filename() != "Bombinha.json")
            std::filesystem::create_directory_symlink(entry.path(),
                                                      root_ / "templates" / entry.path().filename());
    {
        // The enclosing braces close the stream, so the template is fully written before the
        // engine reads it. Without gravity a bomb keeps the velocity it was thrown with, which is
        // checked long after the throw.
        std::ofstream out(root_ / "templates" / "Bombinha.json");
        out << R"({"object": {"name": "Bombinha", "components": [{"type": "Body", "gravityScale": 0}]}})";
    }

    engine::Engine eng;
    // The race clock is static and may hold the time of an earlier race.
    Game::gameTime() = 0;
    BossSO boss;
    boss.competitor = engine::ObjectTemplateRef("templates/Stickman");
    boss.recording = "recordings/boss.bytes";
    // Equal bounds take the randomness out of the schedule, so the throw times can be compared
    // exactly.
    boss.bombIntervalMin = boss.bombIntervalMax = 1;
    MPBoss* made = MPBoss::CreateBoss(boss);
    ASSERT_NE(made, nullptr);
    eng.StepFrames(2);
    ASSERT_TRUE(made->recordLoaded);
    EXPECT_EQ(made->bombThrowPositions, (std::vector<float>{1, 2, 3, 4}))
        << "throws before the run's end at 4.5 s";

    std::vector<float> thrownAt;
    // Runs on past the end at 4.5 s, so a throw made after the finish would show up as a fifth
    // entry.
    while (Game::gameTime() < 6) {
        Game::gameTime() += 1.0f / 60;
        // The count is read before the step, so a throw is dated with the clock value of the frame
        // that made it.
        const int before = made->bombThrowns;
        eng.StepFrames(1);
        if (made->bombThrowns != before) thrownAt.push_back(Game::gameTime());
    }
    ASSERT_EQ(thrownAt.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // A throw comes once the clock has passed its time, so strictly later, and within two
        // frames of it: the one due at 1 s falls between 1 and 1.033 s.
        EXPECT_GT(thrownAt[i], static_cast<float>(i + 1));
        EXPECT_LT(thrownAt[i], static_cast<float>(i + 1) + 1.0f / 30);
    }
    std::vector<engine::Body*> bombs;
    for (engine::Body* body : engine::FindObjectsOfType<engine::Body>())
        if (body->gameObject().name().starts_with("Bombinha")) bombs.push_back(body);
    ASSERT_EQ(bombs.size(), 4u);
    // No player to aim at: thrown back and up.
    EXPECT_NEAR(bombs[0]->velocity().x, -7.071f, 0.01f);
    EXPECT_NEAR(bombs[0]->velocity().y, 7.071f, 0.01f);
    EXPECT_TRUE(made->hasFinished);
    eng.SetActiveScene(std::make_unique<engine::Scene>("Empty"));
}

}  // namespace
}  // namespace korvex::test
