/*
 * Plays each course in the table to its finish and checks what the runner met on the way. The test
 * loads a course, checks its fixed parts, takes over the controls, then repeats one cycle: choose
 * the input, step a frame, sample the runner. Samples are gathered over the whole run, because a
 * device is met only in passing, and are compared with the row once the level has finished. The
 * run-out to the stop point is checked last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/race/ShippedCourseFixture.h"
#include "race/FinishLine.h"
#include "race/Game.h"
#include "race/MapProgress.h"
#include "race/Stickman.h"
#include "race/TilesController.h"

namespace korvex::test {
namespace {

/// What a shipped course must make the runner do on the way round.
struct CourseCase {
    const char* scene;
    // Compared with the game's own value as it stands, while the lap checks treat 0 as 1: level2
    // has 0 here and must end with a lapCount of 1.
    int totalLaps;
    int checkpoints;
    bool magnet;
    bool wall;
    bool zipLine;
    bool airStream;
    bool boostPad;
};

// GoogleTest finds this by argument type and prints the scene path for a case instead of the
// struct's raw bytes.
void PrintTo(const CourseCase& c, std::ostream* os) {
    *os << c.scene;
}

/// Plays a shipped course with the runner driven as the headless simulation drives it: hold
/// right, and jump whenever stalled or on a wall (at most every 0.25 s).
class MovementCourses : public ShippedCourseFixture, public ::testing::WithParamInterface<CourseCase> {};

TEST_P(MovementCourses, DefaultDriverFinishesAndMeetsEveryDevice) {
    const CourseCase& c = GetParam();
    // A fatal check inside LoadCourse returns only from LoadCourse, so this wrapper is what stops
    // the test before `game` and `runner` are used.
    ASSERT_NO_FATAL_FAILURE(LoadCourse(c.scene));
    EXPECT_EQ(game->totalLaps, c.totalLaps);
    EXPECT_EQ(game->checkpointCount, c.checkpoints);
    ASSERT_TRUE(game->stopPoint);
    EXPECT_TRUE(runner->isMainPlayer);
    std::set<float> slots;
    for (engine::Vec2 slot : game->startPositions) slots.insert(slot.x);
    EXPECT_EQ(slots.size(), 8u) << "eight distinct start slots";
    EXPECT_EQ(runner->transform().position2D(), game->GetPlayerStartPosition(runner->position));
    ASSERT_TRUE(FinishLine::Instance());
    EXPECT_TRUE(FinishLine::Instance()->box);
    ASSERT_TRUE(FinishLine::Instance()->doorCollider);
    EXPECT_NE(&FinishLine::Instance()->doorCollider->gameObject(), &FinishLine::Instance()->gameObject());
    EXPECT_TRUE(TilesController::ST() && TilesController::ST()->tilemapFx);
    DisablePlayerControl();
    WaitForCourseMap();
    ASSERT_TRUE(MapProgress::ST());
    ASSERT_TRUE(MapProgress::ST()->mapReady);

    bool magnet = false, wall = false, zip = false, air = false;
    std::vector<int> checkpoints;
    // With lastJump at -1 the first press needs no wait, even at game time 0.
    float lastJump = -1, lastProgress = 0, biggestDrop = 0, peak = 0;
    int frames = 0;
    for (; frames < 60 * 120 && !game->IsLevelFinished(); ++frames) {
        if (Game::isRunning()) {
            runner->MovementInput(1);
            bool stalled = runner->isWall || runner->movVelocity < 1.5f;
            bool press = stalled && Game::gameTime() - lastJump >= 0.25f;
            if (press) lastJump = Game::gameTime();
            // Sent on each running frame, so a press lasts one frame and the next call releases
            // it.
            runner->JumpInput(press);
        }
        engine().StepFrames(1);
        magnet |= runner->isMagnetFloor;
        wall |= runner->isWall;
        zip |= runner->isTyro;
        air |= runner->inAirTrail;
        // A checkpoint is stored only when it differs from the last one stored. Laps stay apart
        // because the two-lap course has three checkpoints: 0, 1, 2, 0, 1, 2.
        if (game->currentCheckpoint >= 0 &&
            (checkpoints.empty() || checkpoints.back() != game->currentCheckpoint))
            checkpoints.push_back(game->currentCheckpoint);
        // At the finish line the lap count and the map's wrap from 1 to 0 meet within a frame or
        // two of each other, which the ranking lives with.
        bool nearFinish = std::fabs(runner->transform().position().x -
                                    FinishLine::Instance()->transform().position().x) < 1.5f;
        if (Game::isRunning() && !runner->hasFinished) {
            // lastProgress moves on even near the line, so a wrap from 0.99 to 0.01 is neither
            // counted there nor seen later as a drop.
            if (!nearFinish) biggestDrop = std::max(biggestDrop, lastProgress - runner->progress);
            lastProgress = runner->progress;
            peak = std::max(peak, runner->progress);
        }
    }
    ASSERT_TRUE(game->IsLevelFinished())
        << "stuck at " << runner->transform().position().x << ", " << runner->transform().position().y
        << " after " << frames << " frames";
    EXPECT_EQ(runner->lapCount, std::max(c.totalLaps, 1));
    EXPECT_GT(peak, 0.95f) << "progress reaches the finish";
    EXPECT_LT(biggestDrop, 0.1f) << "progress never falls back far along the way";
    std::vector<int> expected;
    for (int lap = 0; lap < std::max(c.totalLaps, 1) && c.checkpoints > 0; ++lap)
        for (int i = 0; i < c.checkpoints; ++i) expected.push_back(i);
    EXPECT_EQ(checkpoints, expected) << "every checkpoint, in order, every lap";
    EXPECT_EQ(magnet, c.magnet);
    EXPECT_EQ(wall, c.wall);
    EXPECT_EQ(zip, c.zipLine);
    EXPECT_EQ(air, c.airStream);
    EXPECT_EQ(playerSounds.count("green_boost") > 0, c.boostPad) << "the runner took a boost pad";
    EXPECT_EQ(playerSounds.count("walljump") > 0, c.wall);
    EXPECT_EQ(playerSounds.count("tyro_swiping") > 0, c.zipLine);

    // The finish sequence sends the runner on to the course's stop point, past the line.
    const engine::Transform* stop = game->stopPoint.Get();
    EXPECT_GT(stop->position().x, FinishLine::Instance()->transform().position().x);
    // Harmless if the course has already started the run-out, since a repeated call does nothing.
    runner->FinishJump();
    // Reaching the end point and landing are separate conditions, so both are waited for, for 300
    // frames at most.
    for (int i = 0; i < 60 * 5 && !(runner->reachedEndPoint && runner->isGrounded); ++i)
        engine().StepFrames(1);
    EXPECT_TRUE(runner->reachedEndPoint);
    EXPECT_TRUE(runner->isGrounded);
    EXPECT_FLOAT_EQ(runner->transform().position().x, stop->position().x);
}

INSTANTIATE_TEST_SUITE_P(
    , MovementCourses,
    ::testing::Values(CourseCase{"levels/world1/level1.scene.json", 1, 0, false, false, false, false, true},
                      CourseCase{"levels/world1/level2.scene.json", 0, 0, true, true, true, true, false},
                      CourseCase{"levels/world1/level3.scene.json", 1, 0, false, false, true, false, true},
                      CourseCase{"levels/world1/level4.scene.json", 2, 3, true, true, true, false, true},
                      CourseCase{"levels/world1/level6.scene.json", 1, 0, true, false, false, true, true},
                      CourseCase{"levels/world1/level5.scene.json", 1, 0, true, false, false, false, true}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the folder and everything
        // from the first dot go: "levels/world1/level1.scene.json" becomes "level1". Two courses
        // with the same file name would clash.
        std::string name = info.param.scene;
        name = name.substr(name.rfind('/') + 1);
        return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace korvex::test
