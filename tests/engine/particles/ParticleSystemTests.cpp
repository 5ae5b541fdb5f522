/*
 * Runs a particle system inside a rendered fixture and checks what it emits, how its particles
 * move and age, and when it stops. Make builds a configured system, StepFrames advances the game
 * at 60 frames a second, and the test then reads particle count, positions or pixels. Most
 * expected values are plain rate-times-time sums, so a changed frame rate would change the
 * numbers. Where a test loops over cases, it destroys its system and steps a frame before the next
 * one starts. Stopping, detaching and freezing time are checked by what happens to particles
 * already alive.
 */
#include "engine/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/camera/RenderedFixture.h"
#include "engine/core/Time.h"

namespace {

using engine::Color;
using engine::ParticleStopAction;
using engine::ParticleSystem;
using engine::Vec2;
using korvex::test::kRed;

// Slack for float results that should be exact apart from rounding; values that depend on
// frame-sized steps get wider limits where they are checked.
constexpr float kTol = 1e-3f;

class ParticleSystemTest : public korvex::test::RenderedFixture {
protected:
    // Built switched off so the fields are set before it first plays; still, long-lived, and
    // emitting nothing unless a test asks.
    ParticleSystem& Make(const std::function<void(ParticleSystem&)>& setup, Vec2 at = {},
                         engine::GameObject* parent = nullptr) {
        // The parent matters for placement: the position given later is local, so a system at {1,
        // 1} under a parent at {3, 0} stands at {4, 1} in the world.
        auto& object = Spawn("Particles", parent);
        object.SetActive(false);
        auto* ps = object.AddComponent<ParticleSystem>();
        ps->startSpeed = 0;
        ps->startLifetime = 100;
        ps->emissionRateOverTime = 0;
        // Runs after the quiet defaults above, so a test can override any of them. An empty
        // function is allowed and leaves them as they are.
        if (setup) setup(*ps);
        object.transform().SetLocalPosition(at);
        // Must stay last: activation is what lets the system start playing, and by now both its
        // fields and its place are final.
        object.SetActive(true);
        return *ps;
    }
};

// The 100 second lifetime from Make outlasts these runs, so nothing expires and the count equals
// the number emitted.
TEST_F(ParticleSystemTest, EmitsOverTimeAtItsRateUpToItsMaximum) {
    struct Case {
        float rate;
        int maxParticles;
        int frames;
        int expected;
    };
    // 30 a second for 30 frames is half a second, so 15. 7.5 a second is 0.125 a frame, so
    // fractions must carry over between frames to reach 15 in two seconds. 1000 a second would
    // give 1000 but stops at the maximum of 50.
    const Case cases[] = {
        {10, 1000, 60, 10}, {30, 1000, 30, 15}, {7.5f, 1000, 120, 15}, {1000, 50, 60, 50}, {0, 1000, 60, 0}};
    for (const Case& c : cases) {
        ParticleSystem& ps = Make([&](ParticleSystem& p) {
            p.emissionRateOverTime = c.rate;
            p.maxParticles = c.maxParticles;
        });
        engine().StepFrames(c.frames);
        EXPECT_EQ(ps.particleCount(), c.expected) << "rate " << c.rate << " over " << c.frames << " frames";
        // Neither a full system nor a zero rate counts as having stopped.
        EXPECT_TRUE(ps.IsPlaying());
        engine::Destroy(&ps.gameObject());
        engine().StepFrames(1);
    }
}

TEST_F(ParticleSystemTest, EmitsOverDistanceOnlyWhileTheEmitterMoves) {
    // World space leaves particles where they were emitted, so their positions later show the
    // path. Starting at x = 50 matters: if the jump from the origin counted as movement, it would
    // emit 50 * 2 = 100 particles.
    ParticleSystem& ps = Make(
        [](ParticleSystem& p) {
            p.emissionRateOverDistance = 2;
            p.simulationSpace = engine::ParticleSimulationSpace::World;
        },
        {50, 0});
    engine().StepFrames(60);
    EXPECT_EQ(ps.particleCount(), 0)
        << "standing still, and being placed before the first frame, emit nothing";

    auto& t = ps.transform();
    // The position is computed from i instead of summed, so rounding does not build up and the
    // walk ends at 60. Each frame covers 0.1 units, worth 0.2 particles, so about one appears
    // every five frames.
    for (int i = 1; i <= 100; ++i) {
        t.SetPosition(Vec2{50 + 0.1f * float(i), 0});
        engine().StepFrames(1);
    }
    EXPECT_NEAR(ps.particleCount(), 20, 1) << "10 units at 2 per unit";
    // Both start far outside the possible range, so the first particle replaces them.
    float lo = 1e9f, hi = -1e9f;
    for (const auto& p : ps.particles()) {
        lo = std::min(lo, ps.WorldPosition(p).x);
        hi = std::max(hi, ps.WorldPosition(p).x);
    }
    EXPECT_GE(lo, 50 - kTol);
    EXPECT_LT(lo, 51) << "spread along the way, not bunched at the end";
    EXPECT_GT(hi, 59);
    EXPECT_LE(hi, 60 + kTol);

    // The emitter has come to rest at 60, so another half second must add nothing.
    const int before = ps.particleCount();
    engine().StepFrames(30);
    EXPECT_EQ(ps.particleCount(), before);
    ps.Stop();
    // These 20 units would be worth 40 particles at the current rate if the system were still
    // playing.
    t.SetPosition(Vec2{80, 0});
    engine().StepFrames(1);
    EXPECT_EQ(ps.particleCount(), before) << "stopped";

    ps.SetEmissionRateOverDistance(0.5f);
    ps.Play();
    // A frame at x = 80 after Play, before the next move, so that move is measured from here. The
    // 10 units that follow give 10 * 0.5 = 5; counting the stretch covered while stopped would add
    // 10 more.
    engine().StepFrames(1);
    t.SetPosition(Vec2{90, 0});
    engine().StepFrames(1);
    EXPECT_NEAR(ps.particleCount(), before + 5, 1) << "the run-time rate, counted from where play resumed";
}

// The frame counts keep clear of the burst moments: 25 and 35 lie on either side of frame 30,
// where the second burst falls, so rounding of the clock cannot tip a case.
TEST_F(ParticleSystemTest, BurstsFireAtTheirTimeInEachCycle) {
    struct Case {
        bool looping;
        int frames;
        int expected;
        bool playing;
    };
    // A 1 s cycle: 5 at its start, 3 half way.
    const Case cases[] = {{true, 1, 5, true},    {true, 25, 5, true},   {true, 35, 8, true},
                          {true, 65, 13, true},  {true, 95, 16, true},  {false, 35, 8, true},
                          {false, 65, 8, false}, {false, 200, 8, false}};
    // Looping for 65 frames is 1.08 s, which gives 5 + 3 and the next cycle's 5, so 13; by frame
    // 95 another 3 make 16. Without looping the count stays at 8 and playing ends once the one
    // second cycle is over.
    for (const Case& c : cases) {
        ParticleSystem& ps = Make([&](ParticleSystem& p) {
            p.duration = 1;
            p.looping = c.looping;
            // Each pair is a time in the cycle and a count. The rate over time is still zero from
            // Make, so bursts are the one source of particles here.
            p.bursts = {{0, 5}, {0.5f, 3}};
        });
        engine().StepFrames(c.frames);
        EXPECT_EQ(ps.particleCount(), c.expected) << (c.looping ? "looping" : "once") << ", " << c.frames;
        EXPECT_EQ(ps.IsPlaying(), c.playing) << (c.looping ? "looping" : "once") << ", " << c.frames;
        engine::Destroy(&ps.gameObject());
        engine().StepFrames(1);
    }
}

TEST_F(ParticleSystemTest, ParticlesExpireAfterTheirLifetimeShrinkingAndFading) {
    ParticleSystem& ps = Make([](ParticleSystem& p) {
        p.startLifetime = 0.5f;
        p.startSize = 2;
        // Falls from 1 at birth to 0 at death and scales the start size, so at half life the size
        // is 2 * 0.5 = 1.
        p.sizeOverLifetime = engine::FloatCurve::Linear(0, 1, 1, 0);
        // White to transparent red: red stays at 1 throughout, while green and alpha both pass 0.5
        // at half life.
        p.colorOverLifetime = engine::ColorGradient::Between({1, 1, 1, 1}, {1, 0, 0, 0});
    });
    ps.Emit(10);
    // Emit takes effect at once, with no frame stepped in between.
    EXPECT_EQ(ps.particleCount(), 10);
    engine().StepFrames(15);  // a quarter second: half the life
    ASSERT_EQ(ps.particleCount(), 10);
    const auto& p = ps.particles().front();
    EXPECT_NEAR(ps.CurrentSize(p), 1, 0.01f);
    const Color c = ps.CurrentColor(p);
    EXPECT_NEAR(c.g, 0.5f, 0.01f);
    EXPECT_NEAR(c.a, 0.5f, 0.01f);
    EXPECT_NEAR(c.r, 1, kTol);

    // 15 + 13 = 28 frames is 0.47 s, just short of the 0.5 s life. The next four bring it to 0.53
    // s, so the exact frame of expiry does not matter.
    engine().StepFrames(13);
    EXPECT_EQ(ps.particleCount(), 10);
    engine().StepFrames(4);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_TRUE(ps.IsPlaying()) << "expiry ends particles, not emission";
}

// After one second the speed is 9.81 * 0.5 = 4.905 downward and the drop about 2.45. Stepping by
// frames can shift the drop by roughly 4.905 / 120 = 0.04, which the 0.05 limit on the position
// allows.
TEST_F(ParticleSystemTest, GravityPullsByItsModifier) {
    ParticleSystem& ps = Make([](ParticleSystem& p) { p.gravityModifier = 0.5f; });
    ps.Emit(1);
    engine().StepFrames(60);
    ASSERT_EQ(ps.particleCount(), 1);
    const auto& p = ps.particles().front();
    EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 0.01f);
    EXPECT_NEAR(p.velocity.x, 0, kTol);
    // Half of g·t²/2 over one second, give or take the frame-sized steps.
    EXPECT_NEAR(ps.WorldPosition(p).y, -9.81f * 0.5f * 0.5f, 0.05f);
}

