// The one-purpose interface utilities and the routine helpers.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "GameRegistration.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/sprites/ShapeRenderer.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiTestSupport.h"
#include "ui/widgets/RoutineHelpers.h"
#include "ui/widgets/Utilities.h"

namespace korvex::test {
namespace {

using namespace VelmorLib::UI;

// Every test gets a fresh fixture and spawns its own objects. Where a component works per frame,
// the test sets it up first and then calls Frame, which gives it the chance to act before the
// checks.
class WidgetUtilitiesTest : public UiFixture {
protected:
    // A failed assertion in SetUp makes gtest skip the test body, so no test runs on engine
    // modules that did not initialise.
    void SetUp() override { ASSERT_TRUE(InitEngineModules()); }
};

// One component serves all three cases, so a new aspectRatio has to be taken up on the next frame,
// not just at the start.
TEST_F(WidgetUtilitiesTest, FitImageCoversTheScreenByItsProportions) {
    auto& canvas = MakeCanvas();
    auto& o = Spawn("Backdrop", &canvas.gameObject());
    auto* box = o.AddComponent<engine::RectNode>();
    auto* fit = o.AddComponent<FitImageUI>();
    struct Case {
        float aspect;
        engine::Rect rect;  // on the 1280x720 canvas
    };
    // Rectangles are x, y, width, height, and the axis that overflows is centred. A height of 2000
    // runs from -640 to 1360, which is 640 beyond each edge of the 720 screen; a width of 3000
    // runs from -860 to 2140, which is 860 beyond each side of 1280.
    const std::vector<Case> cases = {
        {1.0f, {0, 360 - 1000, 1280, 2000}},  // narrower than the screen: full width
        {3.0f, {640 - 1500, 0, 3000, 720}},   // wider: full height
        {16.0f / 9.0f, {0, 0, 1280, 720}},    // the same: the screen
    };
    for (const Case& c : cases) {
        fit->aspectRatio = c.aspect;
        Frame();
        EXPECT_TRUE(RectNear(box->GetWorldRect(), c.rect)) << c.aspect;
    }
}

// The expected columns are the child count divided by four, rounded down, with one as the floor: 2
// / 4 gives 0 and becomes 1, 9 / 4 gives 2, and 16 / 4 gives 4.
TEST_F(WidgetUtilitiesTest, GridRowsHoldAQuarterOfTheChildrenAndAtLeastOne) {
    auto& canvas = MakeCanvas();
    auto& o = Spawn("Grid", &canvas.gameObject());
    o.AddComponent<engine::RectNode>();
    auto* grid = o.AddComponent<engine::GridLayout>();
    o.AddComponent<GridAdapter>();
    const std::vector<std::pair<int, int>> cases = {{2, 1}, {4, 1}, {9, 2}, {16, 4}};
    // Carried across the cases, so cells are added to the same grid (2, then 2, 5 and 7 more) and
    // the counts have to ascend. It also means the adapter must notice children that arrive after
    // its first frame.
    int made = 0;
    for (auto [children, columns] : cases) {
        for (; made < children; ++made) Spawn("Cell", &o).AddComponent<engine::RectNode>();
        Frame();
        EXPECT_EQ(grid->columns, columns) << children;
    }
}

TEST_F(WidgetUtilitiesTest, GroupsFadeAndTintEverySpriteBelowThem) {
    auto& faded = Spawn("Faded");
    auto* alpha = faded.AddComponent<AlphaGroup>();
    auto& hidden = Spawn("Hidden", &faded);
    // Switched off before its sprite is added, so that sprite is reached only if the group also
    // gathers from inactive children.
    hidden.SetActive(false);
    auto* a = Spawn("A", &faded).AddComponent<engine::SpriteRenderer>();
    auto* b = Spawn("B", &hidden).AddComponent<engine::SpriteRenderer>();
    a->color = {1, 0, 0, 1};
    b->color = {0, 0, 1, 1};
    alpha->alpha = 0.25f;
    auto& tinted = Spawn("Tinted");
    auto* tint = tinted.AddComponent<ColorGroup>();
    // The sprite sits two levels below the group, with a plain object between them, so looking at
    // direct children would miss it.
    auto* c = Spawn("C", &Spawn("Row", &tinted)).AddComponent<engine::SpriteRenderer>();
    tint->color = {0, 1, 0, 0.5f};
    Frame();
    // The alpha group writes one channel and leaves red and blue as they were, while the colour
    // group replaces the whole colour, its alpha of 0.5 included.
    EXPECT_EQ(a->color, (engine::Color{1, 0, 0, 0.25f})) << "colour kept, alpha set";
    EXPECT_EQ(b->color, (engine::Color{0, 0, 1, 0.25f})) << "gathered while hidden";
    EXPECT_EQ(c->color, tint->color);
}

TEST_F(WidgetUtilitiesTest, AttachAndLineFollowAfterEverythingMoved) {
    auto& target = Spawn("Target");
    target.transform().SetPosition(engine::Vec3(3, 4, 0));
    auto& follower = Spawn("Follower");
    // The depth of 5 is there to be overwritten: the follower takes all three coordinates of the
    // target plus the offset, (3, 4, 0) + (1, 0, 0) = (4, 4, 0).
    follower.transform().SetPosition(engine::Vec3(0, 0, 5));
    auto* attach = follower.AddComponent<AttachPosition>();
    attach->target = target.TransformRef();
    attach->offset = {1, 0, 0};
    auto& partial = Spawn("Partial");
    partial.transform().SetPosition(engine::Vec3(-1, -1, 2));
    auto* composed = partial.AddComponent<AttachPositionComposed>();
    composed->target = target.TransformRef();
    // Only x is taken from the target. From (-1, -1, 2) the object goes to (3, -1, 2), keeping its
    // own y and z.
    composed->x = true;
    composed->y = false;
    auto& rope = Spawn("Rope");
    rope.transform().SetPosition(engine::Vec3(1, 1, 0));
    auto* line = rope.AddComponent<engine::ShapeRenderer>();
    auto* connect = rope.AddComponent<ConnectWithLine>();
    // The first end is the rope itself, so its point is the origin of the line's space; the second
    // is the target less the rope's position, (3, 4) - (1, 1) = (2, 3).
    connect->t1 = rope.TransformRef();
    connect->t2 = target.TransformRef();
    Frame();
    EXPECT_EQ(follower.transform().position(), engine::Vec3(4, 4, 0));
    EXPECT_EQ(partial.transform().position(), engine::Vec3(3, -1, 2));
    EXPECT_EQ(line->shape, engine::ShapeKind::Polyline);
    ASSERT_EQ(line->points.size(), 2u);
    EXPECT_EQ(line->points[0], engine::Vec2(0, 0));
    EXPECT_EQ(line->points[1], engine::Vec2(2, 3)) << "in the line's own space";
}

/// Counts the calls an animation event forwards to it.
class EventTarget : public engine::Component {
public:
    int calls = 0;
    void Ping() { ++calls; }
    // The forwarder is given its method as text, so Ping is listed here by name. The counter is
    // not in the field list; the test reads it directly.
    ENGINE_FIELDS(EventTarget)
    ENGINE_METHODS(EventTarget, Ping)
};

TEST_F(WidgetUtilitiesTest, ForwarderRaisesTheActionAtAnIndex) {
    auto& registry = engine::ComponentRegistry::Get();
    // The registry is shared by the whole process, so the check keeps a repeated run of this test
    // from registering the name twice.
    if (!registry.Find("EventTarget")) registry.Register<EventTarget>("EventTarget");
    auto& target = Spawn("Target");
    auto* counter = target.AddComponent<EventTarget>();
    auto* forwarder = Spawn("Animated").AddComponent<VelmorLib::Utils::AnimationEventForwarder>();
    // The first entry names a method the target does not have, and the second is the real one.
    // Index 1 raises Ping, while 7 and -1 fall outside the two entries and must be ignored, which
    // leaves one call.
    forwarder->actions = {{target.RefTo(), "Missing"}, {target.RefTo(), "Ping"}};
    forwarder->CallEvent(1);
    forwarder->CallEvent(7);
    forwarder->CallEvent(-1);
    EXPECT_EQ(counter->calls, 1);
}

TEST_F(WidgetUtilitiesTest, AnimationsStartAtARandomPointAndOneShotsDestroyTheirObject) {
    // A fixed seed makes the random starting point the same on each run.
    engine::Rng().Seed(7);
    auto& pulsing = Spawn("Pulsing");
    auto* animator = pulsing.AddComponent<engine::Animator>();
    animator->controller = "anim/hud_skill";
    animator->SetBool("Active", true);
    auto* random = pulsing.AddComponent<RandomAnimationStartTime>();
    random->animationName = "Charged";
    Frame();
    EXPECT_EQ(animator->GetCurrentState().name, "Charged");
    EXPECT_GT(animator->GetCurrentState().normalizedTime, 0);

    auto& banner = Spawn("Banner");
    auto* shown = banner.AddComponent<engine::Animator>();
    shown->controller = "anim/hud_message";
    auto* destroy = banner.AddComponent<DestroyAfter>();
    destroy->stateName = "Show";
    // Lets both components start before the state is played. The state then has to outlast the
    // next 60 frames and end within the 70 after them.
    Frame();
    shown->Play("Show");
    engine().StepFrames(60);
    EXPECT_FALSE(banner.IsPendingDestroy()) << "still showing";
    // Held weakly: once destroyed, the object is freed.
    std::weak_ptr<engine::GameObject> gone = banner.weak_from_this();
    // The banner reference may dangle after this step, so from here on only the weak pointer is
    // used. An object already freed and one still waiting to be destroyed both pass.
    engine().StepFrames(70);
    auto left = gone.lock();
    EXPECT_TRUE(!left || left->IsPendingDestroy()) << "destroyed when the state ends";
}

TEST_F(WidgetUtilitiesTest, ParticleActionsPlayAndStopWithChildren) {
    auto& parent = Spawn("Effects");
    parent.SetActive(false);
    auto* root = Spawn("Burst", &parent).AddComponent<engine::ParticleSystem>();
    auto* child = Spawn("Sparks", &root->gameObject()).AddComponent<engine::ParticleSystem>();
    // With automatic start off, activating the parent cannot set the effects going, so a playing
    // effect shows that StartParticles did it.
    root->playOnStart = child->playOnStart = false;
    auto* actions = Spawn("Actions").AddComponent<VelmorLib::Particle::ParticleActions>();
    // Only the root is listed; the child has to start and stop through it.
    actions->psTarget = {root->RefTo<engine::ParticleSystem>()};
    actions->particlesParent = parent.RefTo();
    actions->StartParticles(0);
    EXPECT_TRUE(parent.activeSelf());
    EXPECT_TRUE(root->IsPlaying());
    EXPECT_TRUE(child->IsPlaying());
    actions->StopParticles(0);
    EXPECT_FALSE(parent.activeSelf());
    EXPECT_FALSE(root->IsPlaying());
    EXPECT_FALSE(child->IsPlaying());
    actions->StartParticles(3);  // no such effect: only the parent
    EXPECT_TRUE(parent.activeSelf());
}

/// Hosts routines for the helpers.
class Host : public engine::Component {};

// Waits one frame per pass. The result is ten times the count, so it cannot be mistaken for the
// number of frames.
engine::Task<int> CountFrames(int frames) {
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
    co_return frames * 10;
}

TEST_F(WidgetUtilitiesTest, RoutineHelpersWaitForTasksAndKeepResults) {
    auto* host = Spawn("Host").AddComponent<Host>();
    std::promise<std::string> promise;
    VelmorLib::Utils::YieldableTask<std::string> task(promise.get_future());
    bool resumed = false;
    std::string got;
    // The routine receives what it uses as reference parameters, not captures, so it does not
    // depend on the lambda object. The task, the flag and the string must still outlive it.
    auto waiter = [](VelmorLib::Utils::YieldableTask<std::string>& t, bool& done,
                     std::string& out) -> engine::Routine {
        co_await t.Wait();
        out = t.GetResult();
        done = true;
    };
    host->StartRoutine(waiter(task, resumed, got));
    engine().StepFrames(3);
    EXPECT_FALSE(resumed) << "waits while the task runs";
    promise.set_value("pronto");
    Frame();
    EXPECT_TRUE(resumed);
    EXPECT_EQ(got, "pronto");

    VelmorLib::Utils::ReturnRoutine<int> counted;
    auto handle = counted.Run(*host, CountFrames(3));
    EXPECT_TRUE(handle.IsRunning());
    // The result stays empty until the inner task returns, which tells "not finished" apart from a
    // returned zero.
    EXPECT_FALSE(counted.result);
    // Four steps cover the three waits in CountFrames, after which the result is 3 * 10.
    engine().StepFrames(4);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(counted.result, 30);
}

}  // namespace
}  // namespace korvex::test
