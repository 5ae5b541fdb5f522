/*
 * Drives scene loading through a running engine: by name or path, at once, in the background and
 * from inside a frame, checking which scene is active, which objects survive and what a failure
 * reports. A background load has two halves. WaitForLoads lets the loading itself finish, but the
 * switch happens only when the engine steps, so the tests call LoadSceneAsync, then WaitForLoads,
 * then StepFrames, and look at isDone after that. The fixture appends the name of each scene that
 * goes live to loaded_, which gives a record of the switches in order.
 */
#include <gtest/gtest.h>

#include "engine/content/ContentFixture.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Routine.h"

namespace content_test {
namespace {

using engine::GameObject;
using engine::SceneManager;

/// Loads another scene from inside a frame, the way game code would.
class SceneSwitcher : public engine::Component {
public:
    std::string next;
    ENGINE_FIELDS(SceneSwitcher, next)

protected:
    // The component still writes to next after LoadScene returns, so it relies on the switch being
    // put off until the frame is over. An empty next makes the frame a no-op, and clearing it
    // keeps a request from being repeated.
    void OnFrame() override {
        if (next.empty()) return;
        auto result = SceneManager::Current()->LoadScene(next);
        EXPECT_TRUE(result.ok()) << result.error();
        next.clear();
    }
};

/// Waits for a load from the persistent scene, which outlives the switch.
class LoadWaiter : public engine::Component {
public:
    bool sawDone = false;
    void Wait(std::shared_ptr<engine::SceneLoadOperation> op) { StartRoutine(Run(std::move(op))); }

private:
    // The operation is taken by value, so the suspended routine holds its own share of it and does
    // not depend on the caller keeping one.
    engine::Routine Run(std::shared_ptr<engine::SceneLoadOperation> op) {
        // Named first: GCC 12 destroys a capturing lambda written inside co_await twice.
        auto loaded = engine::WaitUntil([op] { return op->isDone; });
        co_await loaded;
        sawDone = true;
    }
};

class ContentScenes : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        engine_.sceneLoaded.push_back([this](engine::Scene& s) { loaded_.push_back(s.name()); });
    }
    void TearDown() override {
        // Background loads are finished first, so none is still running while the base fixture
        // takes itself down.
        manager_.WaitForLoads();
        ContentFixture::TearDown();
    }
    // Null means either that no object has this path or that it has no FrameCounter. Tests that
    // dereference the result directly rely on the fixture's content having both.
    FrameCounter* Counter(const char* path) {
        GameObject* o = engine_.activeScene().Find(path);
        return o ? o->GetComponent<FrameCounter>() : nullptr;
    }

    // Declared before manager_, which is built from it. Members are destroyed in reverse order, so
    // the manager goes before its engine.
    engine::Engine engine_;
    SceneManager manager_{engine_};
    std::vector<std::string> loaded_;
};

TEST_F(ContentScenes, LoadsByIndexNameFileNameOrAddress) {
    // Each row holds the string asked for and the name the active scene must then have.
    const std::pair<const char*, const char*> cases[] = {
        {"Demo", "Demo"}, {"second", "Second"}, {"scenes/second", "Second"}, {"scenes/demo", "Demo"}};
    for (auto& [asked, name] : cases) {
        auto r = manager_.LoadScene(asked);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(manager_.ActiveSceneName(), name);
    }
    // "Second" stands twice because asking for the scene that is already active loads it again
    // instead of being skipped.
    EXPECT_EQ(loaded_, (std::vector<std::string>{"Demo", "Second", "Second", "Demo"}));
    EXPECT_EQ(engine_.activeScene().path(), "scenes/demo");
}

TEST_F(ContentScenes, SceneObjectsAreLiveWithRefsAcrossRoots) {
    ASSERT_TRUE(manager_.LoadScene("Demo").ok());
    engine::Scene& scene = engine_.activeScene();
    GameObject* camera = scene.Find("Camera");
    GameObject* head = scene.Find("Player/Animation/Head");
    ASSERT_TRUE(camera && head);
    // Camera and Player are separate roots, so this reference crosses from one tree to the other
    // and needs objects of both to exist.
    EXPECT_EQ(camera->GetComponent<Probe>()->target.Get(), head);
    EXPECT_TRUE(Counter("Camera")->created);
    EXPECT_EQ(scene.Find("Player")->transform().localPosition(), engine::Vec3(1, 2, 0));
    EXPECT_EQ(scene.Find("Player")->GetComponent<RefReader>()->seenMarker, 42);
    EXPECT_EQ(scene.Find("Crate A/Lid")->GetComponent<Marker>()->id, 5);
}