// The place and rotation passed to Emit are world values in both simulation spaces. What differs
// is how a particle stores them and whether it follows the emitter afterwards.
TEST_F(ParticleSystemTest, EmitsAtAGivenPlaceRotationAndColour) {
    for (auto space : {engine::ParticleSimulationSpace::Local, engine::ParticleSimulationSpace::World}) {
        const bool local = space == engine::ParticleSimulationSpace::Local;
        ParticleSystem& ps = Make(
            [&](ParticleSystem& p) {
                p.simulationSpace = space;
                // Shows that Emit works on a system that never started playing, and does not start
                // it.
                p.playOnStart = false;
                p.renderMode = engine::ParticleRenderMode::Quad;
            },
            {5, 5});
        // A turned and offset emitter makes the conversion visible; at the origin and unrotated,
        // local and world values would be equal.
        ps.transform().SetRotation(30);
        ps.Emit(3, {1, 2}, 45, kRed);
        EXPECT_FALSE(ps.IsPlaying());
        ASSERT_EQ(ps.particleCount(), 3);
        for (const auto& p : ps.particles()) {
            EXPECT_NEAR(ps.WorldPosition(p).x, 1, kTol);
            EXPECT_NEAR(ps.WorldPosition(p).y, 2, kTol);
            EXPECT_EQ(ps.CurrentColor(p), kRed);
            // A local particle stores its angle relative to the emitter: 45 - 30 = 15, so adding
            // the emitter's 30 gives 45 again. A world particle stores 45 itself.
            EXPECT_NEAR(local ? p.rotation + 30 : p.rotation, 45, kTol);
        }
        // Moves the emitter 10 to the right. A local particle goes from x = 1 to 11, a world one
        // stays at 1.
        ps.transform().SetPosition(Vec2{15, 5});
        engine().StepFrames(1);
        EXPECT_NEAR(ps.WorldPosition(ps.particles().front()).x, local ? 11 : 1, kTol)
            << (local ? "local particles ride along" : "world particles stay");
        engine::Destroy(&ps.gameObject());
        engine().StepFrames(1);
    }
}

