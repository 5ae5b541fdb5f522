/*
 * Covers the course key and the robot key: their look, who may take them, what a pickup sets off,
 * and how the robot key moves. A key keeps two separate states, a pickup count that drives its
 * sprites and a realKeyTaken flag that only the player's pickup sets, and the tests push one
 * without the other. Look and flight are tested on DeviceFixture without a race; pickups by
 * runners use DeviceRace and its physics.
 */
#include "race/devices/Key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Time.h"
#include "engine/sprites/SpriteResolver.h"
#include "game/race/devices/DeviceFixture.h"
#include "game/race/devices/DeviceRace.h"
#include "race/devices/Doors.h"
#include "race/devices/KeyDispenser.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

std::string Label(Key& key, const char* child) {
    return key.gameObject().Find(child)->GetComponent<engine::SpriteResolver>()->label;
}

TEST_F(DeviceFixture, KeyLookFillsFourStagesPerSpriteOverEightPickups) {
    auto made = engine::Instantiate(engine::ObjectTemplateRef("templates/devices/Key"), engine::Vec2{}, 0);
    ASSERT_TRUE(made) << made.error();
    Key& key = *made.value()->GetComponent<Key>();
    ASSERT_TRUE(key.mySR && key.mySR2 && key.myPS);
    // Labels expected after each pickup: the first sprite advances over pickups 1 to 4, then the
    // second over 5 to 8. The last row repeats the one before it, because the look is full.
    const std::vector<std::pair<const char*, const char*>> looks = {
        {"key_1", "key_0"}, {"key_2", "key_0"}, {"key_3", "key_0"}, {"key_4", "key_0"}, {"key_4", "key_1"},
        {"key_4", "key_2"}, {"key_4", "key_3"}, {"key_4", "key_4"}, {"key_4", "key_4"}};
    for (size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE("pickup " + std::to_string(i + 1));
        // No frame runs inside the loop, so no particle can expire and the difference is exactly
        // what this pickup emitted.
        const int particles = key.myPS->particleCount();
        key.TakeKey(false);
        EXPECT_EQ(key.keysTaken, std::min<int>(static_cast<int>(i) + 1, Key::kMaxPickups));
        EXPECT_EQ(Label(key, "Sprite"), looks[i].first);
        EXPECT_EQ(Label(key, "Sprite 2"), looks[i].second);
        EXPECT_EQ(key.myPS->particleCount() - particles, i < 8 ? 20 : 0)
            << "the ninth pickup changes nothing";
    }
    EXPECT_FALSE(key.realKeyTaken) << "ghost pickups are for the look only";
}

TEST_F(DeviceFixture, AKeyWithTooFewStagesIsAContentError) {
    LogCapture log;
    // The object is built outside the scene so its list of four stages, one too few, is in place
    // before it joins.
    auto detached = engine::GameObject::Create("Short Key");
    detached->AddComponent<Key>()->sprKeys = {"key_0", "key_1", "key_2", "key_3"};
    scene().AddRoot(std::move(detached));
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("at least 5"), std::string::npos);
    EXPECT_NE(errors[0].find("Short Key"), std::string::npos);
}

TEST_F(DeviceRace, GhostPickupsOpenNothingAndThePlayersPickupOpensTheDoors) {
    Stickman& player = Player();
    Key& key = Place<Key>("templates/devices/Key", {6, 1});
    KeyDoor& door = Place<KeyDoor>("templates/devices/KeyDoor", {-4, 0});
    Start();
    // Ghost pickups fill the look to its cap first, so the player's later pickup has to work
    // without any stage left to show.
    for (int i = 0; i < Key::kMaxPickups; ++i) key.TakeKey(false);
    EXPECT_FALSE(door.isOpen);
    EXPECT_FALSE(player.hasKey);
    EXPECT_EQ(keysShown, 0);

    ASSERT_TRUE(RunTo(player, 7));
    EXPECT_TRUE(key.realKeyTaken) << "the look is full, but the player's pickup still counts";
    EXPECT_TRUE(player.hasKey);
    EXPECT_TRUE(player.HasKey()) << "the recorder hears of it";
    EXPECT_EQ(keysShown, 1);
    EXPECT_TRUE(door.isOpen);
    EXPECT_EQ(key.keysTaken, Key::kMaxPickups);

    // Through the key again: taken once, for good.
    ASSERT_TRUE(RunTo(player, 3));
    ASSERT_TRUE(RunTo(player, 8));
    EXPECT_EQ(keysShown, 1);
}

TEST_F(DeviceRace, ABotThroughTheKeyTakesNothing) {
    Player();
    Stickman& bot = Bot();
    Key& key = Place<Key>("templates/devices/Key", {6, 1});
    Start();
    // The bot's path to 8 leads through the key at 6, so the untouched count shows a refusal and
    // not a miss.
    ASSERT_TRUE(RunTo(bot, 8));
    EXPECT_FALSE(key.realKeyTaken);
    EXPECT_EQ(key.keysTaken, 0);
    EXPECT_FALSE(bot.hasKey);
}

