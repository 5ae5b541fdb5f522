/*
 * Checks how objects are searched, kept and torn down as scenes change, by attaching recorders
 * that write their lifecycle calls to one shared log and comparing it with an exact ordered list.
 * A typical test spawns objects through the fixture, steps the engine to get start-up calls over
 * with, empties the log with Take, and then performs the switch it wants to measure. Log order
 * therefore matters as much as content, and a Take left out or misplaced changes the expected
 * list. Searches are compared by label, in the order in which they return their results.
 */
#include "engine/core/Scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/LifecycleRecorder.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Scene;
using korvex::test::CallLog;
using korvex::test::EngineFixture;
using korvex::test::Recorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Marker : public engine::Component {};

// Keeps the order of the search result, so ElementsAre on the labels checks the order as well as
// the membership.
std::vector<std::string> Labels(const std::vector<Recorder*>& found) {
    std::vector<std::string> labels;
    for (Recorder* r : found) labels.push_back(r->label());
    return labels;
}

class CoreSceneTest : public EngineFixture {
protected:
    // Recorders made here share the fixture's log, which lets calls from different objects be
    // compared in sequence. The returned reference is for tests that go on to install a hook in
    // `on`.
    Recorder& Record(GameObject& o, std::string label) {
        return *o.AddComponent<Recorder>(log, std::move(label));
    }
    CallLog log;
};

TEST_F(CoreSceneTest, FindAllIsDepthFirstInSceneOrderNotCreationOrder) {
    GameObject& a = Spawn("A");
    GameObject& b = Spawn("B");
    GameObject& b1 = Spawn("B1", &b);
    GameObject& a1 = Spawn("A1", &a);
    GameObject& a2 = Spawn("A2", &a);
    GameObject& a11 = Spawn("A11", &a1);
    // Components added in an order unlike the scene's.
    Record(b1, "B1");
    Record(a2, "A2");
    Record(a11, "A11");
    Record(b, "B");
    Record(a, "A");
    Record(a1, "A1");
    Record(a1, "A1b");
    GameObject& p = Spawn("P");
    Record(p, "P");
    // P leaves the active scene here, which is why it comes last in the searches below and is
    // missing from the walk over scene() at the end.
    engine().KeepAcrossScenes(p);

    EXPECT_THAT(Labels(engine::FindObjectsOfType<Recorder>()),
                ElementsAre("A", "A1", "A1b", "A11", "A2", "B", "B1", "P"))
        << "the active scene, then the persistent one";
    EXPECT_EQ(engine::FindObjectOfType<Recorder>()->label(), "A");

    // Switching off A1 hides its own two recorders and also A11's, although A11 was not switched
    // off itself: eight results become five.
    a1.SetActive(false);
    EXPECT_THAT(Labels(engine::FindObjectsOfType<Recorder>()), ElementsAre("A", "A2", "B", "B1", "P"));
    // Passing true brings the inactive ones back at their old places in the order.
    EXPECT_THAT(Labels(engine::FindObjectsOfType<Recorder>(true)),
                ElementsAre("A", "A1", "A1b", "A11", "A2", "B", "B1", "P"));

    // No frame is stepped between Destroy and the search, so B must disappear at once, and its
    // child B1 with it.
    engine::Destroy(&b);
    EXPECT_THAT(Labels(engine::FindObjectsOfType<Recorder>()), ElementsAre("A", "A2", "P"))
        << "what is being destroyed is gone for searches";
    EXPECT_EQ(engine::FindObjectOfType<Marker>(), nullptr);

    std::vector<std::string> names;
    // The walk reports objects rather than components, so A1 appears once despite its two
    // recorders. The true argument lets in the inactive A1 and A11, but not B and B1, which are
    // being destroyed.
    scene().ForEachObject([&](GameObject& o) { names.push_back(o.name()); }, true);
    EXPECT_THAT(names, ElementsAre("A", "A1", "A11", "A2"));
}

TEST_F(CoreSceneTest, SwitchingScenesDestroysTheOldAndBringsTheNewLive) {
    GameObject& old = Spawn("Old");
    Record(old, "Old");
    GameObject& manager = Spawn("Manager");
    Record(manager, "Manager");
    engine().KeepAcrossScenes(manager);
    EXPECT_EQ(manager.scene(), &engine().persistentScene());
    // This frame uses up the start calls of both objects, and Take drops them. Without it
    // Manager.OnStart would turn up in the frame checked at the end.
    engine().StepFrames(1);
    log.Take();

    auto next = std::make_unique<Scene>("Track", "levels/track.json");
    auto first = GameObject::Create("First");
    auto second = GameObject::Create("Second");
    Record(*first, "First");
    Record(*second, "Second");
    // Adding roots to a scene that is not live runs no hooks; OnCreate and OnEnable wait until the
    // scene is activated.
    next->AddRoot(first);
    next->AddRoot(second);
    EXPECT_FALSE(next->isLive());
    EXPECT_THAT(log.Take(), IsEmpty());

    std::vector<std::string> loaded;
    engine().sceneLoaded.push_back([&](Scene& s) { loaded.push_back(s.name()); });
    // The raw pointer is taken before the move, since `next` is null afterwards.
    Scene* nextPtr = next.get();
    engine().SetActiveScene(std::move(next));
    EXPECT_EQ(&engine().activeScene(), nextPtr);
    EXPECT_TRUE(nextPtr->isLive());
    EXPECT_EQ(nextPtr->path(), "levels/track.json");
    EXPECT_THAT(loaded, ElementsAre("Track"));
    // The old scene is torn down completely before the new one wakes, and both OnCreate calls come
    // before the first OnEnable. Manager has no entry because the switch does not touch the
    // persistent scene.
    EXPECT_THAT(log.Take(), ElementsAre("Old.OnDisable", "Old.OnDestroy", "First.OnCreate", "Second.OnCreate",
                                        "First.OnEnable", "Second.OnEnable"));
    EXPECT_EQ(scene().Find("Old"), nullptr);

    // In a frame the persistent scene goes first, the reverse of the search order above, and each
    // hook runs on all objects before the next hook begins.
    engine().Step(engine::Time::kFixedStep);
    EXPECT_THAT(
        log.TakeWithoutPhysics(),
        ElementsAre("First.OnStart", "Second.OnStart", "Manager.OnFrame", "First.OnFrame", "Second.OnFrame",
                    "Manager.OnLateFrame", "First.OnLateFrame", "Second.OnLateFrame"));
}

