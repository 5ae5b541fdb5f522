/*
 * Checks how a tree of objects turns local poses into world poses and back, what reparenting does
 * to each, and which writes reach a listener. The fixture spawns a parent and a child with fixed
 * poses, and the tests compare against numbers worked out by hand or composed from the locals. A
 * world position comes from taking the local one and, for each ancestor going up, scaling, turning
 * and then shifting it. Cached poses get their own test, which reads a grandchild before each move
 * above it.
 */
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using korvex::test::EngineFixture;

// An absolute tolerance: floats near 100 are about 0.000008 apart, so 1e-4 leaves room for a few
// rounding steps but not for a wrong formula.
constexpr float kEps = 1e-4f;

void ExpectNear(Vec2 actual, Vec2 expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
}
void ExpectNear(Vec3 actual, Vec3 expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

struct PoseValues {
    Vec3 position;
    float rotation;
    Vec2 scale;
};

void SetLocal(GameObject& o, const PoseValues& p) {
    o.transform().SetLocalPosition(p.position);
    o.transform().SetLocalRotation(p.rotation);
    o.transform().SetLocalScale(p.scale);
}

// A parent turned a quarter and stretched unevenly: the case where getting the order of
// rotation and scale wrong shows.
class CoreTransformTest : public EngineFixture {
protected:
    // The child's Spawn takes the parent's address, so the parent must exist first. Members are
    // initialised in the order they are declared, not the order listed here, so parent has to stay
    // declared above child.
    CoreTransformTest() : parent(Spawn("Parent")), child(Spawn("Child", &parent)) {
        SetLocal(parent, {{10, 5, 1}, 90, {2, 3}});
        // The child's world position: (1, 1) scaled by (2, 3) is (2, 3), turned by 90 degrees is
        // (-3, 2), shifted by (10, 5) is (7, 7). Depth is only added, 1 + 2 = 3. Turning before
        // scaling would end at (8, 8) instead.
        SetLocal(child, {{1, 1, 2}, 30, {1, 1}});
    }
    GameObject& parent;
    GameObject& child;
};

TEST_F(CoreTransformTest, RootLocalIsWorld) {
    auto& t = Spawn("Root").transform();
    t.SetLocalPosition(Vec3{1, 2, 3});
    EXPECT_EQ(t.position(), Vec3(1, 2, 3));
    t.SetPosition(Vec2{4, 5});
    EXPECT_EQ(t.position(), Vec3(4, 5, 3)) << "a 2D write keeps z";
    t.SetLocalPosition(Vec2{6, 7});
    EXPECT_EQ(t.localPosition(), Vec3(6, 7, 3));
    t.SetRotation(45);
    EXPECT_FLOAT_EQ(t.localRotation(), 45);
    EXPECT_EQ(t.parent(), nullptr);
}

TEST_F(CoreTransformTest, WorldPoseUnderARotatedScaledParent) {
    auto& t = child.transform();
    // Local +x of the parent points up at length 2, local +y points left at length 3.
    ExpectNear(t.position(), {7, 7, 3});
    EXPECT_NEAR(t.rotation(), 120, kEps);
    // The child's own scale is (1, 1), so the expected value is the parent's; the 30 degree turn
    // between them does not show up in it.
    ExpectNear(t.lossyScale(), {2, 3});
    EXPECT_EQ(t.parent(), &parent.transform());
    // The child's +x: parent's basis applied to (cos 30, sin 30).
    ExpectNear(t.TransformPoint({1, 0}), {7 - 1.5f, 7 + 2 * 0.8660254f});
    ExpectNear(t.right(), engine::math::Direction(120));
    ExpectNear(t.up(), engine::math::Direction(210));
    // Directions turn without scaling, so the result has length 1, while TransformPoint above
    // stretched the same vector to (-1.5, 1.73).
    ExpectNear(t.TransformDirection({1, 0}), engine::math::Direction(120));
    ExpectNear(t.InverseTransformDirection(engine::math::Direction(120)), {1, 0});
}

TEST_F(CoreTransformTest, PointsRoundTripBetweenWorldAndLocal) {
    const Vec2 points[] = {{0, 0}, {1, 0}, {0, 1}, {-3.5f, 2.25f}, {100, -40}};
    for (Vec2 p : points) {
        ExpectNear(child.transform().InverseTransformPoint(child.transform().TransformPoint(p)), p);
        ExpectNear(parent.transform().TransformPoint(parent.transform().InverseTransformPoint(p)), p);
    }
    ExpectNear(parent.transform().InverseTransformPoint({7, 7}), {1, 1});
}

TEST_F(CoreTransformTest, WorldWritesUnderAParent) {
    auto& t = child.transform();
    t.SetPosition(Vec3{7, 7, 3});
    ExpectNear(t.localPosition(), {1, 1, 2});
    // Relative to the parent this is (-12, -1); turned back by 90 degrees it is (-1, 12), and
    // divided by (2, 3) it gives the local (-0.5, 4), with local z at -1.
    t.SetPosition(Vec3{-2, 4, 0});
    ExpectNear(t.position(), {-2, 4, 0});
    t.SetRotation(0);
    EXPECT_NEAR(t.localRotation(), -90, kEps);
    EXPECT_NEAR(t.rotation(), 0, kEps);
}

struct ReparentCase {
    const char* name;
    PoseValues from;
    PoseValues to;
    bool uniform;  // world scale survives exactly only without shear
};

TEST_F(CoreTransformTest, SetParentKeepsTheWorldPose) {
    const ReparentCase cases[] = {
        {"plain", {{0, 0, 0}, 0, {1, 1}}, {{5, -2, 1}, 0, {1, 1}}, true},
        {"rotated and scaled", {{3, 4, 1}, 30, {2, 2}}, {{-1, 2, -2}, -45, {0.5f, 0.5f}}, true},
        {"mirrored", {{0, 0, 0}, 10, {-1, 1}}, {{2, 2, 0}, 200, {3, 3}}, true},
        {"uneven", {{1, 1, 0}, 90, {2, 3}}, {{-4, 0, 5}, 15, {1, 4}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& a = Spawn("A");
        GameObject& b = Spawn("B");
        GameObject& o = Spawn("O", &a);
        SetLocal(a, c.from);
        SetLocal(b, c.to);
        SetLocal(o, {{1, 2, 3}, 25, {1.5f, 1.5f}});
        // World values are read once and serve for both parent changes below. In the "rotated and
        // scaled" case a world rotation of 55 and scale of 3 must become a local rotation of 100
        // and scale of 6 under b.
        Vec3 position = o.transform().position();
        float rotation = o.transform().rotation();
        Vec2 scale = o.transform().lossyScale();

        o.SetParent(&b);
        EXPECT_EQ(o.parent(), &b);
        ExpectNear(o.transform().position(), position);
        // Rotations are compared as an angle difference, since values a full turn apart, such as
        // -160 and 200, are the same heading.
        EXPECT_NEAR(engine::math::DeltaAngle(o.transform().rotation(), rotation), 0, kEps);
        if (c.uniform) ExpectNear(o.transform().lossyScale(), scale);

        o.SetParent(nullptr);
        EXPECT_EQ(o.parent(), nullptr);
        ExpectNear(o.transform().position(), position);
        EXPECT_NEAR(engine::math::DeltaAngle(o.transform().rotation(), rotation), 0, kEps);
        if (c.uniform) ExpectNear(o.transform().lossyScale(), scale);
    }
}

TEST_F(CoreTransformTest, SetParentWithoutKeepingWorldKeepsLocal) {
    GameObject& o = Spawn("O");
    SetLocal(o, {{1, 1, 2}, 30, {1, 1}});
    o.SetParent(&parent, false);
    ExpectNear(o.transform().localPosition(), {1, 1, 2});
    // The object was given the same locals as the fixture's child, so the child's world position
    // is the expected value.
    ExpectNear(o.transform().position(), child.transform().position());
}

class MoveCounter : public engine::TransformListener {
public:
    void OnTransformMoved() override { ++moves; }
    int moves = 0;
};

TEST_F(CoreTransformTest, DirectWritesNotifyListenersDownTheTreeButSimulationDoesNot) {
    MoveCounter onParent, onChild;
    parent.SetTransformListener(&onParent);
    child.SetTransformListener(&onChild);

    parent.transform().SetLocalRotation(0);
    EXPECT_EQ(onParent.moves, 1);
    EXPECT_EQ(onChild.moves, 1) << "carried by the parent";

    child.transform().SetLocalScale(Vec2{2, 2});
    EXPECT_EQ(onParent.moves, 1);
    EXPECT_EQ(onChild.moves, 2);

    parent.transform().SetWorldFromSimulation({0, 0}, 45);
    EXPECT_EQ(onParent.moves, 1) << "a body's own simulated pose is no teleport";
    EXPECT_EQ(onChild.moves, 3);

    child.transform().SetWorldFromSimulation({3, 4}, 10);
    ExpectNear(child.transform().position2D(), {3, 4});
    EXPECT_NEAR(child.transform().rotation(), 10, kEps);
    EXPECT_EQ(onChild.moves, 3);
    // The counters are locals of this test while the two objects outlive it, so the pointers are
    // cleared before they dangle.
    child.SetTransformListener(nullptr);
    parent.SetTransformListener(nullptr);
}

// World poses are kept between reads: every way an object or a parent moves must reach the
// grandchild, which was read (and so remembered) before each move.
TEST_F(CoreTransformTest, AReadPoseFollowsEveryMoveAbove) {
    GameObject& grandchild = Spawn("Grandchild", &child);
    grandchild.transform().SetLocalPosition(Vec3{2, 0, 0});
    GameObject& other = Spawn("Other");
    SetLocal(other, {{-3, 1, 0}, 180, {1, 1}});
    struct Move {
        const char* name;
        std::function<void()> apply;
    };
    const Move moves[] = {
        {"parent local position",
         [&] {
             parent.transform().SetLocalPosition(Vec3{4, -1, 0});
         }},
        {"parent rotation", [&] { parent.transform().SetLocalRotation(-30); }},
        {"parent scale",
         [&] {
             parent.transform().SetLocalScale(Vec2{1, 2});
         }},
        {"parent simulated",
         [&] {
             parent.transform().SetWorldFromSimulation({8, 8}, 10);
         }},
        {"child simulated",
         [&] {
             child.transform().SetWorldFromSimulation({-1, 0}, 75);
         }},
        {"child reparented", [&] { child.SetParent(&other, false); }},
        {"child to the root", [&] { child.SetParent(nullptr, false); }},
        {"own position",
         [&] {
             grandchild.transform().SetPosition(Vec2{5, 5});
         }},
    };
    // Moves add up: each one starts from the state the previous ones left, so their order matters.
    // After "child to the root", for instance, the chain is just the grandchild and the child.
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        (void)grandchild.transform().position();
        m.apply();
        // The expected position, composed by hand from the locals up the tree.
        std::vector<const engine::Transform*> chain;
        for (const engine::Transform* t = &grandchild.transform(); t; t = t->parent()) chain.push_back(t);
        Vec2 p = grandchild.transform().localPosition().xy();
        // Starts at 1 because an object's own rotation and scale do not move its origin. After the
        // first move, (2, 0) becomes (2.73, 2) in the parent's space through the child, then (-2,
        // 4.46) in the world through the parent.
        for (size_t i = 1; i < chain.size(); ++i) {
            const engine::Transform& t = *chain[i];
            Vec2 scaled{p.x * t.localScale().x, p.y * t.localScale().y};
            p = engine::math::Rotate(scaled, t.localRotation()) + t.localPosition().xy();
        }
        ExpectNear(grandchild.transform().position2D(), p);
    }
}

TEST_F(CoreTransformTest, TransformRefEmptiesWithItsObject) {
    auto ref = child.TransformRef();
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref.Get(), &child.transform());
    engine::Destroy(&child);
    // The ref is checked only after a frame has run. The fixture's child reference must not be
    // used from here on, because its object is gone.
    engine().StepFrames(1);
    EXPECT_FALSE(ref);
}

}  // namespace
