/*
 * Exercises ray casts and point, circle and box overlaps against a physics world filled by hand.
 * Most tests place colliders at round coordinates and compare hits with distances that follow from
 * the geometry, usually without running a frame between a change and the query. Later tests change
 * the world's contents, crowd it with distant boxes or feed it unusable shapes, and check that
 * answers stay right. Inside the test bodies `engine` is the fixture's Engine object, which hides
 * the namespace of the same name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Body.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ChainCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/EdgeCollider.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider.h"
#include "support/LogCapture.h"

namespace {

using namespace engine;

// The position and layer are set before the caller adds a collider, so the shape is first built in
// its intended place and on its intended layer.
GameObject& Spawn(const std::string& name, Vec2 at, int layer = Layers::kDefault) {
    GameObject& o = GameObject::CreateIn(name);
    o.transform().SetLocalPosition(at);
    o.SetLayer(layer);
    return o;
}

// The size is written straight to the field, so Rebuild follows to make the shape from it. The
// returned reference lets a caller go on to set an offset or the trigger flag.
BoxCollider& AddBox(GameObject& o, Vec2 size = {1, 1}) {
    auto* box = o.AddComponent<BoxCollider>();
    box->size = size;
    box->Rebuild();
    return *box;
}

// Reads just the first `count` entries, since a query leaves the rest of the caller's buffer
// without usable hits.
std::vector<std::string> Names(const RayHit* hits, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(hits[i].collider->gameObject().name());
    return names;
}

class PhysicsQueryTest : public korvex::test::PhysicsFixture {
protected:
    // The world is made on first use, so a test may call this before it has spawned anything.
    PhysicsWorld& world() { return PhysicsWorld::Current(); }
};

// Unit boxes along +x: A..G at x = 3, 5, ..., 15 on Scenario, except D on Hook.
class PhysicsRayCastTest : public PhysicsQueryTest {
protected:
    // The base SetUp comes first because it puts the process-wide physics settings back to their
    // defaults before colliders are made.
    void SetUp() override {
        PhysicsQueryTest::SetUp();
        const char* names[] = {"A", "B", "C", "D", "E", "F", "G"};
        for (int i = 0; i < 7; ++i)
            AddBox(Spawn(names[i], {3.0f + 2.0f * static_cast<float>(i), 0},
                         i == 3 ? Layers::kHook : Layers::kScenario));
    }
};

// One ray and the names it must report, in order. An empty `hits` means a miss, and
// `firstDistance` is then not compared.
struct RayCase {
    const char* what;
    Vec2 origin;
    Vec2 direction;
    float distance;
    uint32_t mask;
    int capacity;
    std::vector<std::string> hits;
    float firstDistance;
};

TEST_F(PhysicsRayCastTest, HitsComeNearestFirstWithinMaskAndBuffer) {
    const uint32_t all = LayerMask::kAll;
    const uint32_t scenario = LayerMask::Layer(Layers::kScenario);
    // The near faces seen from the origin lie at 2.5, 4.5, 6.5, 8.5 and 10.5, so a ray of length
    // 10 ends just short of E. From x = 20 going left, length 9 reaches x = 11: G answers at 20 -
    // 15.5 = 4.5, E at 8.5, and D at 10.5 is out of range. A ray that starts inside a box reports
    // that box at distance 0, even when the ray has no length.
    const RayCase cases[] = {
        {"miss upward", {0, 0}, {0, 1}, 20, all, 5, {}, 0},
        {"too short", {0, 0}, {1, 0}, 2, all, 5, {}, 0},
        {"nearest first", {0, 0}, {1, 0}, 10, all, 5, {"A", "B", "C", "D"}, 2.5f},
        {"from the far side", {20, 0}, {-1, 0}, 9, all, 5, {"G", "F", "E"}, 4.5f},
        {"mask leaves out Hook", {0, 0}, {1, 0}, 10, scenario, 5, {"A", "B", "C"}, 2.5f},
        {"direction need not be unit", {0, 0}, {7, 0}, 10, all, 5, {"A", "B", "C", "D"}, 2.5f},
        {"start inside a solid", {3, 0.2f}, {1, 0}, 3, all, 5, {"A", "B"}, 0.0f},
        {"full buffer keeps the nearest", {0, 0}, {1, 0}, 30, all, 5, {"A", "B", "C", "D", "E"}, 2.5f},
        {"capacity one", {0, 0}, {1, 0}, 30, all, 1, {"A"}, 2.5f},
        {"zero length inside", {5, 0}, {1, 0}, 0, all, 5, {"B"}, 0.0f},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        RayHit hits[8];
        int n = world().RayCast(c.origin, c.direction, c.distance, c.mask, hits, c.capacity);
        // This has to be an ASSERT: the lines below index the buffer by the expected count, so a
        // wrong count must end the test here.
        ASSERT_EQ(Names(hits, n), c.hits);
        if (n == 0) continue;
        EXPECT_NEAR(hits[0].distance, c.firstDistance, 1e-4f);
        // The fraction is the distance over the ray's length, for example 2.5 / 10 = 0.25. A ray
        // of length 0 would divide 0 by 0, so 0 is expected there instead.
        EXPECT_NEAR(hits[0].fraction, c.distance > 0 ? c.firstDistance / c.distance : 0.0f, 1e-4f);
        for (int i = 1; i < n; ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
    }
}

TEST_F(PhysicsRayCastTest, HitCarriesPointAndNormal) {
    // The ray runs at y = 0.25 and meets A's left face at x = 2.5, so the normal points back along
    // -x.
    auto hit = world().RayCastFirst({0, 0.25f}, {1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "A");
    EXPECT_NEAR(hit->point.x, 2.5f, 1e-4f);
    EXPECT_NEAR(hit->point.y, 0.25f, 1e-4f);
    EXPECT_NEAR(hit->normal.x, -1, 1e-4f);
    // From inside a solid there is no surface to take a normal from, so the hit has distance 0 and
    // a normal opposite to the ray: (0, -1) for a ray going up.
    auto inside = world().RayCastFirst({3, 0}, {0, 1}, 10);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->distance, 0);
    EXPECT_EQ(inside->normal, Vec2(0, -1));
}

TEST_F(PhysicsRayCastTest, TriggersAreSkippedUnlessAsked) {
    world().queriesHitTriggers = false;
    // Zone's left face is at 0.5, in front of A's at 2.5, so the first hit shows whether the
    // trigger was skipped.
    AddBox(Spawn("Zone", {1, 0})).SetTrigger(true);
    EXPECT_EQ(world().RayCastFirst({0, 0}, {1, 0}, 10)->collider->gameObject().name(), "A");
    world().queriesHitTriggers = true;
    EXPECT_EQ(world().RayCastFirst({0, 0}, {1, 0}, 10)->collider->gameObject().name(), "Zone");
}

TEST_F(PhysicsRayCastTest, IgnoreRaycastLayerIsLeftOutByDefault) {
    // Ghost also stands in front of A. The default mask passes through its layer, and a caller who
    // wants it has to name a mask that holds it, such as kAll.
    AddBox(Spawn("Ghost", {1, 0}, Layers::kIgnoreRaycast));
    EXPECT_EQ(world().RayCastFirst({0, 0}, {1, 0}, 10)->collider->gameObject().name(), "A");
    EXPECT_EQ(world().RayCastFirst({0, 0}, {1, 0}, 10, LayerMask::kAll)->collider->gameObject().name(),
              "Ghost");
}

// `build` gets an object already in position and adds the collider, so a case can set the scale
// first.
struct ShapeCase {
    const char* shape;
    std::function<void(GameObject&)> build;
    float expected;  // distance of a ray from (-10, 0) along +x to the shape around the origin
};

TEST_F(PhysicsQueryTest, EachShapeAnswersRaysAtItsSurface) {
    // The expected value is 10 less the distance from the origin to the shape's leftmost point on
    // the ray. A box 2 wide starts at -1 and gives 9; moved by 1 it starts at 0 and gives 10.
    // Turned by 45 degrees, a 2 by 2 box points a corner at the ray, sqrt(2) from its centre.
    const ShapeCase cases[] = {
        {"box",
         [](GameObject& o) {
             AddBox(o, {2, 1});
         },
         9},
        {"box with offset",
         [](GameObject& o) {
             AddBox(o, {2, 1}).SetOffset({1, 0});
         },
         10},
        {"turned box",
         [](GameObject& o) {
             // The angle is a plain field like the size, so the box needs a second Rebuild after
             // AddBox has built it unturned.
             auto& b = AddBox(o, {2, 2});
             b.angle = 45;
             b.Rebuild();
         },
         10 - std::sqrt(2.0f)},
        {"scaled object",
         [](GameObject& o) {
             o.transform().SetLocalScale(Vec2(3, 1));
             AddBox(o, {2, 1});
         },
         7},
        {"mirrored object",
         [](GameObject& o) {
             // The negative scale mirrors the offset as well: the box centre goes from +1 to -1,
             // the box spans -2 to 0, and the ray meets it at 8.
             o.transform().SetLocalScale(Vec2(-1, 1));
             AddBox(o, {2, 1}).SetOffset({1, 0});
         },
         8},
        {"circle", [](GameObject& o) { o.AddComponent<CircleCollider>()->SetRadius(1.5f); }, 8.5f},
        {"circle under uneven scale",
         [](GameObject& o) {
             // A circle stays a circle under uneven scale and takes the larger factor. Radius 1
             // becomes 2 even along x, where the scale is 1, so the distance is 8 and not 9.
             o.transform().SetLocalScale(Vec2(1, 2));
             o.AddComponent<CircleCollider>()->SetRadius(1);
         },
         8},
        {"capsule lying",
         [](GameObject& o) {
             auto* c = o.AddComponent<CapsuleCollider>();
             c->size = {4, 1};
             c->direction = CapsuleDirection::Horizontal;
             c->Rebuild();
         },
         8},
        {"capsule standing",
         [](GameObject& o) {
             o.AddComponent<CapsuleCollider>()->SetSize({1, 4});
         },
         9.5f},
        {"polygon",
         [](GameObject& o) {
             o.AddComponent<PolygonCollider>()->SetPoints({{0, -1}, {2, 0}, {0, 1}, {-1, 0}});
         },
         9},
        {"edge",
         [](GameObject& o) {
             o.AddComponent<EdgeCollider>()->SetPoints({{-2, -1}, {-2, 1}, {0, 3}});
         },
         8},
        {"edge from behind",
         [](GameObject& o) {
             // The points run in the opposite order to the case above and the distance is the
             // same, so an edge answers rays from both sides.
             o.AddComponent<EdgeCollider>()->SetPoints({{-2, 1}, {-2, -1}});
         },
         8},
        {"chain loop",
         [](GameObject& o) {
             o.AddComponent<ChainCollider>()->SetPoints({{-3, -1}, {3, -1}, {3, 1}, {-3, 1}});
         },
         7},
    };
    float y = 0;
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.shape);
        // The objects stay in the world through the whole loop. Rows 20 apart keep a ray from
        // meeting the shape of an earlier case.
        y += 20;
        GameObject& o = Spawn(c.shape, {0, y});
        c.build(o);
        auto hit = world().RayCastFirst({-10, y}, {1, 0}, 20);
        ASSERT_TRUE(hit);
        EXPECT_EQ(&hit->collider->gameObject(), &o);
        EXPECT_NEAR(hit->distance, c.expected, 0.02f);
    }
}

TEST_F(PhysicsQueryTest, OverlapPointFindsSolidsByMask) {
    AddBox(Spawn("Wall", {0, 0}, Layers::kScenario), {2, 2});
    GameObject& magnet = Spawn("Magnet", {5, 0}, Layers::kScenario);
    magnet.SetTag("Magnet");
    AddBox(magnet, {2, 2});
    AddBox(Spawn("Zone", {5, 0}, Layers::kTrigger), {4, 4}).SetTrigger(true);
    // The loop is 10 wide and covers y from -5 to 0 around x = 20, so (20, -2) lies inside it and
    // (20, 1) above it.
    Spawn("Ground", {20, 0}).AddComponent<ChainCollider>()->SetPoints({{-5, -5}, {5, -5}, {5, 0}, {-5, 0}});

    struct Case {
        const char* what;
        Vec2 point;
        uint32_t mask;
        const char* found;
    };
    // Magnet spans x from 4 to 6 and Zone from 3 to 7, so 6.8 lies in Zone alone while 5.5 lies in
    // both. A null `found` means that nothing may be reported.
    const Case cases[] = {
        {"inside", {0.5f, 0.5f}, LayerMask::kDefaultQueries, "Wall"},
        {"outside", {0, 3}, LayerMask::kDefaultQueries, nullptr},
        {"masked out", {0.5f, 0.5f}, LayerMask::Layer(Layers::kRunner), nullptr},
        {"trigger not reported", {6.8f, 0}, LayerMask::kDefaultQueries, nullptr},
        {"tagged", {5.5f, 0}, LayerMask::Of({"Scenario"}), "Magnet"},
        {"inside a solid loop", {20, -2}, LayerMask::kDefaultQueries, "Ground"},
        {"above the loop", {20, 1}, LayerMask::kDefaultQueries, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Collider* found = world().OverlapPoint(c.point, c.mask);
        if (!c.found) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->gameObject().name(), c.found);
    }
    EXPECT_TRUE(world().OverlapPoint({5.5f, 0}, LayerMask::kAll)->gameObject().CompareTag("Magnet"));

    // With triggers admitted, (5.5, 0) has two answers. The test also fixes their order, Magnet
    // before Zone, which is the order they were spawned in.
    world().queriesHitTriggers = true;
    Collider* both[4];
    ASSERT_EQ(world().OverlapPoint({5.5f, 0}, LayerMask::kAll, both, 4), 2);
    EXPECT_EQ(both[0]->gameObject().name(), "Magnet");
    EXPECT_EQ(both[1]->gameObject().name(), "Zone");
}

TEST_F(PhysicsQueryTest, OverlapCircleAndBoxFindWhatTheyTouch) {
    // The inner faces are at -2.5 and 2.5. A circle of radius 2 falls short and one of 2.6 touches
    // both; a box 4.8 wide reaches 2.4 and one 5.2 wide reaches 2.6.
    AddBox(Spawn("Left", {-3, 0}));
    AddBox(Spawn("Right", {3, 0}));
    Spawn("Ground", {0, -10})
        .AddComponent<ChainCollider>()
        ->SetPoints({{-20, -5}, {20, -5}, {20, 5}, {-20, 5}});
    Collider* found[4];
    EXPECT_EQ(world().OverlapCircle({0, 0}, 2, LayerMask::kAll, found, 4), 0);
    ASSERT_EQ(world().OverlapCircle({0, 0}, 2.6f, LayerMask::kAll, found, 4), 2);
    EXPECT_EQ(found[0]->gameObject().name(), "Left");
    EXPECT_EQ(world().OverlapBox({0, 0}, {4.8f, 1}, 0, LayerMask::kAll, found, 4), 0);
    EXPECT_EQ(world().OverlapBox({0, 0}, {5.2f, 1}, 0, LayerMask::kAll, found, 4), 2);
    // The return value counts what was written to the buffer, not what was found: two boxes touch,
    // but with room for one the answer is 1.
    EXPECT_EQ(world().OverlapBox({0, 0}, {5.2f, 1}, 0, LayerMask::kAll, found, 1), 1);
    // Turned by 90 degrees the box is 1 wide and 4.8 high. It reaches down to -2.4, still clear of
    // the ground's top at -5.
    EXPECT_EQ(world().OverlapBox({0, 0}, {4.8f, 1}, 90, LayerMask::kAll, found, 4), 0);
    // Wholly inside the solid loop, touching none of its edges.
    ASSERT_EQ(world().OverlapCircle({0, -10}, 1, LayerMask::kAll, found, 4), 1);
    EXPECT_EQ(found[0]->gameObject().name(), "Ground");
}

TEST_F(PhysicsQueryTest, QueriesSeeTransformWritesAtOnce) {
    GameObject& post = Spawn("Post", {5, 0});
    AddBox(post);
    EXPECT_NEAR(world().RayCastFirst({0, 0}, {1, 0}, 20)->distance, 4.5f, 1e-4f);
    // Scenery moved again and again (a device swinging it every frame) is followed each time.
    for (float x : {8.0f, 12.0f, 3.0f, 9.0f}) {
        // No frame runs between this write and the queries, so the queries themselves have to pick
        // up the new position. At x = 8 the near face is at 7.5, and a point 2 to the left of the
        // centre lies outside the box.
        post.transform().SetPosition(Vec2(x, 0));
        EXPECT_NEAR(world().RayCastFirst({0, 0}, {1, 0}, 20)->distance, x - 0.5f, 1e-4f) << x;
        EXPECT_NE(world().OverlapPoint({x, 0}, LayerMask::kAll), nullptr) << x;
        EXPECT_EQ(world().OverlapPoint({x - 2, 0}, LayerMask::kAll), nullptr) << x;
    }
    // The same must hold once a frame has run and the world has taken in the earlier writes.
    engine.StepFrames(1);
    post.transform().SetPosition(Vec2(6, 0));
    EXPECT_NEAR(world().RayCastFirst({0, 0}, {1, 0}, 20)->distance, 5.5f, 1e-4f);

    // A solid loop likewise: the point tests follow its box.
    GameObject& ground = Spawn("Ground", {20, 0});
    ground.AddComponent<ChainCollider>()->SetPoints({{-5, -5}, {5, -5}, {5, 0}, {-5, 0}});
    for (float x : {40.0f, 60.0f}) {
        ground.transform().SetPosition(Vec2(x, 0));
        Collider* inside = world().OverlapPoint({x, -2}, LayerMask::kAll);
        ASSERT_NE(inside, nullptr) << x;
        EXPECT_EQ(inside->gameObject().name(), "Ground");
        // The point 20 to the left is where the loop stood before this write, so a hit there would
        // mean that its old box was still in use.
        EXPECT_EQ(world().OverlapPoint({x - 20, -2}, LayerMask::kAll), nullptr) << x;
    }
}

// Rays and point tests keep their own list of what the world holds; it must follow every
// collider and body that comes, goes, leaves the simulation or comes back.
TEST_F(PhysicsQueryTest, QueriesFollowCollidersComingAndGoing) {
    // Names the first object to the right within 20, or gives an empty string on a miss, so that
    // found and not found can be compared alike.
    auto firstAt = [&](Vec2 origin) -> std::string {
        auto hit = world().RayCastFirst(origin, {1, 0}, 20);
        return hit ? hit->collider->gameObject().name() : "";
    };
    GameObject& post = Spawn("Post", {5, 0});
    auto* body = post.AddComponent<Body>();
    // Without this the post would fall out of the ray's path during the frames stepped below.
    body->gravityScale = 0;
    BoxCollider& box = AddBox(post);
    EXPECT_EQ(firstAt({0, 0}), "Post");
    body->SetSimulated(false);
    EXPECT_EQ(firstAt({0, 0}), "");
    EXPECT_EQ(world().OverlapPoint({5, 0}, LayerMask::kAll), nullptr);
    body->SetSimulated(true);
    EXPECT_EQ(firstAt({0, 0}), "Post");
    // Here the collider goes while its body stays simulated, the reverse of the case above.
    box.SetEnabled(false);
    EXPECT_EQ(firstAt({0, 0}), "");
    box.SetEnabled(true);
    EXPECT_NE(world().OverlapPoint({5, 0}, LayerMask::kAll), nullptr);

    GameObject& nearer = Spawn("Nearer", {2, 0});
    AddBox(nearer);
    EXPECT_EQ(firstAt({0, 0}), "Nearer");
    engine.Destroy(nearer);
    // The frame lets the destruction take effect before the ray is asked again. Nearer stood in
    // front of Post, so Post must show once more.
    engine.StepFrames(1);
    EXPECT_EQ(firstAt({0, 0}), "Post");
    const uint32_t scenario = LayerMask::Layer(Layers::kScenario);
    EXPECT_FALSE(world().RayCastFirst({0, 0}, {1, 0}, 20, scenario));
    post.SetLayer(Layers::kScenario);
    engine.StepFrames(1);
    EXPECT_TRUE(world().RayCastFirst({0, 0}, {1, 0}, 20, scenario)) << "a moving body's new layer";

    // This destroys the Body component, not the object. The box loses its body but remains in the
    // world.
    engine.Destroy(*body);
    engine.StepFrames(1);
    EXPECT_EQ(firstAt({0, 0}), "Post") << "the collider stays as scenery";
}

// Queries look only at what stands near them, and a crowded world is searched another way; the
// answers are the same either way.
TEST_F(PhysicsQueryTest, AnswersDoNotDependOnWhatElseIsInTheWorld) {
    // Condenses what a ray and a point test answer into strings: up to three names nearest first,
    // the first distance and the collider around the origin. Two runs can then be compared with a
    // single equality.
    auto hitsFrom = [&](Vec2 origin, Vec2 direction) {
        RayHit hits[3];
        int n = world().RayCast(origin, direction, 30, LayerMask::kAll, hits, 3);
        std::vector<std::string> names = Names(hits, n);
        if (n > 0) names.push_back(std::to_string(hits[0].distance));
        if (Collider* at = world().OverlapPoint(origin, LayerMask::kAll))
            names.push_back("inside " + at->gameObject().name());
        return names;
    };
    for (int i = 0; i < 4; ++i) AddBox(Spawn("Box " + std::to_string(i), {3.0f * static_cast<float>(i), 0}));
    AddBox(Spawn("Floor", {0, -20}), {100, 1});
    // The rays start outside a box, inside one, in the gap between two and inside the floor, and
    // run along both axes, so the different kinds of start are covered both before and after the
    // crowd arrives.
    const std::vector<std::pair<Vec2, Vec2>> rays = {
        {{-5, 0}, {1, 0}},   {{3, 0}, {1, 0}},    {{10, 0}, {-1, 0}},   {{6, 5}, {0, -1}},
        {{1.5f, 0}, {1, 0}}, {{45, -5}, {0, -1}}, {{-40, -20}, {1, 0}}, {{0, -20}, {0, 1}}};
    // The baseline has to be taken before the distant boxes are added, since later answers are
    // compared with it.
    std::vector<std::vector<std::string>> alone;
    for (auto [origin, direction] : rays) alone.push_back(hitsFrom(origin, direction));
    // Far away, over many columns: first a few, then more than a scan takes.
    int far = 0;
    for (int crowd : {60, 400}) {
        // `far` carries on from the first pass, so the second adds 340 boxes to make 400. They
        // stand in rows of 40 from x = 100 on, beyond the floor's end at 50 and out of reach of
        // the rays, which are 30 long. Thus they can't rightly change an answer.
        for (; far < crowd; ++far)
            AddBox(Spawn("Far " + std::to_string(far), {100.0f + 13.0f * static_cast<float>(far % 40),
                                                        10.0f * static_cast<float>(far / 40)}));
        for (size_t r = 0; r < rays.size(); ++r)
            EXPECT_EQ(hitsFrom(rays[r].first, rays[r].second), alone[r]) << crowd << " boxes, ray " << r;
    }
}

// `logged` is a part of the expected error text, not the whole message.
struct BadShape {
    const char* what;
    std::function<void(GameObject&)> build;
    const char* logged;  // nullptr: only a warning, or nothing
};

TEST_F(PhysicsQueryTest, BadShapesAreRefusedWithoutCrashing) {
    const BadShape cases[] = {
        {"nine points",
         [](GameObject& o) {
             std::vector<Vec2> p;
             // Points 40 degrees apart form a proper convex polygon, so the number of points is
             // the one thing wrong with it.
             for (int i = 0; i < 9; ++i) p.push_back(math::Direction(40.0f * static_cast<float>(i)));
             o.AddComponent<PolygonCollider>()->SetPoints(p);
         },
         "9 points, at most 8"},
        {"not convex",
         [](GameObject& o) {
             // The third point, (0, -0.5), dents the right side between (1, -1) and (1, 1).
             o.AddComponent<PolygonCollider>()->SetPoints({{-1, -1}, {1, -1}, {0, -0.5f}, {1, 1}, {-1, 1}});
         },
         "not convex"},
        {"on one line",
         [](GameObject& o) {
             o.AddComponent<PolygonCollider>()->SetPoints({{-1, 0}, {0, 0}, {1, 0}});
         },
         "on one line"},
        {"two points",
         [](GameObject& o) {
             o.AddComponent<PolygonCollider>()->SetPoints({{-1, 0}, {1, 0}});
         },
         "at least 3"},
        {"zero box",
         [](GameObject& o) {
             AddBox(o, {0, 0});
         },
         "field \"size\": [0, 0] must be above 0"},
        {"negative box",
         [](GameObject& o) {
             AddBox(o, {-2, 1});
         },
         "field \"size\": [-2, 1] must be above 0"},
        {"zero scale",
         [](GameObject& o) {
             o.transform().SetLocalScale(Vec2(0, 1));
             AddBox(o);
         },
         nullptr},
        {"zero circle", [](GameObject& o) { o.AddComponent<CircleCollider>()->SetRadius(0); },
         "field \"radius\""},
        {"three identical chain points",
         [](GameObject& o) {
             o.AddComponent<ChainCollider>()->SetPoints({{1, 1}, {1, 1}, {1, 1}});
         },
         "field \"points\": 1 distinct points, at least 3"},
        {"huge chain",
         [](GameObject& o) {
             o.AddComponent<ChainCollider>()->SetPoints({{-1e30f, 0}, {1e30f, 0}, {0, 1e30f}});
         },
         "field \"points[0]\": [-1e+30, 0] lies beyond the coordinate bound"},
        {"huge scale",
         [](GameObject& o) {
             // The box's own size is valid here. It is the scale that carries its corners out of
             // bounds, so the error speaks of the shape and not of a field.
             o.transform().SetLocalScale(Vec2(1e30f, 1));
             AddBox(o);
         },
         "its shape lies beyond the coordinate bound"},
        {"welded loop",
         [](GameObject& o) {
             // The points differ by 0.001 at most, and the last repeats the first. No particular
             // error is required, just that no shape answers the ray.
             o.AddComponent<ChainCollider>()->SetPoints({{0, 0}, {0.001f, 0}, {0, 0.001f}, {0, 0}});
         },
         nullptr},
        {"one-point edge",
         [](GameObject& o) {
             o.AddComponent<EdgeCollider>()->SetPoints({{0, 0}});
         },
         "field \"points\": 1 distinct points, at least 2"},
        {"not a number",
         [](GameObject& o) {
             // NaN compares false with any number, so it fails the test for being above 0 and
             // shares the message for a size that isn't positive.
             AddBox(o, {std::nanf(""), 1});
         },
         "field \"size\": [nan, 1] must be above 0"},
    };
    float y = 0;
    for (const BadShape& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture in each pass keeps errors from an earlier case out of the list, so back()
        // belongs to the shape just built.
        korvex::test::LogCapture log;
        y += 10;
        GameObject& o = Spawn(c.what, {0, y});
        o.AddComponent<Body>();
        c.build(o);
        // The ray passes through the object's centre. A miss shows that no shape was left behind,
        // neither the refused one nor a default in its place.
        EXPECT_FALSE(world().RayCastFirst({-5, y}, {1, 0}, 10));
        if (c.logged) {
            auto errors = log.Texts(LogLevel::Error);
            // Calling back() on an empty vector is undefined, so the test must stop here if
            // nothing was logged.
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.back().find(c.logged), std::string::npos) << errors.back();
            EXPECT_NE(errors.back().find(c.what), std::string::npos) << "names the object: " << errors.back();
        }
    }
    engine.StepFrames(10);  // the bodies step without their shapes
}

}  // namespace
