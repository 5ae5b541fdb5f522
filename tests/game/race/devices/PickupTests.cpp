/*
 * Sends a runner through diamonds and stars and checks the race's totals, the cues raised and what
 * is left on the course. Pickups are placed first, then the race starts, then the runner is
 * brought to an x beyond them. The player collects and a bot does not, and a runner with two
 * colliders must still count once. The last test needs no runner: it spaces diamonds along a line
 * and then shortens that line.
 */
#include "race/devices/Pickups.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/EdgeCollider.h"
#include "engine/physics/Layers.h"
#include "game/race/devices/DeviceRace.h"
#include "race/devices/DiamondGenerator.h"

namespace korvex::test {
namespace {

/// A second collider on the runner's body, overlapping the capsule: both meet a pickup in the
/// same physics step.
void AddSecondCollider(Stickman& runner) {
    // A child of the runner, centred 0.8 up, the height at which the pickups are placed.
    engine::GameObject& extra = engine::GameObject::CreateIn("Extra Collider", &runner.gameObject());
    extra.SetLayer(engine::Layers::kRunner);
    extra.transform().SetLocalPosition(engine::Vec2{0, 0.8f});
    extra.AddComponent<engine::BoxCollider>()->SetSize({0.4f, 1.2f});
}

TEST_F(DeviceRace, ADiamondCountsOnceForThePlayer) {
    Stickman& player = Player();
    AddSecondCollider(player);
    // Held as a Ref, since the object is expected to be gone by the end and the Ref then tests
    // false.
    engine::Ref<Diamond> diamond = Place<Diamond>("templates/devices/Diamond", {5, 0.8f}).RefTo<Diamond>();
    // Out of reach at x 30, so the total and the collected count differ.
    Place<Diamond>("templates/devices/Diamond", {30, 0.8f});
    Start();
    EXPECT_EQ(game->GetTotalDiamonds(), 2);
    ASSERT_TRUE(RunTo(player, 7));
    EXPECT_EQ(game->GetDiamondsCollected(), 1);
    EXPECT_EQ(diamondsShown, 1);
    EXPECT_EQ(diamondsTotal, 2);
    EXPECT_EQ(Count("collected_item"), 1);
    EXPECT_FALSE(diamond) << "taken off the course";
}

TEST_F(DeviceRace, BotsCollectNothing) {
    Player();
    Stickman& bot = Bot();
    engine::Ref<Diamond> diamond = Place<Diamond>("templates/devices/Diamond", {5, 0.8f}).RefTo<Diamond>();
    CollectableStar& star = Place<CollectableStar>("templates/devices/Star", {7, 0.8f});
    // The place in this list is the star's index in the race's result.
    game->stars = {star.gameObject().RefTo()};
    Start();
    ASSERT_TRUE(RunTo(bot, 9));
    EXPECT_TRUE(diamond);
    EXPECT_EQ(game->GetDiamondsCollected(), 0);
    EXPECT_FALSE(star.collected);
    EXPECT_FALSE(game->GetCollectedStars()[0]);
    EXPECT_EQ(Count("collected_item") + Count("star_pick"), 0);
}

TEST_F(DeviceRace, AStarIsCollectedOnceAndShowsItsCollectedLook) {
    Stickman& player = Player();
    AddSecondCollider(player);
    // The first star in the list is the farther one, so the flag at index 1 shows that the result
    // follows the list, not the order of meeting.
    CollectableStar& first = Place<CollectableStar>("templates/devices/Star", {20, 0.8f});
    CollectableStar& second = Place<CollectableStar>("templates/devices/Star", {5, 0.8f});
    game->stars = {first.gameObject().RefTo(), second.gameObject().RefTo()};
    Start();
    ASSERT_TRUE(RunTo(player, 7));
    EXPECT_TRUE(second.collected);
    EXPECT_FALSE(first.collected);
    EXPECT_EQ(game->GetCollectedStars(), (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(Count("star_pick"), 1);
    EXPECT_FALSE(second.starUncollectedObject->activeSelf());
    EXPECT_TRUE(second.starCollectedObject->activeSelf());
    ASSERT_TRUE(second.particles);
    EXPECT_EQ(second.particles->gameObject().parent(), nullptr) << "the burst is left behind";
    EXPECT_TRUE(second.particles->IsPlaying());

    ASSERT_TRUE(RunTo(player, 3));
    // 3 and 8 lie on either side of the star at x 5; whatever contact follows, the cue count must
    // stay at 1.
    ASSERT_TRUE(RunTo(player, 8));
    EXPECT_EQ(Count("star_pick"), 1) << "a collected star stays collected";
}

TEST_F(DeviceRace, TheDiamondGeneratorStringsDiamondsAlongItsLine) {
    engine::GameObject& line = Spawn("Line");
    line.AddComponent<engine::EdgeCollider>()->points = {{0, 0}, {3, 4}};
    engine::GameObject& object = Spawn("Generator");
    object.transform().SetPosition(engine::Vec2{10, 1});
    auto* generator = object.AddComponent<DiamondGenerator>();
    generator->distanceBetweenDiamonds = 1;
    generator->diamondTemplate = engine::ObjectTemplateRef("templates/devices/Diamond");
    generator->spriteShape = line.RefTo();
    generator->GeneratePoints();
    EXPECT_FLOAT_EQ(generator->splineDistance, 5);
    // The line is 5 long, so steps of 1 give five diamonds, at distances 0 to 4, and none at the
    // very end.
    ASSERT_EQ(object.children().size(), 5u);
    // Two units along is 2 / 5 of (3, 4), which is (1.2, 1.6), added to the generator's own
    // position.
    const engine::Vec2 third = object.children()[2]->transform().position2D();
    EXPECT_NEAR(third.x, 10 + 1.2f, 1e-4f);
    EXPECT_NEAR(third.y, 1 + 1.6f, 1e-4f);

    line.GetComponent<engine::EdgeCollider>()->points = {{0, 0}, {0, 2.5f}};
    // With a length of 2.5 the diamonds at 0, 1 and 2 stay and those at 3 and 4 go. A rebuild
    // counts whole steps instead, two of them, so the two calls rightly differ.
    generator->UpdatePointPositions();
    // A frame passes before the count, so that removed children have left the list.
    Frames(1);
    EXPECT_EQ(object.children().size(), 3u) << "those past the shorter line's end go";
    generator->GeneratePoints();
    Frames(1);
    EXPECT_EQ(object.children().size(), 2u) << "a rebuild makes as many as whole steps fit";
}

}  // namespace
}  // namespace korvex::test