TEST_F(ContentScenes, HeldActivationKeepsTheOldSceneRunning) {
    ASSERT_TRUE(manager_.LoadScene("Demo").ok());
    engine_.StepFrames(1);
    // Refs are used here because a plain pointer could not be asked, after the switch, whether its
    // component is still alive.
    engine::Ref<FrameCounter> old = Counter("Camera")->RefTo<FrameCounter>();
    engine::Ref<engine::Component> oldRef = old;

    auto op = manager_.LoadSceneAsync("second");
    // Has to be set before the next step, since the scene would otherwise go live at the end of
    // that frame.
    op->allowSceneActivation = false;
    manager_.WaitForLoads();
    engine_.StepFrames(3);
    // A loaded scene that is held back stops at 0.9; only activation brings progress to 1.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(manager_.ActiveSceneName(), "Demo");
    ASSERT_TRUE(old);
    // One frame before the request and three while the new scene was held: 1 + 3 = 4.
    EXPECT_EQ(old->frames, 4);
    EXPECT_EQ(loaded_, (std::vector<std::string>{"Demo"}));

    op->allowSceneActivation = true;
    engine_.StepFrames(1);  // the old scene plays this frame out; the new one goes live at its end
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_TRUE(op->error.empty());
    EXPECT_EQ(manager_.ActiveSceneName(), "Second");
    EXPECT_EQ(loaded_, (std::vector<std::string>{"Demo", "Second"}));
    EXPECT_FALSE(oldRef);
    ASSERT_NE(Counter("Sun"), nullptr);
    EXPECT_TRUE(Counter("Sun")->created);
    engine_.StepFrames(1);
    // The scene went live at the end of the previous frame, too late for an OnFrame there, so this
    // is its first.
    EXPECT_EQ(Counter("Sun")->frames, 1);
}

TEST_F(ContentScenes, RoutinesCanAwaitALoad) {
    GameObject& keeper = GameObject::CreateIn("Keeper");
    // Without this the keeper would leave with the scene that Demo replaces, and waiter would
    // point at a destroyed component.
    engine_.KeepAcrossScenes(keeper);
    auto* waiter = keeper.AddComponent<LoadWaiter>();
    auto op = manager_.LoadSceneAsync("Demo");
    waiter->Wait(op);
    manager_.WaitForLoads();
    engine_.StepFrames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(waiter->sawDone);  // done at the end of the frame, after the routines ran
    engine_.StepFrames(1);
    EXPECT_TRUE(waiter->sawDone);
    EXPECT_EQ(manager_.ActiveSceneName(), "Demo");
}

TEST_F(ContentScenes, FailedLoadsLeaveTheCurrentScene) {
    ASSERT_TRUE(manager_.LoadScene("second").ok());
    FrameCounter* sun = Counter("Sun");
    const std::pair<const char*, const char*> cases[] = {
        {"Broken",
         R"(content/scenes/broken.json: object "Lamp", component "Probe", field "target": no object at path "Nope")"},
        {"Nowhere", R"(no scene "Nowhere": not in scenes/index.json)"},
        {"badJson", "content/scenes/badJson.json: not valid JSON: parse error at line 1, column 31"},
    };
    // Counts only the background rounds. LoadScene steps no frame, so the Sun's own counter must
    // read 1, 2 and 3 in turn.
    int frames = 0;
    for (auto& [asked, error] : cases) {
        SCOPED_TRACE(asked);
        auto op = manager_.LoadSceneAsync(asked);
        manager_.WaitForLoads();
        engine_.StepFrames(1);
        ++frames;
        EXPECT_TRUE(op->isDone);
        EXPECT_NE(op->error.find(error), std::string::npos) << op->error;
        EXPECT_EQ(manager_.ActiveSceneName(), "Second");
        EXPECT_EQ(sun->frames, frames);

        auto sync = manager_.LoadScene(asked);
        ASSERT_FALSE(sync.ok());
        EXPECT_NE(sync.error().find(error), std::string::npos) << sync.error();
        // The same pointer shows that the scene was left alone, not torn down and built again
        // under the same name.
        EXPECT_EQ(Counter("Sun"), sun);
    }
    // Each error is told once: a background load logs it, LoadScene hands it back.
    auto errors = log_.Texts(engine::LogLevel::Error);
    // Three background failures and three direct ones make three log entries, not six.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("loading scene \"Broken\" failed: "), std::string::npos) << errors[0];
    auto quiet = manager_.LoadSceneAsync("Nowhere");
    // Set before the step that completes the load, so the failure is kept in error but adds
    // nothing to the log.
    quiet->logFailure = false;
    manager_.WaitForLoads();
    engine_.StepFrames(1);
    EXPECT_TRUE(quiet->isDone);
    EXPECT_FALSE(quiet->error.empty());
    EXPECT_EQ(log_.Texts(engine::LogLevel::Error).size(), 3u) << "its waiter reports it";
    EXPECT_EQ(loaded_, (std::vector<std::string>{"Second"}));
}