TEST_F(ParticleSystemTest, StopActionRunsOnceTheLastParticleDied) {
    for (auto action : {ParticleStopAction::Destroy, ParticleStopAction::Disable, ParticleStopAction::None}) {
        ParticleSystem& ps = Make([&](ParticleSystem& p) {
            // Emission lasts 12 frames and the burst's particles live 30. Frame 20 therefore falls
            // between the two ends, and frame 40 after both.
            p.duration = 0.2f;
            p.looping = false;
            p.bursts = {{0, 4}};
            p.startLifetime = 0.5f;
            p.stopAction = action;
        });
        // Held as a Ref because the object may be destroyed during the test; the Ref then tests
        // false, whereas the plain reference ps may no longer be used.
        engine::Ref<engine::GameObject> object = ps.gameObject().RefTo();
        engine().StepFrames(20);
        ASSERT_TRUE(object);
        EXPECT_TRUE(object->activeSelf());
        EXPECT_FALSE(ps.IsPlaying());
        EXPECT_EQ(ps.particleCount(), 4) << "emission is over, the particles are not";

        engine().StepFrames(20);
        // ps is touched again only in the None case, where its object is sure to exist.
        switch (action) {
            case ParticleStopAction::Destroy:
                EXPECT_FALSE(object);
                break;
            case ParticleStopAction::Disable:
                ASSERT_TRUE(object);
                EXPECT_FALSE(object->activeSelf());
                break;
            case ParticleStopAction::None:
                ASSERT_TRUE(object);
                EXPECT_TRUE(object->activeSelf());
                EXPECT_FALSE(ps.IsAlive());
                break;
        }
        // With the Destroy action the object has already gone, so there is nothing left to remove.
        if (object) engine::Destroy(object.Get());
        engine().StepFrames(1);
    }
}