TEST_F(CoreSceneTest, SwitchingScenesFromInsideAFrameWaitsForTheFrameToEnd) {
    // The component asking for the switch lives in the scene being replaced: it must not be freed
    // under its own call.
    GameObject& loader = Spawn("Loader");
    Recorder& r = Record(loader, "Loader");
    engine().StepFrames(1);
    log.Take();
    r.on["OnFrame"] = [this](Recorder& self) {
        self.on.erase("OnFrame");
        engine().SetActiveScene(std::make_unique<Scene>("Next"));
        // The request is only noted while the frame runs, so the scene active before it still
        // answers here.
        EXPECT_EQ(engine().activeScene().name(), "Untitled");
    };
    engine().StepFrames(1);
    // Loader still gets its OnLateFrame after asking for the switch; OnDisable and OnDestroy
    // follow once the frame's hooks are done.
    EXPECT_THAT(log.TakeWithoutPhysics(),
                ElementsAre("Loader.OnFrame", "Loader.OnLateFrame", "Loader.OnDisable", "Loader.OnDestroy"));
    EXPECT_EQ(engine().activeScene().name(), "Next");
}

TEST_F(CoreSceneTest, ABootSceneMayLoadTheNextOneFromOnCreate) {
    auto boot = std::make_unique<Scene>("Boot");
    auto bootObject = GameObject::Create("Boot");
    Recorder& booter = Record(*bootObject, "Boot");
    booter.on["OnCreate"] = [](Recorder&) {
        engine::Engine::Current().SetActiveScene(std::make_unique<Scene>("Menu"));
    };
    boot->AddRoot(bootObject);
    std::vector<std::string> loaded;
    engine().sceneLoaded.push_back([&](Scene& s) { loaded.push_back(s.name()); });
    // The request for Menu arrives while Boot is still being activated. Boot first completes
    // OnCreate and OnEnable and is reported as loaded, then it is replaced. All of this happens
    // within this one call, as no frame is stepped.
    engine().SetActiveScene(std::move(boot));
    EXPECT_EQ(engine().activeScene().name(), "Menu");
    EXPECT_THAT(loaded, ElementsAre("Boot", "Menu"));
    EXPECT_THAT(log.Take(),
                ElementsAre("Boot.OnCreate", "Boot.OnEnable", "Boot.OnDisable", "Boot.OnDestroy"));
}

TEST_F(CoreSceneTest, ObjectsSpawnedWhileASceneIsTornDownDoNotOutliveIt) {
    GameObject& o = Spawn("Crate");
    Recorder& r = Record(o, "Crate");
    // Debris spawned from OnDestroy lands in the scene being torn down.
    r.on["OnDestroy"] = [this](Recorder&) {
        GameObject& debris = Spawn("Debris");
        Record(debris, "Debris");
    };
    engine().SetActiveScene(std::make_unique<Scene>("Next"));
    // Two frames give any surviving debris the chance to run OnFrame, which the loop below would
    // find in the log.
    engine().StepFrames(2);
    EXPECT_EQ(scene().Find("Debris"), nullptr);
    for (const auto& call : log.Take()) EXPECT_EQ(call.find("Debris.OnFrame"), std::string::npos);
}

TEST_F(CoreSceneTest, KeepAcrossScenesMovesTheWholeRoot) {
    GameObject& root = Spawn("Root");
    GameObject& child = Spawn("Child", &root);
    Record(child, "Child");
    // The call names the child, but the whole tree moves from its root, so the parent link stays
    // intact and the old scene is left without roots.
    engine().KeepAcrossScenes(child);
    EXPECT_EQ(root.scene(), &engine().persistentScene());
    EXPECT_EQ(child.parent(), &root);
    EXPECT_TRUE(scene().roots().empty());
    engine().SetActiveScene(std::make_unique<Scene>("Next"));
    engine().StepFrames(1);
    // The log was not emptied before, so this is the child's whole history: one OnCreate and one
    // OnEnable, with no OnDisable or OnDestroy caused by the move or the switch.
    EXPECT_THAT(log.TakeWithoutPhysics(), ElementsAre("Child.OnCreate", "Child.OnEnable", "Child.OnStart",
                                                      "Child.OnFrame", "Child.OnLateFrame"));
}

}  // namespace
