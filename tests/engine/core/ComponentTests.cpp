/*
 * Pins down the order in which components get their lifecycle calls, and what becomes of it when
 * objects are switched off, moved or destroyed at awkward moments. Recorders write their label and
 * the hook's name into one CallLog, and a test acts, steps the engine and compares the log with
 * the exact sequence it expects. Take hands back the calls and empties the log, so a bare Take
 * throws away what the set-up caused. Where the timing matters, a test puts a lambda into a
 * Recorder's on map under a hook's name, and it runs inside that hook.
 */
#include "engine/core/Component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/LifecycleRecorder.h"
#include "engine/core/Scene.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using korvex::test::CallLog;
using korvex::test::EngineFixture;
using korvex::test::Recorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One physics step per frame, so a frame's calls read the same every time.
constexpr float kOneStep = engine::Time::kFixedStep;

// The Record helpers attach a Recorder that writes to the shared log. On an active object in the
// live scene this logs OnCreate and OnEnable at once, which is why many tests empty the log before
// the part they care about.
class CoreLifecycleTest : public EngineFixture {
protected:
    Recorder& Record(GameObject& o, std::string label) {
        return *o.AddComponent<Recorder>(log, std::move(label));
    }
    Recorder& Record(std::string label) { return Record(Spawn(label), label); }

    CallLog log;
};

TEST_F(CoreLifecycleTest, OrderAcrossTwoObjects) {
    Recorder& a = Record("A");
    Record("B");
    EXPECT_THAT(log.Take(), ElementsAre("A.OnCreate", "A.OnEnable", "B.OnCreate", "B.OnEnable"));

    // Each phase runs through both objects before the next begins, so B starts before A takes its
    // first physics step.
    engine().Step(kOneStep);
    EXPECT_THAT(log.Take(), ElementsAre("A.OnStart", "B.OnStart", "A.OnPhysicsStep", "B.OnPhysicsStep",
                                        "A.OnFrame", "B.OnFrame", "A.OnLateFrame", "B.OnLateFrame"));

    engine().Step(kOneStep);
    EXPECT_THAT(log.Take(), ElementsAre("A.OnPhysicsStep", "B.OnPhysicsStep", "A.OnFrame", "B.OnFrame",
                                        "A.OnLateFrame", "B.OnLateFrame"));

    // Destroy only marks the object. A gets no more frame calls, B plays its whole frame, and A's
    // OnDisable and OnDestroy follow at the end.
    engine::Destroy(&a.gameObject());
    engine().Step(kOneStep);
    EXPECT_THAT(log.Take(),
                ElementsAre("B.OnPhysicsStep", "B.OnFrame", "B.OnLateFrame", "A.OnDisable", "A.OnDestroy"));
}

TEST_F(CoreLifecycleTest, OneActivationCreatesEverythingBeforeEnablingAnything) {
    // Scene singletons publish themselves in OnCreate; OnEnable elsewhere in the same load may use them.
    auto root = GameObject::Create("Root");
    Record(*root, "R1");
    Record(*root, "R2");
    GameObject& child = GameObject::CreateIn("Child", root.get());
    Record(child, "C");
    EXPECT_THAT(log.calls(), IsEmpty()) << "nothing runs outside a live scene";

    // The whole tree goes live here in two passes, parents before children: R1, R2 and C are
    // created, and only then is R1 enabled.
    scene().AddRoot(root);
    EXPECT_THAT(log.Take(), ElementsAre("R1.OnCreate", "R2.OnCreate", "C.OnCreate", "R1.OnEnable",
                                        "R2.OnEnable", "C.OnEnable"));
}

TEST_F(CoreLifecycleTest, InactiveObjectsAndDisabledComponentsWait) {
    GameObject& o = Spawn("O");
    // Comes before the Recorder is added, because on an active object OnCreate would run straight
    // away.
    o.SetActive(false);
    Recorder& r = Record(o, "R");
    engine().StepFrames(3);
    EXPECT_THAT(log.Take(), IsEmpty()) << "no OnCreate before the object is first active";

    // Switched off while the object is still inactive, so activation finds a disabled component:
    // it is created but not enabled.
    r.SetEnabled(false);
    o.SetActive(true);
    EXPECT_THAT(log.Take(), ElementsAre("R.OnCreate")) << "created though disabled";
    engine().StepFrames(3);
    EXPECT_THAT(log.Take(), IsEmpty()) << "no OnStart while disabled";

    // OnEnable comes inside this call, while OnStart waits for the next step.
    r.SetEnabled(true);
    EXPECT_THAT(log.Take(), ElementsAre("R.OnEnable"));
    engine().Step(kOneStep);
    EXPECT_THAT(log.Take(), ElementsAre("R.OnStart", "R.OnPhysicsStep", "R.OnFrame", "R.OnLateFrame"));
}