TEST_F(ParticleSystemTest, DetachAndDestroyWhenDoneLeavesThePoseAndFinishesAlone) {
    auto& runner = Spawn("Runner");
    runner.transform().SetPosition(Vec2{3, 0});
    ParticleSystem& ps = Make(
        [](ParticleSystem& p) {
            p.emissionRateOverTime = 20;
            p.startLifetime = 0.5f;
        },
        {1, 1}, &runner);
    engine::Ref<engine::GameObject> dust = ps.gameObject().RefTo();
    // Half a second at 20 a second leaves up to about ten live particles of mixed ages, so they
    // die off one after another.
    engine().StepFrames(30);
    ASSERT_GT(ps.particleCount(), 0);

    ps.DetachAndDestroyWhenDone();
    EXPECT_EQ(dust->parent(), nullptr);
    // The system keeps its world pose when it loses its parent: 3 + 1 = 4 across and 1 up.
    EXPECT_EQ(dust->transform().position2D(), (Vec2{4, 1}));
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_TRUE(ps.IsAlive());

    // Lowered after each frame, so any rise in the count, even by one particle, fails the check.
    int most = ps.particleCount();
    // 40 frames is 0.67 s, longer than the 0.5 s a particle lives, so the limit is reached only if
    // the object fails to go.
    for (int frame = 0; frame < 40 && dust; ++frame) {
        runner.transform().SetPosition(runner.transform().position2D() + Vec2{0.5f, 0});
        engine().StepFrames(1);
        // The frame just stepped may have destroyed the object, and ps with it, so this has to
        // come before the next use of ps.
        if (!dust) break;
        EXPECT_LE(ps.particleCount(), most) << "no more are emitted";
        most = ps.particleCount();
        EXPECT_EQ(dust->transform().position2D(), (Vec2{4, 1})) << "no longer carried";
    }
    EXPECT_FALSE(dust) << "gone once its last particle died";
    // The cleanup takes the detached object and not its former parent.
    EXPECT_TRUE(runner.activeInHierarchy());
}