TEST_F(DeviceRace, TheDispenserShootsARobotKeyThatFollowsThePlayer) {
    Stickman& player = Player();
    auto& dispenser = Place<KeyDispenser>("templates/devices/KeyDispenser", {6, 0});
    RobotDoor& door = Place<RobotDoor>("templates/devices/RobotDoor", {-4, 0});
    Start();
    EXPECT_FALSE(door.isOpen);
    // The run stops just past the dispenser, so the door at -4 is seen opening from a distance
    // while the player still holds the key.
    ASSERT_TRUE(RunTo(player, 7));
    EXPECT_TRUE(dispenser.KeyTaken());
    ASSERT_TRUE(player.robotKey);
    EXPECT_TRUE(player.hasKey);
    EXPECT_TRUE(player.HasKey());
    EXPECT_TRUE(door.isOpen);
    EXPECT_TRUE(dispenser.animator->IsInState("RollIn"));
    // toFollow is a transform, so the owning objects are compared by address.
    EXPECT_EQ(&player.robotKey->toFollow->gameObject(), &player.gameObject());
}

// A dispenser turned over points its mouth down: the key leaves upwards, then the spring takes
// hold and pulls it round its runner. The spring lags the circling point (radius 1, once every
// 2.4 s), so the key itself settles on a tighter circle; it never trails the point by more than 2.
TEST_F(DeviceFixture, ARobotKeyFliesOutThenCirclesItsRunner) {
    // The runner is a bare object that stays put, so every offset below is measured from a fixed
    // centre.
    const engine::Vec2 runnerAt{3, 1};
    engine::GameObject& runner = Spawn("Runner");
    runner.transform().SetPosition(runnerAt);
    auto made = engine::Instantiate(engine::ObjectTemplateRef("templates/devices/KeyDispenser"),
                                    engine::Vec2{3, 4}, 180);
    ASSERT_TRUE(made) << made.error();
    KeyDispenser& dispenser = *made.value()->GetComponent<KeyDispenser>();
    engine::Ref<RobotKey> key = dispenser.ShootKey(runner.transform());
    ASSERT_TRUE(key);
    EXPECT_NEAR(key->velocity.y, 20, 1e-4f);
    EXPECT_NEAR(key->velocity.x, 0, 1e-4f);
    const engine::Vec2 mouth = key->transform().position2D();
    // The dispenser stands at y 4 and is turned by 180 degrees, which puts its mouth 1.6 below it.
    EXPECT_NEAR(mouth.y, 2.4f, 1e-4f) << "made at the dispenser's mouth";
    engine().StepFrames(3);
    EXPECT_GT(key->transform().position2D().y, mouth.y + 0.5f) << "out of the mouth, upwards";

    float farthest = 0, low = 10, high = 0, turned = 0;
    engine::Vec2 last = key->transform().position2D() - runnerAt;
    for (int frame = 3; frame < 600; ++frame) {
        engine().StepFrames(1);
        // The circling point is recomputed here from the same clock, after the frame has been
        // stepped, so the lag is measured against where the key should be heading now.
        const float a = 150.0f * engine::math::kDegToRad * engine::Time::RealTime();
        const engine::Vec2 target = runnerAt + engine::Vec2{std::cos(a), std::sin(a)};
        const engine::Vec2 at = key->transform().position2D();
        farthest = std::max(farthest, (at - target).Length());
        // The first 300 frames are left out of the circle figures, since the flight out and the
        // catching up would distort the radius and the angle.
        if (frame >= 300) {
            const engine::Vec2 offset = at - runnerAt;
            low = std::min(low, offset.Length());
            high = std::max(high, offset.Length());
            // The atan2 of cross and dot product gives the signed angle between two successive
            // offsets, positive for counter-clockwise. A frame turns about 2.5 degrees, far from
            // the jump at 180, so the sum can grow past a full turn.
            turned +=
                std::atan2(last.x * offset.y - last.y * offset.x, last.x * offset.x + last.y * offset.y);
            last = offset;
        } else {
            // Keeping the last offset current during the settling frames makes the first measured
            // step, at frame 300, start from frame 299.
            last = at - runnerAt;
        }
    }
    EXPECT_LE(farthest, RobotKey::kMaxLag + 1e-3f) << "never more than 2 units behind";
    EXPECT_FLOAT_EQ(key->followFactor, 1);
    EXPECT_GT(low, 0.25f) << "circling, not sitting on the runner";
    EXPECT_LT(high, 0.6f);
    // Five seconds at 150 degrees a second: a little over two turns, counter-clockwise.
    EXPECT_NEAR(turned * engine::math::kRadToDeg, 750, 20);
}

}  // namespace
}  // namespace korvex::test
