/*
 * Checks that a CullingGroup shows its objects according to whether its target is inside the
 * trigger area. Group builds the area with an "Objects" child, and Runner builds something with
 * two colliders that can be partly inside. The tests teleport runners with MoveTo, which also
 * steps the engine so that the overlaps are brought up to date, and then read the child's active
 * flag through Shown. The target is set before the first frames run.
 */
#include <gtest/gtest.h>

#include "GameRegistration.h"
#include "engine/content/Content.h"
#include "engine/physics/Body.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsSettings.h"
#include "game/race/terrain/TerrainFixture.h"
#include "race/terrain/CullingGroup.h"

namespace korvex::test {
namespace {

using engine::Vec2;

/// A group whose area is the square from (-2, -2) to (2, 2), and runners with a body box and,
/// 1.5 below it, a foot circle on a child, both of which report to the runner.
class CullingGroupTest : public TerrainFixture {
protected:
    CullingGroup& Group(bool startActive) {
        auto& o = Spawn("Group");
        o.SetLayer(engine::Layers::kTrigger);
        auto* area = o.AddComponent<engine::BoxCollider>();
        area->SetSize({4, 4});
        area->SetTrigger(true);
        auto& objects = Spawn("Objects", &o);
        Spawn("Saw", &objects);
        auto* group = o.AddComponent<CullingGroup>();
        group->startActive = startActive;
        return *group;
    }
    engine::GameObject& Runner(const char* name, Vec2 at) {
        auto& o = Spawn(name);
        o.SetLayer(engine::Layers::kRunner);
        o.transform().SetPosition(at);
        // Without gravity the runner stays where a test puts it, so the overlaps change only
        // through MoveTo.
        o.AddComponent<engine::Body>()->SetGravityScale(0);
        o.AddComponent<engine::BoxCollider>()->SetSize({0.5f, 0.5f});
        auto& feet = Spawn("Feet", &o);
        feet.SetLayer(engine::Layers::kRunner);
        feet.transform().SetLocalPosition(Vec2{0, -1.5f});
        feet.AddComponent<engine::CircleCollider>()->SetRadius(0.25f);
        return o;
    }
    void MoveTo(engine::GameObject& runner, Vec2 at) {
        runner.transform().SetPosition(at);
        engine().StepFrames(2);
    }
    // Reads the flag of the "Objects" child itself, so the child must keep this name for the tests
    // to find it.
    static bool Shown(const CullingGroup& group) { return group.gameObject().Find("Objects")->activeSelf(); }
};

TEST_F(CullingGroupTest, ObjectsShowWhileAnyOfTheTargetsCollidersIsInside) {
    CullingGroup& group = Group(false);
    auto& runner = Runner("Runner", {10, 0});
    group.target = runner.RefTo();
    engine().StepFrames(2);
    EXPECT_FALSE(Shown(group));

    // The body spans y -0.25 to 0.25 and the feet -1.75 to -1.25, so both lie within the area's -2
    // to 2 and the count is 2.
    MoveTo(runner, {0, 0});
    EXPECT_EQ(group.TargetOverlaps(), 2);
    EXPECT_TRUE(Shown(group));
    // The body has left over the top, the feet are still in: one leaving is not all leaving.
    MoveTo(runner, {0, 3});
    EXPECT_EQ(group.TargetOverlaps(), 1);
    EXPECT_TRUE(Shown(group));
    MoveTo(runner, {0, 10});
    EXPECT_EQ(group.TargetOverlaps(), 0);
    EXPECT_FALSE(Shown(group));
}

TEST_F(CullingGroupTest, OtherRunnersDoNotSwitchItAndANewTargetIsJudgedAtOnce) {
    CullingGroup& group = Group(true);
    auto& player = Runner("Player", {10, 0});
    auto& bot = Runner("Bot", {-10, 0});
    group.target = player.RefTo();
    // The target starts outside, and two frames pass without hiding the objects: being outside
    // from the beginning does not count as leaving.
    engine().StepFrames(2);
    EXPECT_TRUE(Shown(group)) << "startActive shows it until the target first leaves";

    MoveTo(bot, {1.5f, 1.5f});
    MoveTo(player, {-1.5f, 1.5f});
    MoveTo(player, {10, 0});
    EXPECT_FALSE(Shown(group)) << "the bot inside does not keep it on";

    // No frame is stepped before the next check, so SetTarget has to judge the bot's present
    // position itself instead of waiting for it to enter again.
    group.SetTarget(&bot);  // spectating the bot, which is inside
    EXPECT_TRUE(Shown(group));
    MoveTo(bot, {-10, 0});
    EXPECT_FALSE(Shown(group));
    // The target is outside at this point, so Activate shows the objects regardless of overlap.
    group.Activate();
    EXPECT_TRUE(Shown(group));
}

}  // namespace
}  // namespace korvex::test