TEST_F(ParticleSystemTest, TimeScaleZeroFreezesTheSimulation) {
    ParticleSystem& ps = Make([](ParticleSystem& p) {
        p.emissionRateOverTime = 10;
        p.startSpeed = 2;
        p.startLifetime = 1;
    });
    engine().StepFrames(30);
    // A copy, because the system's own list goes on changing and the comparison needs the old
    // values.
    const std::vector<ParticleSystem::Particle> before = ps.particles();
    const float time = ps.time();
    ASSERT_FALSE(before.empty());

    engine::Time::SetScale(0);
    // Two seconds of frames, twice the lifetime, so any leaking time would age or expire the
    // particles.
    engine().StepFrames(120);
    ASSERT_EQ(ps.particleCount(), static_cast<int>(before.size()));
    for (size_t i = 0; i < before.size(); ++i) {
        // Exact comparison on purpose: a frozen frame must not change the values even by rounding.
        EXPECT_EQ(ps.particles()[i].position, before[i].position);
        EXPECT_EQ(ps.particles()[i].age, before[i].age);
    }
    EXPECT_EQ(ps.time(), time);

    engine::Time::SetScale(1);
    engine().StepFrames(1);
    // The oldest particle is about half a second into its one second life, so the front entry is
    // still the same one, now moved by about 2 / 60 units.
    EXPECT_NE(ps.particles().front().position, before.front().position);
}

TEST_F(ParticleSystemTest, RendersItsParticlesWhereTheyAre) {
    for (auto mode : {engine::ParticleRenderMode::Quad, engine::ParticleRenderMode::Disc}) {
        ParticleSystem& ps = Make([&](ParticleSystem& p) {
            p.renderMode = mode;
            p.playOnStart = false;
            p.layer = 2;
        });
        // No camera: the view is the render system's default, 5 units up from the middle.
        ps.Emit(1, {2, 1}, 20, kRed);
        ps.Emit(1, {-3, -2}, 0, korvex::test::kBlue);
        engine().StepFrames(1);
        const engine::Image frame = Frame();
        const engine::View& view = render().view();
        // The expected pixels come from the view that drew the frame. Screen y grows downward, so
        // blue, lower in the world, has the larger y.
        const Vec2 red = view.WorldToScreen({2, 1});
        const Vec2 blue = view.WorldToScreen({-3, -2});
        const char* name = mode == engine::ParticleRenderMode::Quad ? "quads" : "discs";
        EXPECT_EQ(frame.At(int(red.x), int(red.y)), korvex::test::Px(kRed)) << name;
        EXPECT_EQ(frame.At(int(blue.x), int(blue.y)), korvex::test::Px(korvex::test::kBlue)) << name;
        // The middle of the 160 by 90 image is world {0, 0}, between the two particles, and must
        // stay empty.
        EXPECT_EQ(frame.At(80, 45), Background()) << name;
        // One unit across is 9 pixels here.
        const engine::Rect ink = korvex::test::InkBounds(frame, Background());
        // The centres are 5 units apart, 45 pixels, and half a particle at either end adds 9, so
        // about 54. The slack of 3 covers the corners of the quad turned by 20 degrees, which
        // reach slightly further out.
        EXPECT_NEAR(ink.width, (red.x - blue.x) + 9, 3) << name;
        EXPECT_NEAR(ink.height, (blue.y - red.y) + 9, 3) << name;
        engine::Destroy(&ps.gameObject());
        engine().StepFrames(1);
    }
}

}  // namespace
