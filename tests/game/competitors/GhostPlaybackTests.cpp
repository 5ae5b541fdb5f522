/*
 * Tests recorded competitors by giving them short made-up runs and reading their state at chosen
 * race times. The usual path is GhostScene: a test builds samples, Ghost encodes them and makes an
 * MPDummy from the runner template, and RaceTo moves the race clock and the engine on together.
 * That clock is static and outlives a ghost, so a test that replays from the start sets it back to
 * 0 before making the next one. Effects on the course are watched through RaceChannels, which a
 * test serves itself or leaves to real hook and key objects. The boss's throw times and directions
 * are static functions and need no scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameRegistration.h"
#include "competitors/MPBoss.h"
#include "competitors/MPDummy.h"
#include "competitors/MPRecorder.h"
#include "competitors/RecordingCodec.h"
#include "engine/content/Content.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Random.h"
#include "engine/figure/StickFigure.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsSettings.h"
#include "game/support/ShippedContentFixture.h"
#include "race/Game.h"
#include "race/RaceChannels.h"
#include "race/SharedParticles.h"
#include "race/devices/Key.h"
#include "race/devices/KeyDispenser.h"
#include "race/hook/HookController.h"
#include "race/hook/HookPoint.h"
#include "support/EngineFixture.h"

namespace korvex::test {
namespace {

// RaceTo adds this to the race clock for each engine frame it steps, so race times in these tests
// land on multiples of 1/60 s.
constexpr float kFrame = 1.0f / 60;

// Sets time, position and trail; the other fields keep their defaults, so a test that needs a
// hook, a wall or an event marks the samples afterwards.
MPRecord Sample(float time, engine::Vec2 position) {
    MPRecord r;
    r.time = time;
    r.position = position;
    r.trail = true;
    return r;
}

/// A run along y = 0 at 10 units per second, a sample every 0.05 s up to `duration`.
std::vector<MPRecord> Straight(float duration) {
    std::vector<MPRecord> run;
    // Times come from the integer index instead of a running sum, so rounding does not build up.
    // The 1e-4 slack keeps the end sample when its product lands just above `duration`:
    // Straight(1) gives i = 0 to 20, 21 samples, the last at 1 s and x = 10.
    for (int i = 0; static_cast<float>(i) * 0.05f <= duration + 1e-4f; ++i) {
        const float t = static_cast<float>(i) * 0.05f;
        run.push_back(Sample(t, {10 * t, 0}));
    }
    return run;
}

/// Ghosts from the shipped runner template, played by setting the race clock by hand (the race
/// controller, when there is one, is never started).
class GhostScene : public ShippedContentFixture {
protected:
    // A race of `totalLaps` laps; 0 makes it a key race, where a ghost's event sample takes the
    // key instead of counting a lap.
    Game& RaceController(int totalLaps) {
        Game* game = Spawn("Game").AddComponent<Game>();
        game->totalLaps = totalLaps;
        return *game;
    }

    // The run passes through the codec and the ghost's own loading, as a stored recording would.
    // `start` and `end` bound the stretch that a looping ghost repeats. The race clock is not
    // moved here: two engine frames pass, and by then the recording must be loaded.
    MPDummy& Ghost(const std::vector<MPRecord>& run, bool loop = false, float start = 0, float end = 0) {
        MPDummy* ghost = MPDummy::CreateDummy(engine::ObjectTemplateRef("templates/Stickman"),
                                              recording::Encode(run), 0, loop, start, end, true, "Ghost");
        EXPECT_NE(ghost, nullptr);
        engine().StepFrames(2);
        EXPECT_TRUE(ghost->recordLoaded);
        return *ghost;
    }

    /// Runs the race clock on to `t`, a frame at a time.
    void RaceTo(float t) {
        // Stops at the first frame at or after `t`: RaceTo(0.71f) from 0 takes 43 frames and ends
        // near 0.717. The 1e-5 slack saves an extra frame when the summed clock falls just short
        // of `t`. A time already passed steps nothing, so going back needs the clock reset by
        // hand.
        while (Game::gameTime() < t - 1e-5f) {
            // The clock moves before the step, so the ghost's update in this frame already sees
            // the new time.
            Game::gameTime() += kFrame;
            engine().StepFrames(1);
        }
    }

    static float X(const MPDummy& ghost) { return ghost.transform().position2D().x; }
    // The sign carries the facing: negative when the ghost is drawn facing left.
    static float VisualScaleX(const MPDummy& ghost) { return ghost.myVisual->localScale().x; }
};

TEST_F(GhostScene, IsAFigureWithoutPhysics) {
    MPDummy& ghost = Ghost(Straight(1));
    EXPECT_EQ(ghost.GetComponent<engine::Body>(), nullptr);
    EXPECT_EQ(ghost.GetComponent<Stickman>(), nullptr);
    EXPECT_EQ(ghost.playerName, "Ghost");
    ASSERT_TRUE(ghost.myVisual);
    EXPECT_TRUE(ghost.myAnim->IsInState("GetReady"));
    EXPECT_EQ(ghost.finishTime, 1.0f) << "the finish time defaults to the last sample's";

    // Drawn behind the player's runner: ghost i 100 x (i + 1) steps back.
    auto runner = engine::Instantiate(engine::ObjectTemplateRef("templates/Stickman"), nullptr);
    ASSERT_TRUE(runner);
    // The sorting order sits on the figure of the "Animation" child, not on the root object, for
    // runner and ghost alike.
    auto order = [](engine::GameObject& o) {
        return o.Find("Animation")->GetComponent<engine::StickFigure>()->sortingOrder;
    };
    // Index 1 where Ghost passes 0, so this one must lie a further 100 steps back, at 200.
    MPDummy* second = MPDummy::CreateDummy(engine::ObjectTemplateRef("templates/Stickman"),
                                           recording::Encode(Straight(1)), 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(order(ghost.gameObject()), order(*runner.value()) - 100);
    EXPECT_EQ(order(second->gameObject()), order(*runner.value()) - 200);
}

TEST_F(GhostScene, WaitsInItsPoseThenFollowsTheRecordingBetweenSamples) {
    MPDummy& ghost = Ghost(Straight(2));
    ASSERT_TRUE(ghost.iceBlock) << "the runner's ice block stays with its ghost";
    engine::GameObject* ice = ghost.iceBlock.Get();
    EXPECT_FALSE(ice->activeSelf());
    ghost.EnableIceBlock();
    // Engine frames pass while the race clock stands still, so the ghost must hold its frozen pose
    // at x = 0 instead of running off.
    engine().StepFrames(3);
    EXPECT_TRUE(ghost.myAnim->IsInState("Frozen"));
    EXPECT_EQ(X(ghost), 0);

    RaceTo(kFrame);
    EXPECT_FALSE(ice->activeSelf()) << "the ice goes in the first frame of the race";
    for (float t : {0.3f, 0.71f, 1.5f}) {
        RaceTo(t);
        // One sample interval of lag at most: a sample is taken once its time has come.
        EXPECT_NEAR(X(ghost), 10 * t, 10 * 0.05f + 0.2f) << "race time " << t;
    }
}

// The same marked run is raced twice: with 2 laps the event must raise lapCount and leave the key
// alone, with 0 laps it must ask for the key once and leave lapCount at 0.
TEST_F(GhostScene, EventSampleCountsALapOrTakesTheKey) {
    for (int laps : {2, 0}) {
        SCOPED_TRACE(laps);
        Game& game = RaceController(laps);
        int keyTakes = 0;
        // Serves the channel from the test and counts the requests, so no key or dispenser object
        // is needed.
        const auto takeKeyAsGhostServed =
            RaceChannels::Get().takeKeyAsGhost.Provide([&](engine::Transform&) { ++keyTakes; });
        std::vector<MPRecord> run = Straight(1);
        // Invulnerable and dizzy set together on one sample mark an event. Sample 5 lies at 0.25
        // s, well inside the 0.8 s raced below.
        run[5].invulnerable = run[5].dizzy = true;
        Game::gameTime() = 0;
        MPDummy& ghost = Ghost(run);
        RaceTo(0.8f);
        EXPECT_EQ(ghost.lapCount, laps ? 1 : 0);
        EXPECT_EQ(ghost.hasKey, laps == 0);
        EXPECT_EQ(keyTakes, laps ? 0 : 1);
        EXPECT_FALSE(ghost.myAnim->IsInState("Dizzy")) << "a marker is no stun";
        // Ghost and controller both go, with a frame stepped, before the next pass spawns its own;
        // otherwise two race controllers with different lap counts would be in the scene.
        engine::Destroy(&ghost.gameObject());
        engine::Destroy(&game.gameObject());
        engine().StepFrames(1);
    }
}

TEST_F(GhostScene, FacingIsTheSampleFacingExclusiveOrTheWall) {
    struct Case {
        bool facingLeft, wall, drawnLeft;
    };
    // The four rows are the whole truth table. The last one matters most: facing left on a wall
    // turns the ghost back to the right.
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
                          Case{true, true, false}}) {
        std::vector<MPRecord> run = Straight(1);
        for (MPRecord& r : run) {
            r.facingLeft = c.facingLeft;
            r.wall = c.wall;
        }
        Game::gameTime() = 0;
        MPDummy& ghost = Ghost(run);
        // Taken as a magnitude from the original scale, so that the expected sign below comes from
        // the case alone.
        const float base = std::fabs(ghost.visualOriginalScale.x);
        RaceTo(0.2f);
        EXPECT_EQ(ghost.facingLeft, c.drawnLeft) << c.facingLeft << c.wall;
        EXPECT_FLOAT_EQ(VisualScaleX(ghost), c.drawnLeft ? -base : base) << c.facingLeft << c.wall;
        // The visual also shifts 0.06 against the way it faces: to the right when drawn left, to
        // the left when drawn right.
        EXPECT_FLOAT_EQ(ghost.myVisual->localPosition().x, c.drawnLeft ? 0.06f : -0.06f);
        engine::Destroy(&ghost.gameObject());
        engine().StepFrames(1);
    }
}

TEST_F(GhostScene, TiltsWithTheGroundUnderIt) {
    // A 45-degree slope falling to the right under x = 0: the left ray meets it 0.1 down and the
    // right one 0.4 down.
    engine::GameObject& slope = Spawn("Slope");
    slope.SetLayer(engine::Layers::kScenario);
    slope.transform().SetRotation(-45);
    const float half = 5;
    // The box's top face passes through (0, -0.25) along the -45 degree line.
    slope.transform().SetPosition(engine::Vec2{0, -0.25f} + engine::Vec2{-0.7071f, -0.7071f} * half);
    slope.AddComponent<engine::BoxCollider>()->SetSize({20, 2 * half});

    std::vector<MPRecord> run;
    // The ghost stands at the origin for 1.95 s, so a change in its tilt can come from the ground
    // and not from movement.
    for (int i = 0; i < 40; ++i) run.push_back(Sample(0.05f * static_cast<float>(i), {0, 0}));
    MPDummy& ghost = Ghost(run);
    RaceTo(0.2f);
    // The slope is rise over run between the two ray hits: (-0.4 + 0.1) / 0.3 = -1.
    EXPECT_NEAR(ghost.groundSlope, -1, 0.02f);
    RaceTo(1.0f);
    // The drawn angle is checked at 1 s, well after the slope itself, and must have come to the
    // ground's -45 degrees.
    EXPECT_NEAR(engine::math::DeltaAngle(ghost.myVisual->localRotation(), -45), 0, 0.5f);

    engine::Destroy(&slope);
    std::vector<MPRecord> air = run;
    // Far from the origin and high up, so neither ray finds ground; the slope must then read
    // exactly 0, not a value left from a miss.
    for (MPRecord& r : air) r.position = {50, 30};
    Game::gameTime() = 0;
    MPDummy& high = Ghost(air);
    RaceTo(0.3f);
    EXPECT_EQ(high.groundSlope, 0) << "both rays miss";
}

TEST_F(GhostScene, LoopGhostReplaysItsStretch) {
    MPDummy& ghost = Ghost(Straight(8), true, 2, 5);
    EXPECT_FLOAT_EQ(ghost.timeShift, 2);
    EXPECT_NEAR(X(ghost), 20, 0.01f) << "placed at the stretch's start";
    RaceTo(0.5f);
    EXPECT_NEAR(X(ghost), 25, 1.0f);
    RaceTo(2.9f);
    EXPECT_NEAR(X(ghost), 49, 1.0f);
    RaceTo(3.2f);
    EXPECT_FLOAT_EQ(ghost.timeShift, -1) << "one lap of the stretch: shifted back by 3 s";
    EXPECT_NEAR(X(ghost), 22, 1.0f);
    RaceTo(9.2f);
    // Three laps of the stretch are done by now: 2 - 3 * 3 = -7, and 9.2 - 7 gives 2.2 s again.
    EXPECT_FLOAT_EQ(ghost.timeShift, -7);
    EXPECT_NEAR(X(ghost), 22, 1.0f);
    EXPECT_FALSE(ghost.hasFinished);
}

TEST_F(GhostScene, FinishesAtItsLastSampleNotBefore) {
    MPDummy& ghost = Ghost(Straight(1));
    int finished = 0;
    ghost.onFinish = [&] { ++finished; };
    // Ends at frame 59, about 0.983 s: after the sample at 0.95 and before the last one at 1.
    RaceTo(0.98f);
    EXPECT_FALSE(ghost.hasFinished) << "past its last but one sample it still runs to the last";
    EXPECT_TRUE(ghost.gameObject().activeSelf());
    RaceTo(1.02f);
    EXPECT_TRUE(ghost.hasFinished);
    EXPECT_FALSE(ghost.gameObject().activeSelf());
    EXPECT_EQ(finished, 1);
    // The clock stands near 1.033 by now, but the finish time stays that of the recording and does
    // not take the frame on which the ghost stopped.
    EXPECT_EQ(ghost.finishTime, 1.0f);
    EXPECT_NEAR(X(ghost), 10, 1e-4f) << "it ends where its run ended";
    for (auto& trail : ghost.myTrails) {
        ASSERT_TRUE(trail);
        // The ghost's object is inactive after its finish, so the trails have to hang beside it
        // and no longer under it.
        EXPECT_EQ(trail->gameObject().parent(), ghost.gameObject().parent()) << "the trail fades where it is";
    }
}

TEST_F(GhostScene, PlacesFollowTheRecordedTimes) {
    Game& game = RaceController(1);
    MPDummy& early = Ghost(Straight(0.5f));
    MPDummy& late = Ghost(Straight(1));
    MPDummy& given = Ghost(Straight(0.25f));
    // The time the controller hands over is the run's: it vanishes first but finished last.
    given.SetFinishTime(1.5f);
    // The list is out of finishing order on purpose, so the ranks can come neither from the list
    // nor from the order in which the ghosts vanish (given at 0.25 s, early at 0.5 s, late at 1
    // s). By finish time they are early 0.5, late 1 and given 1.5, with ranks counted from 0.
    game.rankedPlayers = {late.RefTo<PlayerEntity>(), early.RefTo<PlayerEntity>(),
                          given.RefTo<PlayerEntity>()};
    RaceTo(1.2f);
    ASSERT_TRUE(early.hasFinished && late.hasFinished && given.hasFinished);
    EXPECT_EQ(early.finishedRank, 0);
    EXPECT_EQ(late.finishedRank, 1);
    EXPECT_EQ(given.finishedRank, 2);
    // Progress must agree with the ranks after the finish: a better place gives a greater value.
    EXPECT_GT(early.GetProgress(), late.GetProgress());
    EXPECT_GT(late.GetProgress(), given.GetProgress());
}

// One sample has no next one to run to, so its last sample must not count as a finish although the
// race clock is long past it.
TEST_F(GhostScene, SingleSampleNeverFinishes) {
    MPDummy& ghost = Ghost({Sample(0, {3, 0})});
    RaceTo(2);
    EXPECT_FALSE(ghost.hasFinished);
    EXPECT_EQ(X(ghost), 3);
}

TEST_F(GhostScene, SameTimesGiveNoStepAndNoNaN) {
    // The two samples at 0.1 s are a step of no duration, where dividing distance by time would
    // give infinity or NaN. Racing to 0.15 s goes over that step and stops inside the next.
    std::vector<MPRecord> run{Sample(0, {0, 0}), Sample(0.1f, {1, 0}), Sample(0.1f, {2, 0}),
                              Sample(0.2f, {3, 0}), Sample(0.3f, {4, 0})};
    MPDummy& ghost = Ghost(run);
    RaceTo(0.15f);
    EXPECT_TRUE(std::isfinite(X(ghost)));
    EXPECT_TRUE(std::isfinite(ghost.positionIncrement.x));
}

TEST_F(GhostScene, HookReleaseLeavesTwoVanishParticlesPerUnitOfLine) {
    engine::GameObject& shared = Spawn("Shared Particles");
    auto* vanish = Spawn("Hook Vanish", &shared).AddComponent<engine::ParticleSystem>();
    // No speed, no emission of its own and a lifetime longer than the test: the particles counted
    // below are those the release left, still where they were put.
    vanish->startSpeed = 0;
    vanish->startLifetime = 10;
    vanish->playOnStart = false;
    vanish->emissionRateOverTime = 0;
    shared.AddComponent<SharedParticles>()->hookVanish = vanish->RefTo<engine::ParticleSystem>();

    std::vector<MPRecord> run;
    for (int i = 0; i < 12; ++i) {
        MPRecord r = Sample(0.05f * static_cast<float>(i), {0, 0});
        // Hooked from 0 to 0.25 s, released from the sample at 0.3 s.
        r.hook = i < 6;
        run.push_back(r);
    }
    MPDummy& ghost = Ghost(run);
    ASSERT_TRUE(ghost.myHookAttach);
    // The line starts at the attach point on the figure, not at the ghost's position. A first
    // ghost is made just to measure that point, so that the second can be given a line exactly 3
    // units long.
    const engine::Vec2 attach = ghost.myHookAttach->position2D();
    for (int i = 0; i < 6; ++i) run[static_cast<size_t>(i)].hookPos = attach + engine::Vec2{3, 0};
    engine::Destroy(&ghost.gameObject());
    engine().StepFrames(1);
    Game::gameTime() = 0;
    MPDummy& hooked = Ghost(run);

    RaceTo(0.2f);
    ASSERT_TRUE(hooked.isHooking);
    // The line is drawn by stretching the hook object along x, so its scale is the line's length.
    EXPECT_NEAR(hooked.myHook->localScale().x, 3, 1e-3f);
    RaceTo(0.4f);
    EXPECT_FALSE(hooked.isHooking);
    // Two particles per unit over 3 units make 6, laid every 0.5 from the attach point: offsets 0,
    // 0.5 and so on to 2.5, with none at the hook's end.
    ASSERT_EQ(vanish->particleCount(), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(vanish->particles()[static_cast<size_t>(k)].position.x,
                    attach.x + 0.5f * static_cast<float>(k), 1e-3f);
}

// Has no behaviour: the channels pass plain components, and the test tells the two points apart by
// their objects' names.
class FakeHookPoint : public engine::Component {};

TEST_F(GhostScene, WatchedGhostHighlightsTheHookPointsInReach) {
    engine::Component* first = Spawn("Hook Point 1").AddComponent<FakeHookPoint>();
    engine::Component* second = Spawn("Hook Point 2").AddComponent<FakeHookPoint>();
    std::vector<std::string> calls;
    auto name = [](engine::Component& c) { return c.gameObject().name(); };
    RaceChannels& links = RaceChannels::Get();
    const auto ghostHookInRangeServed =
        links.ghostHookInRange.Provide([&](engine::Vec2 at, float facing) -> engine::Component* {
            EXPECT_EQ(facing, 1);
            // The first point is in reach up to x = 5 and the second from 5.5, with a gap between,
            // so "out" must come from finding no point and not just from meeting another.
            return at.x < 5 ? first : at.x >= 5.5f ? second : nullptr;
        });
    const auto ghostSetInRangeServed = links.ghostSetInRange.Subscribe(
        [&](engine::Component& c, bool on) { calls.push_back(name(c) + (on ? " in" : " out")); });
    const auto ghostSetHookedServed = links.ghostSetHooked.Subscribe(
        [&](engine::Component& c, bool on) { calls.push_back(name(c) + (on ? " hooked" : " free")); });

    std::vector<MPRecord> run = Straight(1);
    // The samples at 0.65, 0.7 and 0.75 s are hooked, at x = 6.5 to 7.5, where the second point is
    // the one in reach.
    for (MPRecord& r : run) r.hook = r.time > 0.6f && r.time < 0.8f;
    MPDummy& ghost = Ghost(run);
    // Makes this the watched ghost; without the call it never asks for hook points, as the next
    // test shows.
    ghost.SetAsPlayerSimulation();
    RaceTo(0.9f);
    // The channel may be asked again and again, yet each change is reported once. There is no
    // "Hook Point 2 out", since the ghost is still in reach at x = 9.
    EXPECT_EQ(calls, (std::vector<std::string>{"Hook Point 1 in", "Hook Point 1 out", "Hook Point 2 in",
                                               "Hook Point 2 hooked", "Hook Point 2 free"}));
}

TEST_F(GhostScene, UnwatchedGhostLeavesHookPointsAlone) {
    int asked = 0;
    const auto ghostHookInRangeServed =
        RaceChannels::Get().ghostHookInRange.Provide([&](engine::Vec2, float) -> engine::Component* {
            ++asked;
            return nullptr;
        });
    Ghost(Straight(1));
    RaceTo(0.5f);
    EXPECT_EQ(asked, 0);
}

TEST_F(GhostScene, WatchedGhostLightsTheCoursesOwnHookRing) {
    // The real controller is in the scene and the test serves no channel itself, so the ghost's
    // questions reach the HookPoint built below.
    Spawn("Hooks").AddComponent<HookController>();
    // Below the ring and facing right, the ghost is in reach from x -1 to 7.
    engine::GameObject& ring = Spawn("Hook Ring");
    ring.transform().SetPosition(engine::Vec2{3, 3});
    auto* anim = ring.AddComponent<engine::Animator>();
    anim->controller = "anim/hook_ring";
    ring.AddComponent<HookBase>()->myAnim = anim->RefTo<engine::Animator>();
    auto* point = Spawn("Point", &ring).AddComponent<HookPoint>();
    // With the ring 3 units above the run, a distance of 5 reaches 4 units to each side (3-4-5
    // triangle), hence x from 3 - 4 to 3 + 4.
    point->enterDistance = 5;
    point->Setup();

    std::vector<MPRecord> run = Straight(1.5f);
    // Hooked from 0.4 to 0.55 s. The three checks below fall before the hook (x = 3), during it (x
    // = 5.5) and after both hook and reach have ended (x = 10).
    for (MPRecord& r : run) r.hook = r.time > 0.35f && r.time < 0.6f;
    MPDummy& ghost = Ghost(run);
    ghost.SetAsPlayerSimulation();
    RaceTo(0.3f);
    EXPECT_TRUE(anim->GetBool("In Range"));
    EXPECT_FALSE(anim->GetBool("Hooked"));
    RaceTo(0.55f);
    EXPECT_TRUE(anim->GetBool("Hooked"));
    RaceTo(1.0f);
    EXPECT_FALSE(anim->GetBool("Hooked"));
    EXPECT_FALSE(anim->GetBool("In Range")) << "out of reach at x 10";
}

TEST_F(GhostScene, KeyPickupAdvancesTheCoursesKeysAndOpensNothing) {
    RaceController(0);
    // Key and dispenser stand at x = 40 and 60 while the run ends at x = 10, so the pickup can
    // come from the marked sample alone and not from touching them.
    auto key =
        engine::Instantiate(engine::ObjectTemplateRef("templates/devices/Key"), engine::Vec2{40, 1}, 0);
    auto dispenser = engine::Instantiate(engine::ObjectTemplateRef("templates/devices/KeyDispenser"),
                                         engine::Vec2{60, 4}, 0);
    ASSERT_TRUE(key) << key.error();
    ASSERT_TRUE(dispenser) << dispenser.error();
    Key& courseKey = *key.value()->GetComponent<Key>();
    KeyDispenser& machine = *dispenser.value()->GetComponent<KeyDispenser>();
    // Counts the callbacks of both objects. They belong to a real pickup, so the count must stay 0
    // while keysTaken still goes up for the ghost.
    int opened = 0;
    courseKey.onKeyTaken.push_back([&] { ++opened; });
    machine.onKeyTaken.push_back([&] { ++opened; });

    std::vector<MPRecord> run = Straight(1);
    run[5].invulnerable = run[5].dizzy = true;
    MPDummy& ghost = Ghost(run);
    RaceTo(0.8f);
    EXPECT_TRUE(ghost.hasKey);
    EXPECT_EQ(courseKey.keysTaken, 1);
    EXPECT_FALSE(courseKey.realKeyTaken);
    EXPECT_FALSE(machine.KeyTaken());
    EXPECT_EQ(opened, 0);
    auto robots = engine::FindObjectsOfType<RobotKey>();
    ASSERT_EQ(robots.size(), 1u) << "the dispenser shoots a key after the ghost";
    EXPECT_EQ(robots.front()->toFollow.Get(), &ghost.transform());

    engine::Destroy(key.value());
    engine().StepFrames(1);
    // As a bool the channel tells whether someone serves it. It must survive the key's removal and
    // end with the dispenser's, so the dispenser is the one serving it.
    EXPECT_TRUE(RaceChannels::Get().takeKeyAsGhost) << "the dispenser is still there";
    engine::Destroy(dispenser.value());
    engine().StepFrames(1);
    EXPECT_FALSE(RaceChannels::Get().takeKeyAsGhost);
}

TEST_F(GhostScene, SkinsUnknownToOurContentFallBackToTheDefaults) {
    struct Case {
        // The first three are the ids asked for; the next three are the ids the ghost must keep,
        // followed by the sprite labels shown. Label and id are different names: llama_head is
        // drawn with the label lhama.
        const char *hat, *body, *trail;
        const char *wornHat, *wornBody, *wornTrail, *hatLabel, *bodyLabel;
    };
    for (const Case& c : {Case{"llama_head", "llama_body", "fire_trail", "llama_head", "llama_body",
                               "fire_trail", "lhama", "lhama"},
                          Case{"../../etc", "<b>x</b>", "no_such_trail", "stickman_head", "stickman_body",
                               "default_trail", "normal", "normal"}}) {
        Game::gameTime() = 0;
        MPDummy* ghost = MPDummy::CreateDummy(engine::ObjectTemplateRef("templates/Stickman"),
                                              recording::Encode(Straight(1)), 0, false, 0, 0, true, "G");
        ASSERT_NE(ghost, nullptr);
        // Called straight after creation with no frame stepped, so skin and sprite resolvers must
        // be ready by the time CreateDummy returns.
        ghost->SetSkin(c.hat, c.body, c.trail);
        EXPECT_EQ(ghost->hat_skin, c.wornHat);
        EXPECT_EQ(ghost->body_skin, c.wornBody);
        EXPECT_EQ(ghost->trailId, c.wornTrail);
        ASSERT_TRUE(ghost->headSpriteResolver);
        EXPECT_EQ(ghost->headSpriteResolver->GetCategory(), "Hat");
        EXPECT_EQ(ghost->headSpriteResolver->GetLabel(), c.hatLabel);
        ASSERT_FALSE(ghost->bodySpriteResolvers.empty());
        EXPECT_EQ(ghost->bodySpriteResolvers[0]->GetLabel(), c.bodyLabel);
        engine::Destroy(&ghost->gameObject());
        engine().StepFrames(1);
    }
}

TEST_F(GhostScene, RecorderLoadsARecordingAFrameLaterOrSaysWhyNot) {
    auto* recorder = Spawn("Recorder").AddComponent<MPRecorder>();
    int answers = 0;
    float start = -1, end = -1;
    size_t count = 0;
    std::vector<std::string> failures;
    // The callbacks write to locals by reference, so the pending loads have to be answered by
    // StepFrames before the test returns.
    auto loaded = [&](const RecordQueue& queue, float s, float e) {
        ++answers;
        count = queue.size();
        start = s;
        end = e;
    };
    auto failed = [&](const std::string& why) { failures.push_back(why); };

    std::vector<MPRecord> run = Straight(1);
    std::swap(run[3], run[4]);  // one sample out of order: cleaned away
    recorder->LoadRecording(recording::Encode(run), loaded, failed);
    EXPECT_EQ(answers, 0) << "the load waits a frame";
    engine().StepFrames(1);
    EXPECT_EQ(answers, 1);
    // After the swap the times run 0.1, 0.2, 0.15, 0.25. The sample that steps back is dropped,
    // leaving 20 of 21, while start and end stay 0 and 1.
    EXPECT_EQ(count, run.size() - 1);
    EXPECT_FLOAT_EQ(start, 0);
    EXPECT_FLOAT_EQ(end, 1);

    // Four ways to fail: no samples, data cut short, a missing file and a path outside the content
    // root. The failures are read below in the order of these calls.
    recorder->LoadRecording(recording::Encode({}), loaded, failed);
    recorder->LoadRecording(std::vector<uint8_t>{1, 0, 7}, loaded, failed);
    recorder->LoadRecording(std::string_view("recordings/missing.bytes"), loaded, failed);
    recorder->LoadRecording(std::string_view("/etc/passwd"), loaded, failed);
    engine().StepFrames(2);
    EXPECT_EQ(answers, 1) << "a bad recording never reaches the callback";
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_NE(failures[0].find("no sample"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("data ends"), std::string::npos) << failures[1];
    EXPECT_NE(failures[2].find("does not exist"), std::string::npos) << failures[2];
    EXPECT_NE(failures[3].find("not a path under the content root"), std::string::npos) << failures[3];
}

// --- the boss ---------------------------------------------------------------------------------

TEST(BossSchedule, ThrowsAtEachIntervalBeforeTheFinish) {
    engine::Random random(7);
    // Equal bounds leave nothing to chance: throws at 1, 2, 3 and 4, while 5 would lie past the
    // finish at 4.5.
    EXPECT_EQ(MPBoss::ThrowSchedule(1, 1, 4.5f, random), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_TRUE(MPBoss::ThrowSchedule(0, 1, 4.5f, random).empty()) << "no interval, no throws";
    const std::vector<float> spread = MPBoss::ThrowSchedule(0.5f, 1.5f, 60, random);
    // Gaps between 0.5 and 1.5 s centre on 1 s, about 59 throws in 60 s, so 40 is a loose floor.
    // The fixed seed keeps the draws the same from run to run.
    ASSERT_GE(spread.size(), 40u);
    for (size_t i = 1; i < spread.size(); ++i) {
        EXPECT_GE(spread[i] - spread[i - 1], 0.5f - 1e-4f);
        EXPECT_LE(spread[i] - spread[i - 1], 1.5f + 1e-4f);
    }
    EXPECT_LT(spread.back(), 60);
}

TEST(BossSchedule, AimsAtThePlayer) {
    const engine::Vec2 down = MPBoss::ThrowDirection({0, 0}, {1, 2}, 0.5f, 0.2f);
    EXPECT_EQ(down, (engine::Vec2{0, -1})) << "close: straight down, whoever leads";
    // The last two arguments are compared to see who leads: 0.3 against 0.6 puts the player ahead.
    // The throw is then longer, 2.8 instead of 1, and rises 1 for every 2 across.
    const engine::Vec2 ahead = MPBoss::ThrowDirection({0, 0}, {10, 0}, 0.3f, 0.6f);
    EXPECT_NEAR(ahead.Length(), 2.8f, 1e-4f);
    EXPECT_NEAR(ahead.y / ahead.x, 0.5f, 1e-4f);
    const engine::Vec2 behind = MPBoss::ThrowDirection({10, 0}, {0, 0}, 0.6f, 0.3f);
    EXPECT_NEAR(behind.x, -0.7071f, 1e-3f);
    EXPECT_NEAR(behind.y, 0.7071f, 1e-3f);
}

TEST_F(GhostScene, BossWithoutAnIntervalIsAContentError) {
    BossSO boss;
    boss.competitor = engine::ObjectTemplateRef("templates/Stickman");
    boss.recording = "recordings/none.bytes";
    // ThrowSchedule answers a zero interval with an empty list; CreateBoss refuses it outright and
    // returns null.
    boss.bombIntervalMin = 0;
    EXPECT_EQ(MPBoss::CreateBoss(boss), nullptr);
}

}  // namespace
}  // namespace korvex::test
