/*
 * Puts course devices into live physics scenes and checks what they do to runners, cameras,
 * animators and event lists. The runner tests build the runners and devices first, then start the
 * race, and then either drive a runner past a chosen x or let it ride without input. The rolling
 * ball and the explosion effect need no runner: the ball is stepped with very long frames, and the
 * effect is queued and updated by hand. Explosions leave their result in a particle cache, which
 * the last test reads point by point.
 */
#include "race/devices/CourseDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "game/race/devices/DeviceRace.h"
#include "race/SharedParticles.h"
#include "race/devices/CollisionEventForwarder.h"
#include "race/devices/Mover.h"
#include "race/effects/EffectPresets.h"

namespace korvex::test {
namespace {

TEST_F(DeviceRace, AJumpTriggerStartsTheRunOutOfAnyRunner) {
    Player();
    Stickman& bot = Bot();
    Place<JumpTrigger>("templates/devices/JumpTrigger", {5, 0});
    Start();
    // The trigger sits at x 5, so passing 6 means the bot has met it. RunTo also returns true once
    // the level is finished, which is why the bot's own state is checked next.
    ASSERT_TRUE(RunTo(bot, 6));
    EXPECT_TRUE(bot.HasFinished()) << "bots leap too";
}

TEST_F(DeviceRace, ANoJumpAreaTellsTheBotsPartWhoIsInside) {
    std::vector<std::pair<PlayerEntity*, bool>> calls;
    // The handler writes into the local list, which is declared before the handle and so is
    // destroyed after it.
    const auto setPreventJumpingServed = RaceChannels::Get().setPreventJumping.Subscribe(
        [&](PlayerEntity& runner, bool prevent) { calls.emplace_back(&runner, prevent); });
    Player();
    Stickman& bot = Bot();
    Place<NoJumpArea>("templates/devices/NoJumpArea", {8, 0});
    Start();
    ASSERT_TRUE(RunTo(bot, 7));
    // Exactly one call although the bot spends many frames inside: the area reports the crossing,
    // not the stay. The second call comes only once the bot has left, before x 13.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(static_cast<PlayerEntity*>(&bot), true));
    ASSERT_TRUE(RunTo(bot, 13));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_pair(static_cast<PlayerEntity*>(&bot), false));
}

TEST_F(DeviceRace, TheCameraZoneAndTheIglooAnswerOnlyThePlayer) {
    Stickman& player = Player();
    Stickman& bot = Bot();
    ChangeCamera& zone = Place<ChangeCamera>("templates/devices/CameraZone", {12, 0});
    Igloo& igloo = Place<Igloo>("templates/devices/Igloo", {12, 0});
    Start();
    ASSERT_TRUE(RunTo(bot, 12));
    // The bot is now inside both devices, which share x 12, so a priority of 0 and an empty igloo
    // show that it was ignored. The player is then sent to the same spot for the opposite result.
    EXPECT_EQ(zone.Vcam->priority, 0);
    EXPECT_TRUE(igloo.iglooAnim->IsInState("Empty"));
    ASSERT_TRUE(RunTo(player, 12));
    Frames(3);
    EXPECT_EQ(zone.Vcam->priority, ChangeCamera::kInsidePriority);
    EXPECT_TRUE(igloo.iglooAnim->IsInState("Occupied"));
    ASSERT_TRUE(RunTo(player, 19));
    // The way out gets a few more frames than the way in before the camera and the igloo's
    // animator are read.
    Frames(8);
    EXPECT_EQ(zone.Vcam->priority, 0);
    EXPECT_TRUE(igloo.iglooAnim->IsInState("Empty"));
}

TEST_F(DeviceRace, TheContactRelayHandsOnItsTriggerEvents) {
    Stickman& player = Player();
    engine::GameObject& area = Spawn("Area");
    area.SetLayer(engine::Layers::kTrigger);
    area.transform().SetPosition(engine::Vec2{6, 1});
    area.AddComponent<engine::BoxCollider>()->SetTrigger(true);
    auto* relay = area.AddComponent<VelmorLib::Utils::CollisionEventForwarder>();
    std::vector<std::string> heard;
    relay->TriggerEnterEvent2D.push_back(
        [&](engine::Collider& other) { heard.push_back("in " + other.gameObject().name()); });
    relay->TriggerExitEvent2D.push_back(
        [&](engine::Collider& other) { heard.push_back("out " + other.gameObject().name()); });
    Start();
    ASSERT_TRUE(RunTo(player, 9));
    // Comparing the whole list checks order and number together: one enter, then one exit, with no
    // repeats while the runner crosses the area.
    EXPECT_EQ(heard, (std::vector<std::string>{"in Stickman", "out Stickman"}));
}

// The platform is put where the race clock says each frame; a runner standing on it, without
// input, goes where the platform goes.
TEST_F(DeviceRace, ARunnerStandingOnAMovingPlatformRidesWithIt) {
    auto& mover = Place<korvex::Mover>("templates/devices/MovingPlatform", {0, 3});
    mover._moveLength = {4, 0};
    mover._period = 2;
    Stickman& rider = Runner({0, 3.3f}, true);
    // Player() would put the runner on the ground at height 0.1, so this one is made on the deck
    // and registered as the main player by hand.
    game->mainPlayer = rider.RefTo<Stickman>();
    Start();
    rider.transform().SetPosition(engine::Vec2{0, 3.3f});  // the race put it on its start slot
    Frames(20);                                            // landed on the deck
    ASSERT_NEAR(Feet(rider).y, 3.3f, 0.1f);
    // Both starting points are read in the same frame, after the landing, so only movement from
    // here on is compared.
    const float platformFrom = mover.transform().position2D().x;
    const float riderFrom = Feet(rider).x;
    Frames(50);
    const float carried = mover.transform().position2D().x - platformFrom;
    // Guards the next check: a platform that stood still would also match a rider that stood
    // still.
    ASSERT_GT(carried, 1.0f);
    EXPECT_NEAR(Feet(rider).x - riderFrom, carried, 0.15f);
    EXPECT_NEAR(Feet(rider).y, 3.3f, 0.1f) << "still on the deck";
}

// A frame at the 1/3 s cap eases the spin at most all the way to its target, never past it.
TEST_F(DeviceRace, ARollingBallsSpinNeverOvershootsOnLongFrames) {
    auto& ball = Place<BolaPreguica>("templates/devices/RollingBall", {0, 3});
    Frames(1);
    for (int i = 0; i < 12; ++i) {
        // Steps a single frame of a third of a second, far longer than the frames the other tests
        // run.
        engine().Step(1.0f / 3);
        // The spin may go either way, so its size is compared with the limit; the small margin
        // allows for float rounding.
        EXPECT_LE(std::fabs(ball.rotationSpeed), ball.rotationVelocity + 1e-3f) << "frame " << i;
    }
}

// The explosion effect is idle in the game; queued by hand, it shows its ray layout.
TEST_F(DeviceRace, AnExplosionsParticlesStopAtScenarioWalls) {
    // The ray count grows with the radius. The radius 4 used below gives 24 rays, between the 16
    // of radius 2.5 and the 32 of radius 9.
    EXPECT_EQ(EffectPresets::RayCount(1), 8);
    EXPECT_EQ(EffectPresets::RayCount(2.5f), 16);
    EXPECT_EQ(EffectPresets::RayCount(9), 32);
    // The cache is shared by the whole process: mark it, so "untouched" does not depend on the
    // tests that ran before.
    EffectPresets::explosionQueue().clear();
    EffectPresets::emitParamCache() = {{7, 7}};
    EffectPresets::UpdateMe();
    EXPECT_EQ(EffectPresets::emitParamCache(), std::vector<engine::Vec2>{engine::Vec2(7, 7)})
        << "an empty queue does nothing";

    Box("Wall", {2, 10}, {0.2f, 20}, "Scenario");
    Box("Untagged Wall", {-2, 10}, {0.2f, 20});
    const uint32_t mask = engine::LayerMask::Of({"Scenario"});
    EffectPresets::Explosion({{0, 10}, 4, 0, 0, mask, false});
    EffectPresets::Explosion({{0, 10}, 4, 0, 0, mask, true});
    Frames(1);
    EffectPresets::UpdateMe();
    // Two explosions were queued and one is left after the frame and this single update, so the
    // frame itself takes nothing from the queue.
    EXPECT_EQ(EffectPresets::explosionQueue().size(), 1u) << "one explosion a step";
    // Radius 4: 24 rays, 8 particles along each (spacing 4 / 8 - 0.001), each jittered by 0.2.
    float farLeft = 0, farRight = 0;
    for (engine::Vec2 p : EffectPresets::emitParamCache()) {
        // A jitter of 0.2 on both axes at once is about 0.28 long, so 0.3 beyond the radius covers
        // it.
        EXPECT_LE((p - engine::Vec2{0, 10}).Length(), 4 + 0.3f);
        farLeft = std::min(farLeft, p.x);
        farRight = std::max(farRight, p.x);
    }
    EXPECT_LE(farRight, 1.9f + 0.2f) << "the tagged wall stops every ray that meets it";
    EXPECT_LT(farLeft, -3.5f) << "an untagged wall blocks nothing";
    EXPECT_LT(EffectPresets::emitParamCache().size(), 24u * 8) << "the blocked rays fall short";
    // Rays are 15 degrees apart. The wall's near face is at x 1.9, and 4 * cos(60) is 2, so the
    // nine rays from -60 to 60 degrees meet it. The other 15 stay clear, which leaves room above
    // the 12 * 8 = 96 asked for here.
    EXPECT_GT(EffectPresets::emitParamCache().size(), 12u * 8);

    // The second update replaces the cached points instead of adding to them; otherwise the lower
    // half of the first explosion would fail the height check below.
    EffectPresets::UpdateMe();
    EXPECT_TRUE(EffectPresets::explosionQueue().empty());
    // Half: the first 13 of 24 rays, 0 to 180 degrees.
    for (engine::Vec2 p : EffectPresets::emitParamCache()) EXPECT_GE(p.y, 10 - 0.2f);
}

}  // namespace
}  // namespace korvex::test
