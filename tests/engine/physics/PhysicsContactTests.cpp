/*
 * Drops, moves, disables and destroys colliders in a small physics scene and checks which contact
 * messages arrive, at whom and in what order. Listeners attached to the objects append their lines
 * to one shared log, which a test compares whole, so a missing, extra or reordered message fails
 * it. Tests often clear the log after the setup phase to look at a single event. The frame counts
 * leave time for falls and for physics steps, which do not fall on every frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Body.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using namespace engine;
using Log = std::vector<std::string>;
using korvex::test::Spawn;

// The component is already attached when its fields are written, so Rebuild is called to make the
// shape follow the new size and trigger flag.
BoxCollider& AddBox(GameObject& o, Vec2 size = {1, 1}, bool trigger = false) {
    auto* box = o.AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    box->Rebuild();
    return *box;
}

// A gravityScale of 0 lets a dynamic body hang in place, which keeps it inside a zone until a test
// acts on it.
Body& AddBody(GameObject& o, BodyType type = BodyType::Dynamic, float gravityScale = 1) {
    auto* body = o.AddComponent<Body>();
    body->bodyType = type;
    body->gravityScale = gravityScale;
    body->SetBodyType(type);
    return *body;
}

// Writes "Object: what Other" lines into a log shared by the whole scene, in delivery order.
class ContactLog : public Component {
public:
    // Must be set before the first contact, because Write uses it without a check; Listen does
    // this.
    Log* log = nullptr;
    // Copies of the enter events, kept so a test can examine them after the callback has returned.
    // Exits are logged but not stored here.
    std::vector<Collision> collisions;
    // Optional. It runs after the line is written, so the log has the entry even when the hook
    // destroys the object.
    std::function<void(Collider&)> onTriggerEnter;

protected:
    void OnTriggerEnter(Collider& other) override {
        Write("trigger enter", other);
        if (onTriggerEnter) onTriggerEnter(other);
    }
    void OnTriggerExit(Collider& other) override { Write("trigger exit", other); }
    void OnCollisionEnter(const Collision& c) override {
        Write("collision enter", *c.collider);
        collisions.push_back(c);
    }
    void OnCollisionExit(const Collision& c) override { Write("collision exit", *c.collider); }

private:
    void Write(const char* what, Collider& other) {
        log->push_back(gameObject().name() + ": " + what + " " + other.gameObject().name());
    }
};

class PhysicsContactTest : public ::testing::Test {
protected:
    // Reset before as well as after, so a test neither inherits changed settings nor passes them
    // on.
    void SetUp() override { PhysicsSettings::ResetToDefaults(); }
    void TearDown() override { PhysicsSettings::ResetToDefaults(); }

    ContactLog& Listen(GameObject& o) {
        auto* l = o.AddComponent<ContactLog>();
        l->log = &log;
        return *l;
    }
    // A 40-wide slab whose top is at y = 0.
    GameObject& Ground() {
        GameObject& g = Spawn("Ground", {0, -0.5f});
        AddBox(g, {40, 1});
        return g;
    }

    Log log;  // declared first: it outlives the engine and the listeners writing to it
    Engine engine;
};

TEST_F(PhysicsContactTest, LandingBodyAndGroundBothHearTheCollision) {
    GameObject& ground = Ground();
    ContactLog& groundLog = Listen(ground);
    GameObject& crate = Spawn("Crate", {0, 3});
    AddBody(crate);
    AddBox(crate);
    ContactLog& crateLog = Listen(crate);
    // The crate's underside starts at 2.5, a fall of about 0.7 s, so it has landed well within the
    // second.
    engine.StepFrames(60);
    ASSERT_EQ(log, (Log{"Ground: collision enter Crate", "Crate: collision enter Ground"}));

    const Collision& hit = crateLog.collisions.at(0);
    EXPECT_EQ(&hit.collider->gameObject(), &ground);
    EXPECT_EQ(&hit.ownCollider->gameObject(), &crate);
    // For each listener the normal points from the other object towards itself: up for the crate,
    // down for the ground.
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0, 0.05f);
    // Falling 2.5 units under 9.81 gives about 7 units a second, well past the limit of 5. It is
    // the speed at impact, not the rest that follows.
    EXPECT_LT(hit.relativeVelocity.y, -5);
    // Negative because the two were approaching: the velocity runs against the normal.
    EXPECT_LT(Vec2::Dot(hit.relativeVelocity, hit.normal), 0);
    EXPECT_GT(hit.contactCount, 0);
    const Collision& seen = groundLog.collisions.at(0);
    EXPECT_NEAR(seen.normal.y, -1, 1e-3f);
    // The ground sees the same impact with the sign turned round.
    EXPECT_GT(seen.relativeVelocity.y, 5);

    log.clear();
    crate.transform().SetPosition(Vec2(0, 10));
    // Two frames, because a physics step of 0.02 s is longer than a frame and a single frame may
    // pass without one.
    engine.StepFrames(2);
    EXPECT_EQ(log, (Log{"Ground: collision exit Crate", "Crate: collision exit Ground"}));
}

// The zone spans y = 4 to 6 and nothing lies below it. In two seconds the crate falls almost 20
// units, so it passes right through; a trigger reports without holding it up.
TEST_F(PhysicsContactTest, BodyFallingThroughATriggerEntersThenLeaves) {
    GameObject& zone = Spawn("Zone", {0, 5});
    AddBox(zone, {4, 2}, true);
    Listen(zone);
    GameObject& crate = Spawn("Crate", {0, 9});
    AddBody(crate);
    AddBox(crate);
    Listen(crate);
    engine.StepFrames(120);
    EXPECT_EQ(log, (Log{"Zone: trigger enter Crate", "Crate: trigger enter Zone", "Zone: trigger exit Crate",
                        "Crate: trigger exit Zone"}));
    EXPECT_LT(crate.transform().position().y, 0);
}

// One way of ending an overlap, with the exact lines it must leave in the log.
struct RemovalCase {
    const char* what;
    std::function<void(GameObject& zone, GameObject& crate)> act;
    Log expected;
};

TEST_F(PhysicsContactTest, LeavingTheWorldSendsExitsToWhoIsStillThere) {
    // The rows differ in who can still listen. Disabling a collider or the simulation leaves both
    // objects active, so both hear the exit. A deactivated or destroyed object hears nothing, and
    // its partner is still told.
    const RemovalCase cases[] = {
        {"zone collider disabled",
         [](GameObject& z, GameObject&) { z.GetComponent<BoxCollider>()->SetEnabled(false); },
         {"Zone: trigger exit Crate", "Crate: trigger exit Zone"}},
        {"crate collider disabled",
         [](GameObject&, GameObject& c) { c.GetComponent<BoxCollider>()->SetEnabled(false); },
         {"Zone: trigger exit Crate", "Crate: trigger exit Zone"}},
        {"crate taken out of the simulation",
         [](GameObject&, GameObject& c) { c.GetComponent<Body>()->SetSimulated(false); },
         {"Zone: trigger exit Crate", "Crate: trigger exit Zone"}},
        {"crate deactivated",
         [](GameObject&, GameObject& c) { c.SetActive(false); },
         {"Zone: trigger exit Crate"}},
        {"crate destroyed", [](GameObject&, GameObject& c) { Destroy(&c); }, {"Zone: trigger exit Crate"}},
        {"zone destroyed", [](GameObject& z, GameObject&) { Destroy(&z); }, {"Crate: trigger exit Zone"}},
        {"crate's listener disabled",
         [](GameObject&, GameObject& c) {
             // The listener goes first, so it is already off when the collider's removal causes
             // the exit. Its object stays active, which shows that a disabled component is passed
             // over by itself.
             c.GetComponent<ContactLog>()->SetEnabled(false);
             c.GetComponent<BoxCollider>()->SetEnabled(false);
         },
         {"Zone: trigger exit Crate"}},
    };
    float x = 0;
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Objects from earlier cases may remain, so each pair gets its own place 20 units on, far
        // beyond the 4 unit zones.
        x += 20;
        GameObject& zone = Spawn("Zone", {x, 0});
        AddBox(zone, {4, 4}, true);
        Listen(zone);
        GameObject& crate = Spawn("Crate", {x, 0});
        AddBody(crate, BodyType::Dynamic, 0);
        AddBox(crate);
        Listen(crate);
        engine.StepFrames(3);
        ASSERT_EQ(log, (Log{"Zone: trigger enter Crate", "Crate: trigger enter Zone"}));
        log.clear();
        c.act(zone, crate);
        engine.StepFrames(1);
        EXPECT_EQ(log, c.expected);
        // Comparing again later catches an exit that is sent twice or arrives late.
        engine.StepFrames(3);
        EXPECT_EQ(log, c.expected) << "nothing more follows";
        log.clear();
    }
}

// The diamond dies inside its own enter callback. The runner must still get its enter and then an
// exit, while the diamond, being gone, gets no exit of its own.
TEST_F(PhysicsContactTest, PickupDestroyedOnEnterStillSaysGoodbye) {
    GameObject& diamond = Spawn("Diamond", {0, 0});
    AddBox(diamond, {1, 1}, true);
    // Capturing the diamond by reference is enough: the hook belongs to a component on that same
    // object and cannot run after it.
    Listen(diamond).onTriggerEnter = [&diamond](Collider&) { Destroy(&diamond); };
    GameObject& runner = Spawn("Runner", {0, 3});
    AddBody(runner);
    AddBox(runner);
    Listen(runner);
    engine.StepFrames(60);
    EXPECT_EQ(log, (Log{"Diamond: trigger enter Runner", "Runner: trigger enter Diamond",
                        "Runner: trigger exit Diamond"}));
}

TEST_F(PhysicsContactTest, MovingTriggersDetectStaticScenery) {
    GameObject& ground = Ground();
    Listen(ground);

    // A kinematic sweeper with a solid part and a trigger part: only the trigger reports, and
    // never its own solid part.
    GameObject& sweeper = Spawn("Sweeper", {0, 3});
    // A kinematic body follows its velocity and is neither pulled by gravity nor stopped by the
    // ground, so it can sink into the slab.
    Body& body = AddBody(sweeper, BodyType::Kinematic);
    AddBox(sweeper, {0.5f, 0.5f});
    AddBox(sweeper, {2, 2}, true);
    Listen(sweeper);
    // Two seconds at 2 down take it from y = 3 to -1. The trigger reaches 1 below the centre and
    // meets the ground half way; the solid part enters it later without adding a line.
    body.SetVelocity({0, -2});
    engine.StepFrames(120);
    EXPECT_EQ(log, (Log{"Ground: trigger enter Sweeper", "Sweeper: trigger enter Ground"}));
    log.clear();
    // One second at 4 up returns it to y = 3, with the trigger clear of the ground.
    body.SetVelocity({0, 4});
    engine.StepFrames(60);
    EXPECT_EQ(log, (Log{"Ground: trigger exit Sweeper", "Sweeper: trigger exit Ground"}));
    log.clear();

    // Scenery trigger moved by its transform (an animated gate) onto the ground.
    GameObject& gate = Spawn("Gate", {10, 5});
    AddBox(gate, {1, 1}, true);
    Listen(gate);
    engine.StepFrames(5);
    // Hovering at y = 5 the gate touches nothing, so the lines below can come only from the move.
    EXPECT_TRUE(log.empty());
    gate.transform().SetPosition(Vec2(10, 0));
    engine.StepFrames(3);
    EXPECT_EQ(log, (Log{"Ground: trigger enter Gate", "Gate: trigger enter Ground"}));
}

TEST_F(PhysicsContactTest, DoorSwitchedToTriggerLetsTheBodyThrough) {
    GameObject& door = Spawn("Door", {0, -0.5f});
    BoxCollider& doorBox = AddBox(door, {4, 1});
    Listen(door);
    GameObject& runner = Spawn("Runner", {0, 0.5f});
    AddBody(runner);
    AddBox(runner);
    engine.StepFrames(30);
    EXPECT_NEAR(runner.transform().position().y, 0.5f, 0.02f);
    // Drops the landing message, so the log starts at the switch. The runner has no listener,
    // which is why just the door's lines appear.
    log.clear();

    doorBox.SetTrigger(true);
    engine.StepFrames(60);
    EXPECT_LT(runner.transform().position().y, -2);
    // The touching pair changes kind: the solid contact has to end before the trigger overlap
    // begins, and the overlap ends once the runner has dropped below the door.
    EXPECT_EQ(
        log, (Log{"Door: collision exit Runner", "Door: trigger enter Runner", "Door: trigger exit Runner"}));
}

TEST_F(PhysicsContactTest, LayerMatrixDecidesWhatTouches) {
    GameObject& ground = Ground();
    ground.SetLayer(Layers::kScenario);
    // Ground() made the collider before the layer was set, so its filter has to be refreshed. The
    // two bodies get their layer before their collider and need no such call.
    ground.GetComponent<BoxCollider>()->RefreshFilter();
    GameObject& runner = Spawn("Runner", {0, 0.5f});
    runner.SetLayer(Layers::kRunner);
    AddBody(runner);
    AddBox(runner);
    GameObject& ghost = Spawn("Ghost", {5, 0.5f});
    ghost.SetLayer(Layers::kPassthrough);
    AddBody(ghost);
    AddBox(ghost);
    engine.StepFrames(30);
    EXPECT_NEAR(runner.transform().position().y, 0.5f, 0.02f);
    // The ghost rests on the ground at first, which makes its later fall the result of the layer
    // change.
    EXPECT_NEAR(ghost.transform().position().y, 0.5f, 0.02f);

    // The matrix changes under resting bodies; a moving body changes its own layer.
    Layers::SetCollision(Layers::kRunner, Layers::kScenario, false);
    // No RefreshFilter follows here; the new layer must take effect without it.
    ghost.SetLayer(Layers::kRunner);
    engine.StepFrames(60);
    EXPECT_LT(runner.transform().position().y, -1);
    EXPECT_LT(ghost.transform().position().y, -1);
}

// Feet has a collider but no body of its own and moves with the runner. Its contact is reported to
// both objects, while the ground hears it once, under the name of the collider's object.
TEST_F(PhysicsContactTest, ChildCollidersReportToTheirObjectAndToTheBodys) {
    Listen(Ground());
    GameObject& runner = Spawn("Runner", {0, 3});
    AddBody(runner);
    GameObject& feet = Spawn("Feet", {0, -0.5f}, &runner);
    auto& feetBox = AddBox(feet);
    Listen(runner);
    Listen(feet);
    engine.StepFrames(60);
    EXPECT_EQ(log, (Log{"Ground: collision enter Feet", "Feet: collision enter Ground",
                        "Runner: collision enter Ground"}));
    ASSERT_EQ(runner.GetComponent<ContactLog>()->collisions.size(), 1u);
    // The runner is told which of its parts was hit: the child's box, not something on the runner
    // itself.
    EXPECT_EQ(runner.GetComponent<ContactLog>()->collisions[0].ownCollider, &feetBox);
}

TEST_F(PhysicsContactTest, ShapeRebuiltInPlaceMakesNoNoise) {
    Listen(Ground());
    GameObject& crate = Spawn("Crate", {0, 0.5f});
    AddBody(crate);
    BoxCollider& box = AddBox(crate);
    engine.StepFrames(30);
    log.clear();
    // Just the width changes, so the underside stays at y = 0. Replacing the shape must not appear
    // as an exit followed by a new enter.
    box.SetSize({1.02f, 1});  // still touching the ground
    engine.StepFrames(5);
    // The message is built only when the check fails, so front() is not called on an empty log.
    EXPECT_TRUE(log.empty()) << log.front();
}

}  // namespace