// Steps run in creation order, not start order: one created first and enabled late steps
// before those created after it that have been running all along.
TEST_F(CoreLifecycleTest, ALateStarterStepsInCreationOrder) {
    Recorder& late = Record("Late");
    // Disabled before the first step, so it has been created but has not started when B and C
    // begin running.
    late.SetEnabled(false);
    Record("B");
    Record("C");
    engine().Step(kOneStep);
    log.Take();

    // OnEnable is logged at once. OnStart opens the next step, and from then on Late goes ahead of
    // B and C in each phase.
    late.SetEnabled(true);
    engine().Step(kOneStep);
    EXPECT_THAT(log.Take(), ElementsAre("Late.OnEnable", "Late.OnStart", "Late.OnPhysicsStep",
                                        "B.OnPhysicsStep", "C.OnPhysicsStep", "Late.OnFrame", "B.OnFrame",
                                        "C.OnFrame", "Late.OnLateFrame", "B.OnLateFrame", "C.OnLateFrame"));
}

TEST_F(CoreLifecycleTest, EnableFollowsEnabledAndActiveInHierarchy) {
    GameObject& parent = Spawn("P");
    GameObject& child = Spawn("C", &parent);
    Recorder& r = Record(child, "R");
    engine().Step(kOneStep);
    log.Take();

    parent.SetActive(false);
    EXPECT_THAT(log.Take(), ElementsAre("R.OnDisable"));
    // Changes the component's own flag while its parent already holds it off. Nothing is called,
    // but the flag must still count when the parent comes back.
    r.SetEnabled(false);
    parent.SetActive(true);
    EXPECT_THAT(log.Take(), IsEmpty()) << "still disabled";
    // The log is not read until after the two SetActive calls below, so the expectation covers
    // three changes: enabled, object off, object on.
    r.SetEnabled(true);
    child.SetActive(false);
    child.SetActive(true);
    EXPECT_THAT(log.Take(), ElementsAre("R.OnEnable", "R.OnDisable", "R.OnEnable"));
    engine().Step(kOneStep);
    EXPECT_THAT(log.Take(), ElementsAre("R.OnPhysicsStep", "R.OnFrame", "R.OnLateFrame"))
        << "no second OnStart";
    EXPECT_TRUE(r.isActiveAndEnabled());
}

TEST_F(CoreLifecycleTest, AnOnCreateThatSwitchesItsObjectOffHoldsBackTheRest) {
    auto root = GameObject::Create("Root");
    Recorder& first = Record(*root, "R1");
    Record(*root, "R2");
    Record(GameObject::CreateIn("Child", root.get()), "C");
    // Switches the root off in the middle of the pass that creates the tree. R2 and C have not
    // been created yet, and R1 must not go on to OnEnable.
    first.on["OnCreate"] = [](Recorder& self) { self.gameObject().SetActive(false); };
    scene().AddRoot(root);
    EXPECT_THAT(log.Take(), ElementsAre("R1.OnCreate"));
    first.on.clear();
    // Activation takes up where it stopped: R1 is not created a second time, R2 and C are, and
    // then all three are enabled.
    root->SetActive(true);
    EXPECT_THAT(log.Take(),
                ElementsAre("R2.OnCreate", "C.OnCreate", "R1.OnEnable", "R2.OnEnable", "C.OnEnable"));
}

TEST_F(CoreLifecycleTest, ReparentingFollowsTheNewParentsState) {
    GameObject& off = Spawn("Off");
    off.SetActive(false);
    GameObject& o = Spawn("O");
    Record(o, "R");
    log.Take();
    // The object's own active flag stays on; it is the inactive parent that disables R, within
    // this call.
    o.SetParent(&off);
    EXPECT_THAT(log.Take(), ElementsAre("R.OnDisable"));
    // A null parent makes the object a root again, and it must still belong to the scene.
    o.SetParent(nullptr);
    EXPECT_THAT(log.Take(), ElementsAre("R.OnEnable"));
    EXPECT_EQ(o.scene(), &scene());
}

