/*
 * Checks how the physics world keeps bodies, colliders and object transforms in step. Tests spawn
 * objects, add a Body and shapes, run frames and compare the resulting motion with values worked
 * out from mass, force and time. Frames and physics steps differ: 60 default frames make 50 steps
 * of 0.02 s, so tests that need one step per frame set the frame length themselves. The end covers
 * repeatable simulation, compared bit by bit, and the registration that lets content name
 * components and fields.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Body.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider.h"
#include "support/LogCapture.h"

namespace {

using namespace engine;
using korvex::test::PhysicsDriver;
using korvex::test::Spawn;

// Rebuild follows the field write so that the shape is made from the given size.
BoxCollider& AddBox(GameObject& o, Vec2 size) {
    auto* box = o.AddComponent<BoxCollider>();
    box->size = size;
    box->Rebuild();
    return *box;
}

// A 40-wide ground slab whose top is at y = 0.
GameObject& Ground() {
    // The centre is at -0.5 and the slab is 1 thick, which puts its top at 0. It has no Body, so
    // it stays put under whatever lands on it.
    GameObject& g = Spawn("Ground", {0, -0.5f});
    AddBox(g, {40, 1});
    return g;
}

using PhysicsWorldTest = korvex::test::PhysicsFixture;

TEST_F(PhysicsWorldTest, WorldIsMadeOnFirstUseAndLivesInThePersistentScene) {
    // This must come before anything touches physics, because Current() or a first collider would
    // create the world. CurrentOrNull looks without creating.
    EXPECT_EQ(PhysicsWorld::CurrentOrNull(), nullptr);
    Ground();
    PhysicsWorld* world = PhysicsWorld::CurrentOrNull();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(&PhysicsWorld::Current(), world);
    EXPECT_NE(engine.persistentScene().Find("Physics World"), nullptr);
    EXPECT_EQ(world->gravity(), Vec2(0, -9.81f));
}

TEST_F(PhysicsWorldTest, EachEngineHasItsOwnWorld) {
    PhysicsWorld* outer = &PhysicsWorld::Current();
    {
        // A new Engine becomes the current one for as long as it lives. When the block ends and it
        // is destroyed, the outer engine and its world are current again.
        Engine inner;
        EXPECT_NE(&PhysicsWorld::Current(), outer);
    }
    EXPECT_EQ(&PhysicsWorld::Current(), outer);
}

TEST_F(PhysicsWorldTest, DroppedBodyLandsAndRests) {
    Ground();
    GameObject& crate = Spawn("Crate", {0, 5});
    crate.AddComponent<Body>();
    AddBox(crate, {1, 1});
    // Falling 4.5 takes a little under 1 s, so 180 frames, or 3 s, leave time to land and settle.
    // The crate then rests with its centre half its height above the ground, at 0.5.
    engine.StepFrames(180);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(crate.GetComponent<Body>()->velocity().y, 0.0f, 0.01f);
    // Falling asleep needs a spell of rest on top of the landing, hence the further frames.
    engine.StepFrames(120);
    EXPECT_FALSE(crate.GetComponent<Body>()->IsAwake());
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
}

struct MassCase {
    const char* shape;
    std::function<void(GameObject&)> add;
};

TEST_F(PhysicsWorldTest, MassIsTheBodysWhateverTheShapes) {
    // The shapes differ widely in area, from 1 to 6, so a mass that came from area would give a
    // different speed from case to case.
    const MassCase cases[] = {
        {"unit box",
         [](GameObject& o) {
             AddBox(o, {1, 1});
         }},
        {"long box",
         [](GameObject& o) {
             AddBox(o, {2, 3});
         }},
        {"circle", [](GameObject& o) { o.AddComponent<CircleCollider>()->radius = 0.7f; }},
        {"capsule",
         [](GameObject& o) {
             o.AddComponent<CapsuleCollider>()->size = {0.6f, 1.8f};
         }},
        {"two boxes",
         [](GameObject& o) {
             AddBox(o, {1, 1});
             AddBox(o, {3, 1}).SetOffset({0, 2});
         }},
    };
    float x = 0;
    for (const MassCase& c : cases) {
        SCOPED_TRACE(c.shape);
        // Steps of 10 along x keep the shapes of one case clear of the next.
        GameObject& o = Spawn(c.shape, {x += 10, 0});
        auto* body = o.AddComponent<Body>();
        body->mass = 2.5f;
        body->gravityScale = 0;
        c.add(o);
        // An impulse changes the velocity at once, so no frame is needed before reading it: 5 /
        // 2.5 = 2.
        body->AddForce({5, 0}, ForceMode::Impulse);
        EXPECT_NEAR(body->velocity().x, 2.0f, 1e-4f);
    }
}

// A mass below 0 is a content fault, told once and naming the field; the body then weighs 1.
TEST_F(PhysicsWorldTest, ANegativeMassIsAContentErrorAndWeighsOne) {
    korvex::test::LogCapture log;
    GameObject& o = Spawn("Crate", {0, 0});
    auto* body = o.AddComponent<Body>();
    body->mass = -3;
    body->gravityScale = 0;
    AddBox(o, {1, 1});
    // A second shape gives the body another occasion to work out its mass, and the error must
    // still be logged a single time.
    AddBox(o, {1, 1}).SetOffset({0, 2});
    body->AddForce({5, 0}, ForceMode::Impulse);
    // With a weight of 1 the impulse of 5 gives a speed of 5.
    EXPECT_NEAR(body->velocity().x, 5.0f, 1e-4f);
    const auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Body on \"Crate\": field \"mass\": -3"), std::string::npos) << errors[0];
}

TEST_F(PhysicsWorldTest, ContinuousForceAcceleratesImpulseKicks) {
    GameObject& pushed = Spawn("Pushed", {0, 0});
    auto* a = pushed.AddComponent<Body>();
    a->mass = 2;
    a->gravityScale = 0;
    AddBox(pushed, {1, 1});
    // The force is applied again in every physics step, since it acts over one step. 4 / 2 gives
    // an acceleration of 2, which over 50 steps of 0.02 s adds up to a speed of 2.
    pushed.AddComponent<PhysicsDriver>()->step = [a] { a->AddForce({4, 0}); };

    GameObject& kicked = Spawn("Kicked", {0, 10});
    auto* b = kicked.AddComponent<Body>();
    b->mass = 2;
    b->gravityScale = 0;
    AddBox(kicked, {1, 1});
    // One impulse of the same size gives 4 / 2 = 2 straight away, and with no gravity or drag the
    // speed stays there.
    b->AddForce({4, 0}, ForceMode::Impulse);

    engine.StepFrames(60);  // 1 s: 50 steps of 0.02 s
    EXPECT_NEAR(a->velocity().x, 2.0f * Time::kFixedStep * 50, 1e-3f);
    EXPECT_NEAR(b->velocity().x, 2.0f, 1e-4f);
}

TEST_F(PhysicsWorldTest, GravityScaleDragAndFixedRotationApply) {
    GameObject& floating = Spawn("Floating", {0, 0});
    auto* f = floating.AddComponent<Body>();
    f->gravityScale = 0;
    AddBox(floating, {1, 1});
    GameObject& dragged = Spawn("Dragged", {5, 0});
    auto* d = dragged.AddComponent<Body>();
    d->gravityScale = 0;
    d->linearDrag = 5;
    AddBox(dragged, {1, 1});
    d->SetVelocity({10, 0});
    GameObject& upright = Spawn("Upright", {10, 0});
    auto* u = upright.AddComponent<Body>();
    u->fixedRotation = true;
    u->gravityScale = 0;
    AddBox(upright, {1, 1});
    u->AddTorque(50, ForceMode::Impulse);

    engine.StepFrames(60);
    EXPECT_EQ(floating.transform().position2D(), Vec2(0, 0));
    // Drag of 5 cuts the speed roughly by a factor of e^5 in a second, from 10 to about 0.1, so 1
    // is a generous limit.
    EXPECT_LT(d->velocity().x, 1.0f);
    // Exact zero is right here: a body with fixed rotation must ignore the torque, not just resist
    // it.
    EXPECT_EQ(u->angularVelocity(), 0.0f);
}

TEST_F(PhysicsWorldTest, WritingTheTransformTeleportsTheBody) {
    Ground();
    GameObject& crate = Spawn("Crate", {0, 0.5f});
    auto* body = crate.AddComponent<Body>();
    AddBox(crate, {1, 1});
    engine.StepFrames(30);
    // The crate has already come to rest on the ground, so this also checks that a settled body
    // follows a written transform.
    crate.transform().SetPosition(Vec2(10, 5));
    crate.transform().SetRotation(30);
    engine.StepFrames(2);  // at least one physics step
    EXPECT_NEAR(body->position().x, 10, 1e-4f);
    EXPECT_NEAR(body->position().y, 5, 0.05f);
    // Being a little below 5 shows that gravity has acted since the write, so the body was moved
    // and then simulated on, not merely placed.
    EXPECT_LT(body->position().y, 5);
    EXPECT_NEAR(body->rotation(), 30, 1e-3f);
    EXPECT_NEAR(crate.transform().position().x, 10, 1e-4f);
}

TEST_F(PhysicsWorldTest, ChildBodyOfAMovedParentIsCarried) {
    GameObject& parent = Spawn("Parent", {0, 0});
    GameObject& child = Spawn("Child", {1, 0}, &parent);
    auto* body = child.AddComponent<Body>();
    body->gravityScale = 0;
    AddBox(child, {1, 1});
    engine.StepFrames(2);
    // Just the parent is written. The child's local offset (1, 0) puts it at (6, 5), and its body
    // has to follow although nobody wrote to the child.
    parent.transform().SetPosition(Vec2(5, 5));
    engine.StepFrames(2);
    EXPECT_NEAR(body->position().x, 6, 1e-4f);
    EXPECT_NEAR(body->position().y, 5, 1e-4f);
}

TEST_F(PhysicsWorldTest, KinematicBodyMovesByItsVelocityOnly) {
    Ground();
    GameObject& platform = Spawn("Platform", {0, 3});
    auto* body = platform.AddComponent<Body>();
    body->bodyType = BodyType::Kinematic;
    AddBox(platform, {2, 0.5f});
    body->SetVelocity({1, 0});
    engine.StepFrames(60);
    // A speed of 1 over 50 steps of 0.02 s gives 1. The height stays at 3 with the gravity scale
    // left alone, because gravity doesn't act on a kinematic body.
    EXPECT_NEAR(platform.transform().position().x, 50 * Time::kFixedStep, 1e-4f);
    EXPECT_NEAR(platform.transform().position().y, 3, 1e-6f);
}

// A platform moved by writing its transform every frame, as a mover does: the write is reached
// by velocity over the step, so a crate resting on it is carried along by friction, and a turn
// written across 360° goes the short way instead of flinging the crate.
TEST_F(PhysicsWorldTest, KinematicBodyMovedByItsTransformCarriesWhatRestsOnIt) {
    GameObject& platform = Spawn("Platform", {0, 0});
    platform.transform().SetRotation(359);
    auto* deck = platform.AddComponent<Body>();
    deck->bodyType = BodyType::Kinematic;
    AddBox(platform, {6, 0.5f});
    // The platform's top is at 0.25 and the crate is 1 high, so at 0.75 it starts in contact and
    // has no drop to recover from.
    GameObject& crate = Spawn("Crate", {0, 0.75f});
    crate.AddComponent<Body>();
    AddBox(crate, {1, 1});
    engine.StepFrames(30);  // settled
    const Vec2 crateStart = crate.transform().position2D();

    float x = 0;
    float degrees = 359;
    float crateAtSpeed = 0;
    for (int frame = 0; frame < 90; ++frame) {
        x += 0.03f;
        // Starting at 359 with 0.05 a frame, the angle wraps to about 0 after some 20 frames. Read
        // as a plain difference, that one write would be a turn of nearly -360 degrees within a
        // single step.
        degrees = std::fmod(degrees + 0.05f, 360.0f);
        platform.transform().SetPosition(Vec2(x, 0));
        platform.transform().SetRotation(degrees);
        engine.Step(Time::kFixedStep);                                     // one physics step per write
        if (frame == 59) crateAtSpeed = crate.transform().position2D().x;  // friction has caught up
    }
    EXPECT_NEAR(deck->position().x, x, 1e-5f) << "the platform stands where it was put";
    // Moving 0.03 in a step of 0.02 s reads as a speed of 1.5.
    EXPECT_NEAR(deck->velocity().x, 0.03f / Time::kFixedStep, 1e-2f) << "it reads as moving";
    // The platform has gone 60 * 0.03 = 1.8 by then. The crate may lag behind while friction
    // brings it up to speed, so the limit is 1.
    EXPECT_GT(crateAtSpeed - crateStart.x, 1.0f) << "the crate rode along";
    // Over the last 30 frames the crate should no longer lag, so it must cover the platform's own
    // 0.9.
    EXPECT_NEAR(crate.transform().position2D().x - crateAtSpeed, 30 * 0.03f, 0.02f)
        << "at the platform's speed";
    // This step comes with no write before it, so no velocity is left over from the last one.
    engine.Step(Time::kFixedStep);
    EXPECT_EQ(deck->velocity().x, 0) << "unwritten, it stops: its own velocity is back";
    EXPECT_NEAR(deck->position().x, x, 1e-5f);
    EXPECT_NEAR(crate.transform().position2D().y, crateStart.y, 0.05f);
}

TEST_F(PhysicsWorldTest, UnsimulatedBodyHangsAndComesBack) {
    GameObject& crate = Spawn("Crate", {0, 5});
    auto* body = crate.AddComponent<Body>();
    // The flag is set before the box is added, so the shape must stay out of the world from the
    // start.
    body->simulated = false;
    AddBox(crate, {1, 1});
    engine.StepFrames(30);
    EXPECT_EQ(crate.transform().position().y, 5);
    // The point is the crate's own centre, so a shape still in the world would be found here.
    EXPECT_EQ(PhysicsWorld::Current().OverlapPoint({0, 5}), nullptr);
    body->SetSimulated(true);
    engine.StepFrames(30);
    EXPECT_LT(crate.transform().position().y, 5);
}

TEST_F(PhysicsWorldTest, CollidersOnChildrenRideOnTheParentsBody) {
    Ground();
    GameObject& runner = Spawn("Runner", {0, 5});
    GameObject& feet = Spawn("Feet", {0, -1}, &runner);
    AddBox(feet, {1, 1});
    auto* body = runner.AddComponent<Body>();  // added after the collider: it adopts it
    ASSERT_EQ(feet.GetComponent<BoxCollider>()->attachedBody(), body);
    engine.StepFrames(180);
    // The feet's box rests with its centre at 0.5, and the runner stands 1 above it, so the runner
    // comes to 1.5.
    EXPECT_NEAR(runner.transform().position().y, 1.5f, 0.02f);
    EXPECT_NEAR(feet.transform().position().y, 0.5f, 0.02f);

    // Without its body the collider is detached but not removed: it stays in the world as scenery.
    body->SetEnabled(false);
    EXPECT_EQ(feet.GetComponent<BoxCollider>()->attachedBody(), nullptr);
    EXPECT_TRUE(feet.GetComponent<BoxCollider>()->IsInWorld());
}

TEST_F(PhysicsWorldTest, InactiveObjectsHaveNothingInTheWorld) {
    GameObject& crate = Spawn("Crate", {0, 0});
    crate.AddComponent<Body>();
    auto& box = AddBox(crate, {1, 1});
    PhysicsWorld& world = PhysicsWorld::Current();
    // The count is compared with itself before and after, so the test doesn't depend on what else
    // the world counts.
    int withCrate = world.BodyCount();
    crate.SetActive(false);
    EXPECT_FALSE(box.IsInWorld());
    EXPECT_EQ(world.BodyCount(), withCrate - 1);
    crate.SetActive(true);
    EXPECT_TRUE(box.IsInWorld());
    EXPECT_EQ(world.BodyCount(), withCrate);
}

TEST_F(PhysicsWorldTest, ObjectScaleScalesShapes) {
    GameObject& big = Spawn("Big", {0, 0});
    big.transform().SetLocalScale(Vec2(2, 3));
    AddBox(big, {1, 1});
    PhysicsWorld& world = PhysicsWorld::Current();
    // Scaled by (2, 3) the unit box reaches 1 to the side and 1.5 up, so this point is inside and
    // (1.1, 0) is outside.
    EXPECT_NE(world.OverlapPoint({0.9f, 1.4f}), nullptr);
    EXPECT_EQ(world.OverlapPoint({1.1f, 0}), nullptr);
    // Back at scale 1 the box reaches 0.5. The query must notice this without a frame in between.
    big.transform().SetLocalScale(Vec2(1, 1));
    EXPECT_EQ(world.OverlapPoint({0.9f, 1.4f}), nullptr);
}

// Positions and angles of a few bodies pushed by seeded random forces, as raw bits.
std::vector<uint32_t> RunSmallWorld(uint64_t seed) {
    EngineDef def;
    def.fixedFrameDelta = Time::kFixedStep;  // one physics step per frame
    // A run has an engine and a world of its own, so nothing from an earlier run can affect it.
    Engine engine(def);
    Ground();
    GameObject& wall = Spawn("Wall", {-10, 5});
    AddBox(wall, {1, 10});
    std::vector<Body*> bodies;
    for (int i = 0; i < 6; ++i) {
        GameObject& o =
            Spawn("Body" + std::to_string(i), {-6.0f + 2.2f * static_cast<float>(i), 2.0f + 1.5f * i});
        auto* body = o.AddComponent<Body>();
        body->mass = 1.0f + 0.3f * static_cast<float>(i);
        if (i % 2)
            o.AddComponent<CircleCollider>()->radius = 0.5f;
        else
            AddBox(o, {1, 0.8f});
        bodies.push_back(body);
    }
    // The lambda below may be copied when it is stored. A shared generator makes copies draw from
    // one sequence instead of starting it again.
    auto random = std::make_shared<Random>(seed);
    Spawn("Driver", {}).AddComponent<PhysicsDriver>()->step = [random, bodies] {
        // The braces matter: elements of a braced list are evaluated left to right, so x is drawn
        // before y. As plain function arguments the order would be up to the compiler and the
        // results could differ between builds.
        for (Body* b : bodies) b->AddForce({random->Range(-30.0f, 30.0f), random->Range(-5.0f, 25.0f)});
    };
    engine.StepFrames(3000);
    std::vector<uint32_t> bits;
    for (Body* b : bodies) {
        // Raw bits make the comparison exact, so a difference in the last place counts as a
        // failure and no tolerance can hide drift.
        bits.push_back(std::bit_cast<uint32_t>(b->position().x));
        bits.push_back(std::bit_cast<uint32_t>(b->position().y));
        bits.push_back(std::bit_cast<uint32_t>(b->rotation()));
    }
    return bits;
}

TEST(PhysicsDeterminismTest, SameSeedGivesBitIdenticalPosesAfter3000Steps) {
    // This test doesn't use the physics fixture, so it has to put the shared settings back to
    // their defaults itself.
    PhysicsSettings::ResetToDefaults();
    std::vector<uint32_t> first = RunSmallWorld(7);
    std::vector<uint32_t> second = RunSmallWorld(7);
    EXPECT_EQ(first, second);
    // A different seed must end differently. Otherwise equal results could just mean that the
    // forces had no effect.
    EXPECT_NE(first, RunSmallWorld(8));
}

TEST(PhysicsRegistrationTest, ContentCanNameEveryComponentAndField) {
    ComponentRegistry registry;
    RegisterPhysicsComponents(registry);
    struct Case {
        const char* type;
        const char* field;
    };
    const Case cases[] = {
        {"Body", "gravityScale"},      {"BoxCollider", "size"},          {"BoxCollider", "isTrigger"},
        {"CircleCollider", "radius"},  {"CapsuleCollider", "direction"}, {"PolygonCollider", "points"},
        {"EdgeCollider", "points"},    {"ChainCollider", "offset"},      {"FixedJoint", "connectedBody"},
        {"SliderJoint", "motorSpeed"}, {"SliderJoint", "anchor"},        {"DistanceJoint", "maxDistanceOnly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const ComponentType* type = registry.Find(c.type);
        // The lookup gives null for an unknown name, so the test stops here before the pointer is
        // used.
        ASSERT_NE(type, nullptr);
        EXPECT_NE(type->FindField(c.field), nullptr);
    }
    // A type that content can build carries a factory in `create`. Collider is registered too, but
    // its factory is empty, so it can be looked up and not built.
    ASSERT_TRUE(registry.Find("BoxCollider")->create);
    EXPECT_FALSE(registry.Find("Collider")->create) << "the base is abstract";
}

}  // namespace
