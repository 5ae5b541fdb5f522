/*
 * Plays three shipped courses from start to finish with a simple automatic driver and checks that
 * their devices work together. Each test loads a course, looks up its devices, and hands the
 * driver a callback that samples them after each frame. Passing states, such as a camera being
 * active, are collected during the run, while lasting results are read once the level has
 * finished. The driver turns back when the runner has the key, so the key courses end near their
 * start. Each test also expects the log to hold no problems.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"
#include "game/race/ShippedCourseFixture.h"
#include "race/Game.h"
#include "race/Stickman.h"
#include "race/devices/CourseDevices.h"
#include "race/devices/CourseSigns.h"
#include "race/devices/Doors.h"
#include "race/devices/Key.h"
#include "race/devices/KeyDispenser.h"
#include "race/devices/PenguinSpawner.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

/// The world-2 courses played as the headless simulation plays them: hold right, and left once
/// the key is taken; jump whenever stalled or on a wall.
class DeviceCourses : public ShippedCourseFixture {
protected:
    /// One frame of the default driver; `watch` runs after it.
    template <typename Watch>
    void Race(Watch watch, int maxFrames = 60 * 60) {
        // Starting at -1 lets the first jump come at race time 0, since 0 - (-1) is already over
        // the 0.25 s gap.
        float lastJump = -1;
        // Gives up after 3600 frames by default, so a stuck runner fails the test instead of
        // hanging it.
        for (int frame = 0; frame < maxFrames && !game->IsLevelFinished(); ++frame) {
            if (Game::isRunning()) {
                runner->MovementInput(runner->hasKey ? -1.0f : 1.0f);
                const bool press =
                    (runner->isWall || runner->movVelocity < 1.5f) && Game::gameTime() - lastJump >= 0.25f;
                // The gap is counted from the last press. A runner that stays stalled therefore
                // gets a new press about every quarter second, with releases between, not one held
                // button.
                if (press) lastJump = Game::gameTime();
                runner->JumpInput(press);
            }
            engine().StepFrames(1);
            watch();
        }
        // A fatal assertion leaves only this function, so the caller's checks still run after a
        // stuck race. The message gives the runner's x.
        ASSERT_TRUE(game->IsLevelFinished()) << "stuck at " << runner->transform().position().x;
    }
};

TEST_F(DeviceCourses, TheDeviceParadeMeetsEveryDeviceAndEndsAtItsDoor) {
    // Capture begins before the course loads, so problems logged while loading count as well.
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(LoadCourseForScript("levels/world2/level2.scene.json"));
    ASSERT_EQ(game->stars.size(), 3u);
    EXPECT_EQ(game->GetTotalDiamonds(), 10);
    auto* zone = engine::FindObjectOfType<ChangeCamera>();
    auto* igloo = engine::FindObjectOfType<Igloo>();
    auto* spawner = engine::FindObjectOfType<PenguinSpawner>();
    ASSERT_TRUE(zone && igloo && spawner);
    EXPECT_FLOAT_EQ(MapBorders::bounds().extents.x, 86) << "the outer border published its box";
    bool zoneCamera = false, inIgloo = false, penguins = false;
    Race([&] {
        // The |= keeps a state that was seen once. The zone, the igloo and the penguins may all be
        // back to normal by the end of the race.
        zoneCamera |= zone->Vcam->priority == ChangeCamera::kInsidePriority;
        inIgloo |= igloo->iglooAnim->IsInState("Occupied");
        penguins |= !spawner->penguinProgresses.empty();
    });
    EXPECT_TRUE(zoneCamera);
    EXPECT_EQ(zone->Vcam->priority, 0) << "handed back on the way out";
    EXPECT_TRUE(inIgloo);
    EXPECT_FALSE(igloo->iglooAnim->IsInState("Occupied"));
    EXPECT_TRUE(penguins);
    EXPECT_GT(playerSounds.count("green_boost"), 0u) << "the runner took the boost pad";
    EXPECT_TRUE(runner->finishing) << "the jump trigger started the finishing leap";
    EXPECT_EQ(game->GetDiamondsCollected(), 10);
    EXPECT_EQ(game->GetCollectedStars(), (std::array<bool, 3>{true, true, true}));
    EXPECT_TRUE(sounds.count("star_pick") && sounds.count("collected_item"));
    EXPECT_EQ(log.Problems(), std::vector<std::string>{});
}

TEST_F(DeviceCourses, TheKeyRunGoesOutToTheKeyAndBackThroughTheKeyDoor) {
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(LoadCourseForScript("levels/world2/level3.scene.json"));
    ASSERT_TRUE(Key::ST());
    auto* door = engine::FindObjectOfType<KeyDoor>();
    ASSERT_NE(door, nullptr);
    size_t padsOut = 0, padsBack = 0, pads = 0;
    Race([&] {
        // The sound count only gives a running total, so the difference from the last frame is
        // credited to the current leg. If it goes from 3 to 4 while the runner has the key, one
        // pad is added to the way back.
        const size_t now = playerSounds.count("green_boost");
        (runner->hasKey ? padsBack : padsOut) += now - pads;
        pads = now;
    });
    EXPECT_TRUE(Key::ST()->realKeyTaken);
    EXPECT_TRUE(runner->HasKey());
    EXPECT_TRUE(door->isOpen);
    // The runner has to go out for the key first, so a small x at the end shows that it came back.
    EXPECT_LT(runner->transform().position().x, 12) << "finished at the key door behind the start";
    EXPECT_GE(padsOut, 3u) << "out, both and fixed pads on the way out";
    EXPECT_GE(padsBack, 2u) << "the back pad and the turned both pad on the way back";
    EXPECT_EQ(game->GetCollectedStars(), (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(log.Problems(), std::vector<std::string>{});
}

TEST_F(DeviceCourses, TheRobotKeyRunBringsTheRobotKeyToItsDoor) {
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(LoadCourseForScript("levels/world2/level4.scene.json"));
    ASSERT_TRUE(KeyDispenser::Instance());
    auto* door = engine::FindObjectOfType<RobotDoor>();
    ASSERT_NE(door, nullptr);
    bool followed = false;
    Race([&] {
        // The reference is empty until the runner gets a robot key and again after the door has
        // taken it, so distance is measured only in between. One frame within 1.5 units is enough.
        if (RobotKey* key = runner->robotKey.Get())
            followed |= (key->transform().position2D() - runner->transform().position2D()).Length() < 1.5f;
    });
    EXPECT_TRUE(KeyDispenser::Instance()->KeyTaken());
    EXPECT_TRUE(followed) << "the robot key caught up with the runner";
    EXPECT_TRUE(door->animator->IsInState("open_key"));
    // The door took the key from the runner, unlike the key course above, where HasKey() still
    // holds at the finish.
    EXPECT_FALSE(runner->robotKey);
    EXPECT_LT(runner->transform().position().x, 12);
    EXPECT_EQ(log.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvex::test