TEST_F(CoreLifecycleTest, ComponentAddedDuringAFrameStartsNextFrameBeforeItsFirstStep) {
    Recorder& a = Record("A");
    engine().Step(kOneStep);
    log.Take();
    a.on["OnFrame"] = [&](Recorder& self) {
        // The hook removes itself so that New is added once and not again in the next frame.
        self.on.erase("OnFrame");
        Record(self.gameObject(), "New");
    };
    // New is created and enabled on the spot but gets no OnLateFrame in this frame, because it has
    // not started yet.
    engine().Step(kOneStep);
    EXPECT_THAT(log.Take(),
                ElementsAre("A.OnPhysicsStep", "A.OnFrame", "New.OnCreate", "New.OnEnable", "A.OnLateFrame"));
    engine().Step(kOneStep);
    EXPECT_THAT(log.Take(), ElementsAre("New.OnStart", "A.OnPhysicsStep", "New.OnPhysicsStep", "A.OnFrame",
                                        "New.OnFrame", "A.OnLateFrame", "New.OnLateFrame"));
}

TEST_F(CoreLifecycleTest, StartComesBeforeTheFirstPhysicsStepEvenWithoutAFrame) {
    Record("A");
    // Three fixed steps' worth of time in one call gives three physics steps but a single frame,
    // with OnStart once before them.
    engine().Step(kOneStep * 3);
    EXPECT_THAT(log.Take(), ElementsAre("A.OnCreate", "A.OnEnable", "A.OnStart", "A.OnPhysicsStep",
                                        "A.OnPhysicsStep", "A.OnPhysicsStep", "A.OnFrame", "A.OnLateFrame"));
}

// One way of destroying an object in mid-frame: destroyer is the label of the Recorder that
// destroys the other, hook is where it does so, and frame is the log expected from that step with
// the physics calls left out.
struct MidFrameCase {
    const char* name;
    const char* destroyer;
    const char* hook;
    std::vector<std::string> frame;
};

// The rule: once Destroy is called the object gets no further frame calls; OnDisable and
// OnDestroy come at the end of that frame, and Refs read empty after it.
TEST_F(CoreLifecycleTest, DestroyInTheMiddleOfAFrame) {
    const MidFrameCase cases[] = {
        {"before its turn", "A", "OnFrame", {"A.OnFrame", "A.OnLateFrame", "B.OnDisable", "B.OnDestroy"}},
        {"after its turn",
         "B",
         "OnFrame",
         {"A.OnFrame", "B.OnFrame", "B.OnLateFrame", "A.OnDisable", "A.OnDestroy"}},
        {"in late frame",
         "A",
         "OnLateFrame",
         {"A.OnFrame", "B.OnFrame", "A.OnLateFrame", "B.OnDisable", "B.OnDestroy"}},
        {"in a physics step",
         "A",
         "OnPhysicsStep",
         {"A.OnFrame", "A.OnLateFrame", "B.OnDisable", "B.OnDestroy"}},
    };
    // Each turn records a new pair and gets rid of both, the victim in the step under test and the
    // destroyer at the end, so no case sees objects of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder& a = Record("A");
        Recorder& b = Record("B");
        Recorder& destroyer = std::string(c.destroyer) == "A" ? a : b;
        Recorder& victim = &destroyer == &a ? b : a;
        // Gets the OnStart calls out of the way, so that the next step logs frame calls and
        // teardown only.
        engine().Step(kOneStep);
        log.Take();

        auto victimRef = victim.gameObject().RefTo();
        auto victimComponent = victim.RefTo<Recorder>();
        GameObject* victimObject = &victim.gameObject();
        // The captured pointer is good only until the victim goes at the end of the frame. The
        // hook clears itself so that it cannot run again with it.
        destroyer.on[c.hook] = [victimObject](Recorder& self) {
            engine::Destroy(victimObject);
            self.on.clear();
        };
        engine().Step(kOneStep);
        // When B destroys A from OnFrame, A has already had its own OnFrame, so that call stays in
        // the list, but A.OnLateFrame is missing.
        EXPECT_EQ(log.TakeWithoutPhysics(), c.frame);
        EXPECT_FALSE(victimRef);
        EXPECT_FALSE(victimComponent);

        engine::Destroy(&destroyer.gameObject());
        engine().Step(kOneStep);
        log.Take();
    }
}

