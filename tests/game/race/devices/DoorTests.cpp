/*
 * Checks when the three kinds of door open and who can finish the level through them. Doors are
 * placed on a flat course, the race is started, and runners are driven past them, with the level's
 * finished state as the main result. A door opens from the start without needsKey, through a key
 * or dispenser elsewhere in the scene, or by a direct call. Running past a closed door has no
 * effect, so one test can pass the same door twice.
 */
#include "race/devices/Doors.h"

#include <gtest/gtest.h>

#include "game/race/devices/DeviceRace.h"
#include "race/devices/Key.h"
#include "race/devices/KeyDispenser.h"

namespace korvex::test {
namespace {

TEST_F(DeviceRace, ADoorWithoutNeedsKeyFinishesThePlayersFirstEntry) {
    Stickman& player = Player();
    Door& door = Place<Door>("templates/devices/Door", {5, 0});
    // Cleared before Start(), whose first frame has to find the door already without a key
    // requirement.
    door.needsKey = false;
    Start();
    EXPECT_TRUE(door.isOpen);
    EXPECT_EQ(door.gameObject().Find("Sprite")->GetComponent<engine::SpriteResolver>()->label, "open");
    ASSERT_TRUE(RunTo(player, 6));
    EXPECT_TRUE(game->IsLevelFinished());
}

TEST_F(DeviceRace, ADoorThatNeedsTheKeyIgnoresThePlayerUntilItIsTaken) {
    Stickman& player = Player();
    Door& door = Place<Door>("templates/devices/Door", {4, 0});
    Place<Key>("templates/devices/Key", {10, 1});
    Start();
    // Passing x 6 takes the player through the closed door at 4. RunTo would also return true on a
    // finish, so the finished state is checked separately below.
    ASSERT_TRUE(RunTo(player, 6));
    EXPECT_FALSE(door.isOpen);
    EXPECT_FALSE(game->IsLevelFinished());
    ASSERT_TRUE(RunTo(player, 11));
    EXPECT_TRUE(door.isOpen) << "opened by the key";
    ASSERT_TRUE(RunTo(player, 3));
    EXPECT_TRUE(game->IsLevelFinished()) << "the way back goes out through the door";
}

TEST_F(DeviceRace, OnlyThePlayersRunnerLeavesThroughAKeyDoor) {
    Stickman& player = Player();
    Stickman& bot = Bot();
    KeyDoor& door = Place<KeyDoor>("templates/devices/KeyDoor", {5, 0});
    // Start() is split into its two steps here, so the door can be seen closed after its first
    // frame and then opened by hand before the race runs.
    Frames(1);
    EXPECT_FALSE(door.isOpen) << "no key in this scene to open it";
    door.Open();
    game->StartRun();
    ASSERT_TRUE(RunTo(bot, 7));
    EXPECT_FALSE(game->IsLevelFinished()) << "a bot is no creature of the doors";
    ASSERT_TRUE(RunTo(player, 7));
    EXPECT_TRUE(game->IsLevelFinished());
}

TEST_F(DeviceRace, AnOpenRobotDoorFinishesWithoutTheRobotKey) {
    Stickman& player = Player();
    Stickman& bot = Bot();
    RobotDoor& door = Place<RobotDoor>("templates/devices/RobotDoor", {5, 0});
    door.needsKey = false;
    Start();
    EXPECT_TRUE(door.isOpen) << "open from the start without needsKey";
    // The bot goes first: once the player has finished the level, nothing could be learned from
    // the bot.
    ASSERT_TRUE(RunTo(bot, 8));
    EXPECT_FALSE(game->IsLevelFinished()) << "a bot is no creature of the doors";
    ASSERT_FALSE(player.robotKey);
    ASSERT_TRUE(RunTo(player, 8));
    EXPECT_TRUE(game->IsLevelFinished());
    EXPECT_TRUE(door.animator->IsInState("open_key"));
}

TEST_F(DeviceRace, AClosedRobotDoorLetsNobodyOut) {
    Stickman& player = Player();
    RobotDoor& door = Place<RobotDoor>("templates/devices/RobotDoor", {5, 0});
    Start();
    EXPECT_FALSE(door.isOpen) << "no dispenser in this scene to open it";
    ASSERT_TRUE(RunTo(player, 8));
    EXPECT_FALSE(game->IsLevelFinished());
}

TEST_F(DeviceRace, TheRobotDoorTakesTheRobotKeyAndFinishes) {
    Stickman& player = Player();
    // The door is behind the start and the dispenser ahead, so the player must go out for the
    // robot key and come back.
    RobotDoor& door = Place<RobotDoor>("templates/devices/RobotDoor", {-4, 0});
    Place<KeyDispenser>("templates/devices/KeyDispenser", {6, 0});
    Start();
    ASSERT_TRUE(RunTo(player, 7));
    ASSERT_TRUE(player.robotKey);
    // Keeps a second reference, because the door empties the player's own and the key must still
    // be followed to its end.
    engine::Ref<RobotKey> key = player.robotKey;
    // The way back from 7 to -5 is the longest run here, so it gets 600 frames instead of 400.
    ASSERT_TRUE(RunTo(player, -5, 600));
    EXPECT_TRUE(game->IsLevelFinished());
    EXPECT_TRUE(door.animator->IsInState("open_key"));
    EXPECT_FALSE(player.robotKey);
    // The key is checked one frame after the finish, when its removal must be complete.
    Frames(1);
    EXPECT_FALSE(key) << "the robot key is gone into the door";
}

}  // namespace
}  // namespace korvex::test