TEST_F(ContentScenes, LoadsCalledDuringAFrameTakeEffectAtItsEnd) {
    static std::once_flag once;
    // The registry is reached through a static Get, so the flag keeps a repeated run of this test
    // in one process from registering the type twice.
    std::call_once(once, [] { engine::ComponentRegistry::Get().Register<SceneSwitcher>("SceneSwitcher"); });
    ASSERT_TRUE(manager_.LoadScene("second").ok());
    auto* switcher = engine_.activeScene().Find("Sun")->AddComponent<SceneSwitcher>();
    switcher->next = "Demo";
    engine::Ref<engine::Component> caller = switcher->RefTo();
    engine_.StepFrames(1);
    EXPECT_FALSE(caller);
    EXPECT_EQ(manager_.ActiveSceneName(), "Demo");
    EXPECT_EQ(loaded_, (std::vector<std::string>{"Second", "Demo"}));
}

TEST_F(ContentScenes, ReloadBuildsTheActiveSceneAfresh) {
    EXPECT_FALSE(manager_.ReloadActiveScene().ok());  // the engine's empty start scene has no file
    ASSERT_TRUE(manager_.LoadScene("Demo").ok());
    engine_.StepFrames(2);
    engine::Ref<engine::Component> before = Counter("Camera")->RefTo();
    ASSERT_TRUE(manager_.ReloadActiveScene().ok());
    EXPECT_FALSE(before);
    // The old counter had seen two frames. No frame has run since the reload, so a fresh one must
    // read 0.
    EXPECT_EQ(Counter("Camera")->frames, 0);
    EXPECT_EQ(manager_.ActiveSceneName(), "Demo");
}

TEST_F(ContentScenes, AsyncLoadsActivateInOrderOnePerFrame) {
    auto first = manager_.LoadSceneAsync("Demo");
    auto second = manager_.LoadSceneAsync("second");
    manager_.WaitForLoads();
    // Both loads are ready by now, yet one frame activates only the first; the second waits at 0.9
    // until the next.
    engine_.StepFrames(1);
    EXPECT_TRUE(first->isDone);
    EXPECT_FALSE(second->isDone);
    EXPECT_FLOAT_EQ(second->progress, 0.9f);
    engine_.StepFrames(1);
    EXPECT_TRUE(second->isDone);
    EXPECT_EQ(loaded_, (std::vector<std::string>{"Demo", "Second"}));
}

TEST_F(ContentScenes, InstantiatingWhileALevelBuildsIsSafe) {
    // Both threads go through the template cache; the results must not depend on who wins.
    auto op = manager_.LoadSceneAsync("Demo");
    // Odd turns take the Room and even ones the Player, ten of each, while the level is built in
    // the background.
    for (int i = 0; i < 20; ++i) {
        auto tmpl = engine::Content::LoadTemplate(i % 2 ? "templates/Room" : "templates/Player");
        ASSERT_TRUE(tmpl.ok()) << tmpl.error();
        auto made = engine::Instantiate(*tmpl.value());
        ASSERT_TRUE(made.ok()) << made.error();
    }
    // No frame has been stepped, so Demo cannot have gone live however far its load has come. The
    // twenty roots are the loop's own instances.
    EXPECT_EQ(engine_.activeScene().roots().size(), 20u);
    manager_.WaitForLoads();
    engine_.StepFrames(1);
    ASSERT_TRUE(op->isDone);
    EXPECT_TRUE(op->error.empty()) << op->error;
    EXPECT_EQ(engine_.activeScene().Find("Player/Animation/Head")->GetComponent<Marker>()->id, 42);
}

}  // namespace
}  // namespace content_test
