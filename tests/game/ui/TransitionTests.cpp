/*
 * Drives scene changes and same-scene transitions through a cover that animates Out, stands
 * covered, then animates In and removes itself. Goto starts a load that is held at 0.9 progress
 * until the screen is covered; the new scene then goes live with a cover of its own that plays In.
 * The fixture writes small scenes to a temp folder, and Observe turns what it sees between frames
 * into log lines that the tests compare. Transition templates, the manager, the content root and
 * the time scale are process-wide, so setup and teardown order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UiImage.h"
#include "game/ui/InterfaceTestSupport.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"
#include "ui/transition/Transition.h"
#include "ui/transition/TransitionManager.h"

namespace korvex::test {
namespace {

using VelmorLib::Transitions::Transition;
using VelmorLib::Transitions::TransitionManager;

/// Counts the frames each scene ran, so a test sees the old scene go on under the cover.
class TransitionProbe : public engine::Component {
public:
    // Frames counted per scene name. The map is static and outlives a test, so SetUp clears it.
    static inline std::map<std::string, int> frames;

protected:
    void OnFrame() override { ++frames[gameObject().scene()->name()]; }
};

/// Asks for `target` in the frame the next scene was handed to the engine, after the old
/// scene's cover went down: the narrowest moment a second request can come.
class GotoWhileSwitching : public engine::Component {
public:
    std::string target;
    ENGINE_FIELDS(GotoWhileSwitching, target)

protected:
    // Waits for a covered screen with no pending load, which is the state after the manager has
    // handed its load over and before the next scene replaces this one. An empty target keeps the
    // component idle, and fired_ limits it to one request.
    void OnLateFrame() override {
        Transition* cover = Transition::ST().Get();
        TransitionManager* manager = TransitionManager::Instance().Get();
        if (fired_ || target.empty() || !cover || !cover->IsCovered() || !manager || manager->PendingLoad())
            return;
        fired_ = true;
        Transition::Goto(target);
    }

private:
    bool fired_ = false;
};

constexpr const char* kFade = "templates/transitions/Fade";
constexpr const char* kWipe = "templates/transitions/Wipe";

/// Scenes "Menu", "Shop", "Race" and "Arena" (file arena_v2) in a temp content folder with the
/// game's transition templates, starting in Menu. Frames are 1/20 s.
class TransitionTest : public EngineFixture {
protected:
    // With a fixed frame of 0.05 s, frame counts stand for time: Run(40) covers two seconds and
    // Run(2) a tenth of one.
    TransitionTest() : EngineFixture(engine::EngineDef{.fixedFrameDelta = 0.05f}) {}

    void SetUp() override {
        RegisterInterfaceTypes();
        auto& registry = engine::ComponentRegistry::Get();
        // The registry outlives a test while SetUp runs for each one, so a type is registered only
        // when it is not there yet.
        if (!registry.Find("TransitionProbe")) registry.Register<TransitionProbe>("TransitionProbe");
        if (!registry.Find("GotoWhileSwitching")) registry.Register<GotoWhileSwitching>("GotoWhileSwitching");
        TransitionProbe::frames.clear();

        root_ = temp().path() / "content";
        std::filesystem::create_directories(root_ / "templates");
        // Copies the game's own templates, so the tests run the real fade and wipe animations.
        std::filesystem::copy(std::filesystem::path(KORVEX_CONTENT_DIR) / "templates" / "transitions",
                              root_ / "templates" / "transitions", std::filesystem::copy_options::recursive);
        // A cover without an animator, for tests that need the screen covered within the Goto call
        // itself.
        WriteContent(root_ / "templates/transitions/Instant.json",
                     R"({"object": {"name": "Instant Transition", "components": [{"type": "Transition"}]}})");
        // Arena is left out of the index on purpose, so it can be reached only by its path.
        WriteContent(root_ / "scenes/index.json",
                     R"({"Menu": "scenes/menu", "Shop": "scenes/shop", "Race": "scenes/race"})");
        // The switcher starts with an empty target and stays idle until a test fills it in.
        WriteScene("menu", "Menu", R"(, {"name": "Switcher", "components": [
                                          {"type": "GotoWhileSwitching", "target": ""}]})");
        WriteScene("shop", "Shop");
        WriteScene("race", "Race");
        WriteScene("arena_v2", "Arena");
        engine::Content::SetRoot(root_);

        Transition::defaultTransitionTemplate() = engine::ObjectTemplateRef(kFade);
        // Notes scenes in the order they go live. It is hooked up before Menu is activated, so the
        // list is emptied again below.
        engine().sceneLoaded.push_back([this](engine::Scene& scene) { loaded_.push_back(scene.name()); });
        auto menu = engine::BuildScene("scenes/menu");
        ASSERT_TRUE(menu.ok()) << menu.error();
        engine().SetActiveScene(std::move(menu.value()));
        loaded_.clear();
        // The first look notes "scene Menu", which therefore opens the log of a test that does not
        // clear it.
        Observe();
    }
    void TearDown() override {
        // A load may still be running when a test ends, so it is waited for before the engine is
        // torn down and the content root changes.
        if (TransitionManager* manager = TransitionManager::Instance().Get()) manager->WaitForLoads();
        EngineFixture::TearDown();
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
    }

    // The text in more is raw JSON placed right after the probe object, so it has to begin with a
    // comma.
    void WriteScene(const std::string& file, const std::string& name, const std::string& more = "") {
        WriteContent(root_ / "scenes" / (file + ".json"),
                     R"({"name": ")" + name + R"(", "objects": [{"name": "Probe", "components": [
                            {"type": "TransitionProbe"}]})" +
                         more + "]}");
    }

    // Dereferences without a check, so it may be called only once a manager exists. WaitForLoads
    // and Observe test for one first.
    TransitionManager& Manager() { return *TransitionManager::Instance().Get(); }
    void WaitForLoads() {
        if (TransitionManager* manager = TransitionManager::Instance().Get()) manager->WaitForLoads();
    }

    /// Notes what changed since the last look: the active scene, the cover and its animation
    /// state, a load held back; animation events are noted as they fire.
    void Observe() {
        std::string scene = engine().activeScene().name();
        if (scene != scene_) log_.push_back("scene " + (scene_ = scene));
        Transition* cover = Transition::ST().Get();
        std::string state;
        if (cover) {
            engine::Animator* animator = cover->myAnimator.Get();
            state = cover->gameObject().name() + " " + (animator ? animator->GetCurrentState().name : "") +
                    (cover->IsCovered() ? " covered" : "");
            // The old and the new scene have different covers, so the event hook is added once per
            // cover. Tests call Observe right after a Goto so that the hook is in place before the
            // first frame can fire an event.
            if (hooked_.Get() != cover && animator) {
                hooked_ = cover->RefTo<Transition>();
                animator->onEvent.push_back([this](std::string_view event) { log_.emplace_back(event); });
            }
        }
        if (state != cover_) {
            // A cover that has not started yet shows nothing worth noting.
            bool idle = state.ends_with(" Hidden");
            cover_ = state;
            if (!idle) log_.push_back(state.empty() ? "no cover" : state + " in " + scene);
        }
        auto op = TransitionManager::Instance() ? Manager().PendingLoad() : nullptr;
        // At 0.9 the scene is built and waits for permission to go live. Comparing with held_
        // notes an operation once and not on each later frame.
        if (op && op->progress >= 0.9f && !op->allowSceneActivation && op.get() != held_) {
            held_ = op.get();
            log_.push_back("held " + op->scene);
        }
    }
    // Looks once per frame, so of several changes within a single frame only the final state is
    // noted, apart from animation events, which are logged as they fire.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine().StepFrames(1);
            Observe();
        }
    }
    /// The noted lines containing `containing`, leaving out the moments a cover stood covered.
    std::vector<std::string> Lines(std::string_view containing) const {
        std::vector<std::string> out;
        for (const std::string& line : log_)
            if (line.find(containing) != std::string::npos && line.find(" covered") == std::string::npos)
                out.push_back(line);
        return out;
    }

    std::filesystem::path root_;
    std::vector<std::string> loaded_;
    std::vector<std::string> log_;
    std::string scene_;
    std::string cover_;
    engine::Ref<Transition> hooked_;
    // Compared by address only and never dereferenced, so it may outlive its operation.
    const engine::SceneLoadOperation* held_ = nullptr;
    LogCapture logCapture_;
};

TEST_F(TransitionTest, GotoCoversLoadsHeldBackActivatesWhenCoveredAndUncovers) {
    Transition::Goto("Shop");
    Observe();
    // Keeping the operation here lets the test read its final state after the manager has let go
    // of it.
    auto op = Manager().PendingLoad();
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->allowSceneActivation);
    // Finishes the build first, so that what holds the scene back during the next three frames is
    // the cover and not a slow load.
    WaitForLoads();
    Run(3);
    EXPECT_EQ(engine().activeScene().name(), "Menu") << "built, but held until covered";
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    Run(40);

    // The order is the contract: the load is held while Out plays, the scene changes only after
    // FadeOutDone, and In belongs to the new scene.
    EXPECT_EQ(log_, (std::vector<std::string>{"scene Menu", "Fade Transition Out in Menu", "held Shop",
                                              "FadeOutDone", "scene Shop", "Fade Transition In in Shop",
                                              "FadeInDone", "no cover"}));
    EXPECT_EQ(loaded_, std::vector<std::string>{"Shop"});
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_GE(TransitionProbe::frames["Menu"], 6) << "the old scene plays on under the cover";
    EXPECT_FALSE(Transition::ST());
    EXPECT_TRUE(Manager().sceneToPrepare.empty());
    // The manager lives in the persistent scene, so replacing the active scene does not take it
    // along.
    EXPECT_EQ(Manager().gameObject().scene(), &engine().persistentScene());
}

TEST_F(TransitionTest, TheNewSceneGetsItsInWhetherNamedOrGivenByPath) {
    struct Case {
        const char* asked;
        const char* lands;
    };
    // Covers a name from the index, the path of an indexed scene, and a path whose file name
    // differs from the scene's name. The cases run in sequence, each leaving from where the last
    // one landed, so Menu is a real change from Arena.
    const Case cases[] = {
        {"Shop", "Shop"}, {"scenes/race", "Race"}, {"scenes/arena_v2", "Arena"}, {"Menu", "Menu"}};
    for (const Case& c : cases) {
        log_.clear();
        Transition::Goto(c.asked);
        Observe();
        WaitForLoads();
        Run(40);
        EXPECT_EQ(engine().activeScene().name(), c.lands) << c.asked;
        EXPECT_EQ(Lines(" In in "), std::vector<std::string>{"Fade Transition In in " + std::string(c.lands)})
            << c.asked;
        EXPECT_FALSE(Transition::ST()) << c.asked;
    }
}

TEST_F(TransitionTest, ASecondGotoWhileCoveringReplacesTheTargetWithoutASecondCover) {
    Transition::Goto("Shop");
    Observe();
    auto first = Manager().PendingLoad();
    // Two frames are a tenth of a second, so the next requests arrive while Out is still playing.
    Run(2);
    Transition::Goto("Shop");
    EXPECT_EQ(Manager().PendingLoad(), first) << "the same target again is the same load";
    Transition::Goto("Race");
    Observe();
    auto second = Manager().PendingLoad();
    ASSERT_NE(second, first);
    // A replaced load is finished with an error instead of being left pending, so a holder of the
    // first operation learns that its scene will not come.
    EXPECT_TRUE(first->isDone);
    EXPECT_NE(first->error.find("replaced"), std::string::npos) << first->error;
    WaitForLoads();
    Run(40);

    EXPECT_EQ(loaded_, std::vector<std::string>{"Race"}) << "the replaced scene never goes live";
    EXPECT_EQ(Lines(" Out "), std::vector<std::string>{"Fade Transition Out in Menu"})
        << "Out is not restarted";
    EXPECT_EQ(Lines(" In in "), std::vector<std::string>{"Fade Transition In in Race"});
    EXPECT_TRUE(second->isDone);
}

TEST_F(TransitionTest, ASecondGotoOnceCoveredGoesStraightToTheNewTarget) {
    // A cover without animation covers at once, so the second request meets a covered screen.
    Transition::Goto("Shop", engine::ObjectTemplateRef("templates/transitions/Instant"));
    ASSERT_TRUE(Transition::ST() && Transition::ST()->IsCovered());
    Transition::Goto("Race");
    // The screen is already covered, so the new load has nothing to wait for and may activate as
    // soon as it is built.
    EXPECT_TRUE(Manager().PendingLoad()->allowSceneActivation);
    WaitForLoads();
    Run(40);
    EXPECT_EQ(loaded_, std::vector<std::string>{"Race"});
    EXPECT_EQ(Lines(" In in "), std::vector<std::string>{"Fade Transition In in Race"})
        << "the last Goto named no template: the default uncovers";
    // Checks that something was logged as a warning, without fixing its text.
    EXPECT_FALSE(logCapture_.Texts(engine::LogLevel::Warning).empty());
}

TEST_F(TransitionTest, AGotoWhileTheNextSceneGoesLiveFollowsUnderACover) {
    // Set on the component in the live Menu scene. It sends its request for Race after the load of
    // Shop has been handed over.
    engine().activeScene().Find("Switcher")->GetComponent<GotoWhileSwitching>()->target = "Race";
    Transition::Goto("Shop");
    Observe();
    WaitForLoads();
    // The second load starts at some frame inside this loop, so loads are waited for after every
    // frame and not just once up front.
    for (int i = 0; i < 60; ++i) {
        Run(1);
        WaitForLoads();
    }
    // Shop does go live, since its load was already handed over, but the missing In line shows
    // that it was never uncovered.
    EXPECT_EQ(loaded_, (std::vector<std::string>{"Shop", "Race"}));
    EXPECT_EQ(Lines(" In in "), std::vector<std::string>{"Fade Transition In in Race"})
        << "Shop is passed through covered";
    EXPECT_EQ(engine().activeScene().name(), "Race");
    EXPECT_FALSE(Transition::ST());
}

TEST_F(TransitionTest, AnOverrideTemplateServesBothHalvesThenTheDefaultReturns) {
    // The template given to Goto has to survive the scene change, because the cover that plays In
    // is created in the new scene. It is cleared afterwards, so the next Goto fades again.
    Transition::Goto("Shop", engine::ObjectTemplateRef(kWipe));
    Observe();
    WaitForLoads();
    Run(40);
    Transition::Goto("Race");
    Observe();
    WaitForLoads();
    Run(40);
    EXPECT_EQ(Lines(" in "),
              (std::vector<std::string>{"Wipe Transition Out in Menu", "Wipe Transition In in Shop",
                                        "Fade Transition Out in Shop", "Fade Transition In in Race"}));
    EXPECT_FALSE(Transition::overrideTransitionTemplate());
}

TEST_F(TransitionTest, SameSceneTransitionRunsTheCallbackUnderTheCover) {
    for (bool autoIn : {true, false}) {
        log_.clear();
        // Zero stands for not called yet, and the assertion after the loop relies on it.
        uint64_t calledAt = 0;
        Transition::SameSceneTransition(
            [&] {
                calledAt = engine::Time::FrameCount();
                EXPECT_TRUE(Transition::ST()->IsCovered());
            },
            autoIn);
        Observe();
        uint64_t inAt = 0;
        for (int i = 0; i < 40 && Transition::ST(); ++i) {
            Run(1);
            engine::Animator* animator = Transition::ST() ? Transition::ST()->myAnimator.Get() : nullptr;
            // Keeps the first frame in which In was seen, to be compared with the frame of the
            // callback.
            if (!inAt && animator && animator->IsInState("In")) inAt = engine::Time::FrameCount();
            // By now 21 frames, just over a second, have passed, long enough for Out to end.
            // Without autoIn the cover must still be there and only FadeIn lifts it.
            if (!autoIn && i == 20) {
                EXPECT_TRUE(Transition::ST()->IsCovered()) << "stays covered until told";
                Transition::FadeIn();
            }
        }
        ASSERT_NE(calledAt, 0u) << autoIn;
        if (autoIn) {
            EXPECT_EQ(inAt, calledAt + 2) << "In two frames after the callback";
        }
        // Both modes must leave the same log. The covered line appears here because the cover
        // stays up for at least a frame after the callback.
        EXPECT_EQ(log_, (std::vector<std::string>{"Fade Transition Out in Menu", "FadeOutDone",
                                                  "Fade Transition Out covered in Menu",
                                                  "Fade Transition In in Menu", "FadeInDone", "no cover"}))
            << autoIn;
        EXPECT_TRUE(loaded_.empty());
    }
}

TEST_F(TransitionTest, ASceneChangeKeepsGoingThroughASameSceneRequest) {
    Transition::Goto("Shop");
    Observe();
    std::vector<std::string> calledIn;
    // Asked for while the scene change is still covering. One cover serves both requests: the
    // callback runs in Menu, and the load then goes on to Shop.
    Transition::SameSceneTransition([&] { calledIn.push_back(engine().activeScene().name()); }, true);
    WaitForLoads();
    Run(40);
    EXPECT_EQ(calledIn, std::vector<std::string>{"Menu"}) << "once, under the cover, before leaving";
    EXPECT_EQ(loaded_, std::vector<std::string>{"Shop"});
    EXPECT_EQ(Lines(" in "),
              (std::vector<std::string>{"Fade Transition Out in Menu", "Fade Transition In in Shop"}));
}

TEST_F(TransitionTest, TheTemplatesCoverTheWholeScreenAboveEveryPopupAndUncover) {
    struct Case {
        const char* address;
        // Reads how much of the screen is hidden, from 0 to 1: the fade by its group's alpha, the
        // wipe by its image's fill amount.
        std::function<float(engine::GameObject&)> coverage;
    };
    const Case cases[] = {
        {kFade, [](engine::GameObject& o) { return o.GetComponent<engine::CanvasGroup>()->alpha; }},
        {kWipe,
         [](engine::GameObject& o) { return o.GetComponentInChildren<engine::UiImage>()->fillAmount; }},
    };
    for (const Case& c : cases) {
        Transition::defaultTransitionTemplate() = engine::ObjectTemplateRef(c.address);
        // No callback and no automatic In, so the cover stays up until FadeIn is called below.
        Transition::SameSceneTransition(nullptr, false);
        engine::GameObject& cover = Transition::ST()->gameObject();
        EXPECT_GT(cover.GetComponent<engine::Canvas>()->order, 100) << c.address;
        auto* veil = cover.GetComponentInChildren<engine::UiImage>();
        ASSERT_NE(veil, nullptr) << c.address;
        EXPECT_TRUE(veil->raycastTarget) << c.address << ": the old scene takes no touches while covered";
        auto* rect = veil->GetComponent<engine::RectNode>();
        // Anchors at opposite corners with no extra size stretch the veil over its whole parent at
        // any resolution.
        EXPECT_EQ(rect->anchorMin, engine::Vec2(0, 0));
        EXPECT_EQ(rect->anchorMax, engine::Vec2(1, 1));
        EXPECT_EQ(rect->sizeDelta, engine::Vec2(0, 0));

        std::vector<float> out;
        // Samples after each frame until covered, with one second as the limit. The samples must
        // never fall, must start below half and must end at exactly 1.
        for (int i = 0; i < 20 && !Transition::ST()->IsCovered(); ++i) {
            engine().StepFrames(1);
            out.push_back(c.coverage(cover));
        }
        ASSERT_TRUE(Transition::ST()->IsCovered()) << c.address;
        EXPECT_TRUE(std::is_sorted(out.begin(), out.end())) << c.address;
        EXPECT_LT(out.front(), 0.5f) << c.address;
        EXPECT_FLOAT_EQ(out.back(), 1.0f) << c.address;

        engine::Ref<engine::GameObject> gone = cover.RefTo();
        Transition::FadeIn();
        std::vector<float> in;
        // Here the sample is taken before the step, because the step may destroy the cover and
        // leave nothing to read.
        for (int i = 0; i < 20 && gone; ++i) {
            in.push_back(c.coverage(cover));
            engine().StepFrames(1);
        }
        EXPECT_FALSE(gone) << c.address << ": FadeInDone removes the cover";
        // Sorted when read backwards means the coverage never rises while uncovering. The last
        // sample, taken just before the cover goes, must be nearly clear.
        EXPECT_TRUE(std::is_sorted(in.rbegin(), in.rend())) << c.address;
        EXPECT_LT(in.back(), 0.1f) << c.address;
    }
}

TEST_F(TransitionTest, WithoutADefaultItWarnsAndStillLeaves) {
    // An empty reference means there is no template to cover with. The scene change must then go
    // ahead uncovered and not wait for a cover that never comes.
    Transition::defaultTransitionTemplate() = {};
    Transition::Goto("Shop");
    EXPECT_FALSE(Transition::ST());
    WaitForLoads();
    Run(2);
    EXPECT_EQ(engine().activeScene().name(), "Shop");
    auto warnings = logCapture_.Texts(engine::LogLevel::Warning);
    ASSERT_GE(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Transition: no default transition is set");
}

TEST_F(TransitionTest, APausedGameStillLeaves) {
    // A scale of 0 stops game time, so a cover animated on it would never finish and the load
    // would stay held. The scale is set back to 1 because it applies to the whole engine.
    engine::Time::SetScale(0);
    Transition::Goto("Shop");
    Observe();
    WaitForLoads();
    Run(40);
    engine::Time::SetScale(1);
    EXPECT_EQ(engine().activeScene().name(), "Shop");
    EXPECT_FALSE(Transition::ST()) << "covers run on real time";
}

TEST_F(TransitionTest, FadeInWithoutACoverDoesNothing) {
    // No transition has been started, so the call has no cover to act on and must leave the log
    // with its opening line alone.
    Transition::FadeIn();
    Run(2);
    EXPECT_FALSE(Transition::ST());
    EXPECT_EQ(log_, std::vector<std::string>{"scene Menu"});
}

TEST_F(TransitionTest, AFailedLoadUncoversTheOldScene) {
    // No such scene was written. The cover still has to come off, or the player would be stuck
    // behind it, so In plays in the old scene and the stored target is cleared.
    Transition::Goto("Nowhere");
    Observe();
    WaitForLoads();
    Run(40);
    EXPECT_EQ(engine().activeScene().name(), "Menu");
    EXPECT_EQ(Lines(" in "),
              (std::vector<std::string>{"Fade Transition Out in Menu", "Fade Transition In in Menu"}));
    EXPECT_FALSE(Transition::ST());
    EXPECT_TRUE(Manager().sceneToPrepare.empty());
    EXPECT_EQ(logCapture_.Texts(engine::LogLevel::Error).size(), 1u);
}

TEST_F(TransitionTest, ScenesAreMatchedByNameOrFileName) {
    engine::Scene level("Nivel Um", "levels/world1/level1.scene");
    engine::Scene menu("Main Menu", "scenes/main_menu");
    struct Case {
        // A reference, so the two scenes above must outlive the table.
        const engine::Scene& scene;
        const char* asked;
        bool matches;
    };
    const Case cases[] = {
        {menu, "Main Menu", true},
        {menu, "scenes/main_menu", true},
        {menu, "main_menu", true},
        {menu, "Level Select", false},
        {level, "levels/world1/level1.scene.json", true},
        {level, "Nivel Um", true},
        {level, "levels/world2/level1.scene.json", true},  // same file name: same scene key
        {level, "", false},
    };
    // A request matches by the scene's name or by its key, which is the file name without folders
    // and extensions. An empty request matches nothing.
    for (const Case& c : cases) EXPECT_EQ(TransitionManager::Matches(c.scene, c.asked), c.matches) << c.asked;
    // Both extensions go, not just the last one, so the key is the same with or without .json.
    EXPECT_EQ(TransitionManager::SceneKey("levels/world1/level1.scene.json"), "level1");
}

}  // namespace
}  // namespace korvex::test