TEST_F(CoreLifecycleTest, DestroyingAnotherDuringOnDestroy) {
    Recorder& a = Record("A");
    Recorder& b = Record("B");
    auto bRef = b.gameObject().RefTo();
    GameObject* bObject = &b.gameObject();
    // Runs while the end-of-frame teardown is already under way. B must go in that same teardown,
    // after A, and not a frame later.
    a.on["OnDestroy"] = [bObject](Recorder&) { engine::Destroy(bObject); };
    log.Take();
    engine::Destroy(&a.gameObject());
    engine().StepFrames(1);
    EXPECT_THAT(log.TakeWithoutPhysics(),
                ElementsAre("B.OnStart", "B.OnFrame", "B.OnLateFrame", "A.OnDisable", "A.OnDestroy",
                            "B.OnDisable", "B.OnDestroy"))
        << "A, destroyed before its first frame, never starts";
    EXPECT_FALSE(bRef);
}

TEST_F(CoreLifecycleTest, ChildrenGoWithTheirParent) {
    GameObject& parent = Spawn("P");
    GameObject& child = Spawn("C", &parent);
    Record(parent, "P");
    Record(child, "C");
    auto childRef = child.RefTo();
    engine().Step(kOneStep);
    log.Take();
    engine::Destroy(&parent);
    // The mark reaches the children as soon as the parent is destroyed, before any step.
    EXPECT_TRUE(child.IsPendingDestroy());
    engine().Step(kOneStep);
    // OnDisable goes through the whole tree before the first OnDestroy, and in both passes the
    // child comes before its parent.
    EXPECT_THAT(log.Take(), ElementsAre("C.OnDisable", "P.OnDisable", "C.OnDestroy", "P.OnDestroy"));
    EXPECT_FALSE(childRef);
}

// Has no behaviour; it is there to be looked up by type.
struct Body : engine::Component {};

TEST_F(CoreLifecycleTest, SiblingsStayFindableWhileTheirObjectIsTornDown) {
    // A collider leaving with its body must still find the body to unregister from it.
    GameObject& o = Spawn("O");
    Recorder& r = Record(o, "R");
    Body* body = o.AddComponent<Body>();
    Body* seenInDisable = nullptr;
    Body* seenInDestroy = nullptr;
    r.on["OnDisable"] = [&](Recorder& self) { seenInDisable = self.GetComponent<Body>(); };
    r.on["OnDestroy"] = [&](Recorder& self) { seenInDestroy = self.GetComponent<Body>(); };
    engine::Destroy(&o);
    // Destroying the object does not hide its components from lookup, unlike destroying a
    // component by itself.
    EXPECT_EQ(o.GetComponent<Body>(), body);
    engine().StepFrames(1);
    EXPECT_EQ(seenInDisable, body);
    EXPECT_EQ(seenInDestroy, body);
}

TEST_F(CoreLifecycleTest, DestroyingOneComponentKeepsTheObject) {
    GameObject& o = Spawn("O");
    Recorder& r = Record(o, "R");
    auto ref = r.RefTo<Recorder>();
    engine().Step(kOneStep);
    log.Take();
    engine::Destroy(&r);
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr) << "a component on its way out is not handed out again";
    // Lookup by type fails at once, but a Ref already held stays good until the component goes at
    // the end of the frame.
    EXPECT_TRUE(ref);
    engine().Step(kOneStep);
    EXPECT_THAT(log.Take(), ElementsAre("R.OnDisable", "R.OnDestroy"));
    EXPECT_FALSE(ref);
    EXPECT_TRUE(o.components().empty());
    EXPECT_FALSE(o.IsPendingDestroy());
}

TEST_F(CoreLifecycleTest, ComponentAddedToADyingObjectNeverComesAlive) {
    GameObject& o = Spawn("O");
    engine::Destroy(&o);
    // The object still accepts the component, which takes on the pending state. It is never
    // created, so it gets no OnDisable or OnDestroy either.
    Recorder& late = Record(o, "Late");
    EXPECT_TRUE(late.IsPendingDestroy());
    engine().StepFrames(2);
    EXPECT_THAT(log.Take(), IsEmpty());
}

TEST_F(CoreLifecycleTest, ObjectDroppedWithoutDestroyLeavesNothingBehind) {
    // Moving a live object out of every scene and letting go of it must not leave the engine
    // calling into freed memory.
    auto holder = GameObject::Create("Holder");
    GameObject& o = Spawn("O");
    Record(o, "R");
    engine().Step(kOneStep);
    o.SetParent(holder.get());
    // The log still holds the calls from creation and from the step above, so this looks for the
    // one entry instead of comparing the list.
    EXPECT_THAT(log.Take(), testing::Contains("R.OnDisable"));
    // Frees O along with its parent, so o must not be touched from here on. The empty log below
    // shows that not even OnDestroy is called on this path.
    holder.reset();
    engine().StepFrames(3);
    EXPECT_THAT(log.Take(), IsEmpty());
}

}  // namespace
