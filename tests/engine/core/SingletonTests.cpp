/*
 * Checks two ways of publishing a component through a static Ref: claiming it, where the first
 * instance survives scene changes and later copies are removed, and plain assignment in OnCreate,
 * where the reference empties with its object. The components publish themselves when they are
 * created in a live scene, and the tests then switch scenes or destroy objects and look at the
 * Ref. The Refs are static and shared by all tests here, so the fixture resets them on
 * destruction.
 */
#include "engine/core/Singleton.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using korvex::test::EngineFixture;

class Music : public engine::Component {
public:
    static inline Ref<Music> Instance;
    bool claimed = false;
    int frames = 0;

protected:
    // Keeps the result of the claim, so a test can tell an accepted instance from a rejected copy.
    void OnCreate() override { claimed = engine::ClaimSingleton(Instance, *this); }
    void OnFrame() override { ++frames; }
};

// A scene-scoped singleton, published in OnCreate and kept only as a Ref.
class Hud : public engine::Component {
public:
    static inline Ref<Hud> ST;

protected:
    // Assigns without asking whether another instance exists, so the latest one created wins.
    void OnCreate() override { ST = RefTo<Hud>(); }
};

class CoreSingletonTest : public EngineFixture {
protected:
    // The statics outlive the engine of a single test; resetting them keeps one test's instance
    // from reaching the next.
    ~CoreSingletonTest() override {
        Music::Instance.Reset();
        Hud::ST.Reset();
    }
    // A scene bringing its own copy of the manager, as every track scene does.
    std::unique_ptr<engine::Scene> SceneWithMusic(const char* name) {
        auto s = std::make_unique<engine::Scene>(name);
        auto o = GameObject::Create(std::string("Music in ") + name);
        o->AddComponent<Music>();
        s->AddRoot(o);
        return s;
    }
};

TEST_F(CoreSingletonTest, TheFirstIsKeptAcrossScenesAndLaterCopiesGo) {
    engine().SetActiveScene(SceneWithMusic("Menu"));
    Music* first = Music::Instance.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->claimed);
    EXPECT_EQ(first->gameObject().scene(), &engine().persistentScene());
    engine().StepFrames(1);

    engine().SetActiveScene(SceneWithMusic("Track"));
    // The second claim loses, and its object leaves searches at once, though the check by name
    // waits for a frame to be stepped.
    EXPECT_EQ(Music::Instance.Get(), first);
    auto copies = engine::FindObjectsOfType<Music>();
    ASSERT_EQ(copies.size(), 1u) << "the copy is already out of searches";
    engine().StepFrames(1);
    EXPECT_EQ(engine().activeScene().Find("Music in Track"), nullptr);
    // One frame was stepped in Menu and one in Track, which makes two.
    EXPECT_EQ(first->frames, 2) << "the kept one never missed a frame";
    EXPECT_EQ(engine::FindObjectsOfType<Music>().size(), 1u);
}

TEST_F(CoreSingletonTest, ClaimingAgainOrAfterTheInstanceWentSucceeds) {
    GameObject& a = Spawn("A");
    Music& music = *a.AddComponent<Music>();
    EXPECT_TRUE(engine::ClaimSingleton(Music::Instance, music)) << "already the instance";

    engine::Destroy(&a);
    GameObject& b = Spawn("B");
    Music& replacement = *b.AddComponent<Music>();
    // The destroyed instance no longer blocks a claim even though no frame has ended since
    // Destroy.
    EXPECT_TRUE(replacement.claimed) << "the old one is on its way out";
    EXPECT_EQ(Music::Instance.Get(), &replacement);
    // Completing the old object's destruction must not clear the Ref that now points to the
    // replacement.
    engine().StepFrames(1);
    EXPECT_EQ(Music::Instance.Get(), &replacement);
}

TEST_F(CoreSingletonTest, AStaticRefReadsEmptyOnceItsObjectIsDestroyed) {
    GameObject& o = Spawn("Hud");
    o.AddComponent<Hud>();
    ASSERT_TRUE(Hud::ST);
    engine::Destroy(&o);
    EXPECT_TRUE(Hud::ST) << "until the end of the frame";
    engine().StepFrames(1);
    EXPECT_FALSE(Hud::ST);

    Spawn("Hud again").AddComponent<Hud>();
    // Switched outside a frame, the scene goes immediately, so the Ref is empty without another
    // step.
    engine().SetActiveScene(std::make_unique<engine::Scene>("Next"));
    EXPECT_FALSE(Hud::ST) << "a scene change takes scene singletons with it";
}

}  // namespace
