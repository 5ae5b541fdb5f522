/*
 * Drives a Mover through chosen race times and checks where it stands, which way it heads and
 * which actions it raises. MakeMover has to run first, because it builds the platform and fills
 * the three counter pointers that the checks read. Position depends on race time alone, so the
 * placement cases jump straight to one moment with a single frame. Turning points are noticed
 * while frames pass, so those tests walk the clock in small steps with Run and then compare the
 * counters with the repeats left.
 */
#include "race/devices/Mover.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/race/devices/DeviceFixture.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

class MoverTest : public DeviceFixture {
protected:
    // The fields are set after the component is added but before a frame runs, so the first frame
    // already sees the whole setup. Each call hands the counter pointers to CountingAction again,
    // so a later mover in the same test starts counting from zero.
    korvex::Mover& MakeMover(MoverMode mode, float period, int repeats = 0) {
        engine::GameObject& object = Spawn("Platform");
        object.transform().SetLocalPosition(engine::Vec2{1, 2});
        auto* mover = object.AddComponent<korvex::Mover>();
        mover->mode = mode;
        mover->_period = period;
        mover->_moveLength = {4, 0};
        mover->repeats = repeats;
        mover->onReachEnd = CountingAction("End", ends).RefTo<HitAction>();
        mover->onReachBeginning = CountingAction("Beginning", beginnings).RefTo<HitAction>();
        mover->onFinish = CountingAction("Finish", finishes).RefTo<HitAction>();
        return *mover;
    }
    // Takes off the platform's starting x of 1, so results read as distance travelled: 0 at the
    // start and 4 at the end.
    static float X(const korvex::Mover& m) { return m.transform().localPosition().x - 1; }

    /// Frames from race time `from` to `to` in steps of `dt`.
    void Run(float from, float to, float dt = 0.05f) {
        // The small tolerance keeps the last frame when repeated additions of dt drift slightly
        // above `to`.
        for (float t = from; t <= to + 1e-4f; t += dt) FrameAt(t);
    }

    ActionCounter* ends = nullptr;
    ActionCounter* beginnings = nullptr;
    ActionCounter* finishes = nullptr;
};

struct Place {
    MoverMode mode;
    float t;
    float x;
    bool forward;
};

class MoverPlaces : public MoverTest, public ::testing::WithParamInterface<Place> {};

// Period 2, from x 0 to 4: where the mover stands is a function of race time alone.
TEST_P(MoverPlaces, StandsWhereTheClockSays) {
    // One frame is enough, with no history before it. For linear at 9, a full there-and-back takes
    // 4, so 9 is 1 into the third trip: halfway out, x 2, heading forward. At exactly 2 the mover
    // is at the end and already counts as heading back. Exponential at 1 is half progress squared,
    // 0.25 of the length, so x 1.
    const Place& c = GetParam();
    korvex::Mover& mover = MakeMover(c.mode, 2);
    FrameAt(c.t);
    EXPECT_NEAR(X(mover), c.x, 1e-4f) << "t " << c.t;
    EXPECT_EQ(mover.forward, c.forward) << "t " << c.t;
    EXPECT_FLOAT_EQ(mover.transform().localPosition().y, 2) << "moves along moveLength only";
}

INSTANTIATE_TEST_SUITE_P(
    , MoverPlaces,
    ::testing::Values(Place{MoverMode::linear, 0, 0, true}, Place{MoverMode::linear, 1, 2, true},
                      Place{MoverMode::linear, 2, 4, false}, Place{MoverMode::linear, 3, 2, false},
                      Place{MoverMode::linear, 4, 0, true}, Place{MoverMode::linear, 9, 2, true},
                      Place{MoverMode::exponential, 1, 1, true}, Place{MoverMode::exponential, 3, 1, false},
                      // sine: one swing through both ends per period, starting at the middle
                      Place{MoverMode::sine, 0, 2, true}, Place{MoverMode::sine, 0.5f, 4, true},
                      Place{MoverMode::sine, 1, 2, false}, Place{MoverMode::sine, 1.5f, 0, false},
                      Place{MoverMode::sine, 2, 2, true}),
    [](const auto& info) {
        const auto& p = info.param;
        return CaseName(Words(p.mode) + " at " + Words(p.t));
    });

TEST_F(MoverTest, RaisesEachTurningPointOnceAndCountsItsRepeats) {
    // Each turning point, at either end, costs one repeat: the turns at 2 and 4 leave 3 of the 5.
    korvex::Mover& mover = MakeMover(MoverMode::linear, 2, 5);
    Run(0, 1.9f);
    EXPECT_EQ(ends->hits, 0);
    Run(1.95f, 2.1f);
    EXPECT_EQ(ends->hits, 1) << "the end is reached at about race time 2";
    EXPECT_EQ(beginnings->hits, 0);
    Run(2.15f, 4.1f);
    EXPECT_EQ(ends->hits, 1);
    EXPECT_EQ(beginnings->hits, 1) << "back at the start at about race time 4";
    EXPECT_EQ(mover.repeats, 3);
    EXPECT_FALSE(mover.isDone);
}

TEST_F(MoverTest, StopsWhereItIsWhenTheRepeatsRunOut) {
    korvex::Mover& mover = MakeMover(MoverMode::linear, 2, 2);
    Run(0, 3.9f);
    EXPECT_EQ(finishes->hits, 0);
    Run(3.95f, 4.2f);
    EXPECT_TRUE(mover.isDone);
    EXPECT_EQ(finishes->hits, 1) << "onFinish at the second turning point";
    EXPECT_EQ(mover.repeats, 0);
    const float stoppedAt = X(mover);
    // The mover covers 2 units per second, so a 0.05 frame moves it 0.1. Staying under 0.2 shows
    // it halted within a frame or so of the start, without demanding exactly 0.
    EXPECT_LT(stoppedAt, 0.2f);
    Run(4.25f, 9);
    EXPECT_FLOAT_EQ(X(mover), stoppedAt);
    EXPECT_EQ(ends->hits + beginnings->hits, 2) << "a stopped mover raises nothing";
}

TEST_F(MoverTest, WithoutRepeatsNeverStops) {
    for (int repeats : {0, -3}) {
        SCOPED_TRACE(repeats);
        korvex::Mover& mover = MakeMover(MoverMode::linear, 1, repeats);
        // With period 1 the turns fall on 1 to 20, odd ones at the end and even ones at the
        // beginning, ten of each. Ending at 20.5 keeps clock drift from adding or losing a turn.
        Run(0, 20.5f, 0.1f);
        EXPECT_FALSE(mover.isDone);
        EXPECT_EQ(ends->hits, 10);
        EXPECT_EQ(beginnings->hits, 10);
        EXPECT_EQ(finishes->hits, 0);
        engine::Destroy(&mover.gameObject());
    }
}

TEST_F(MoverTest, SwitchedOnAtATurningPointRaisesNothingForIt) {
    korvex::Mover& mover = MakeMover(MoverMode::linear, 2, 0);
    Run(0, 1.9f);
    mover.gameObject().SetActive(false);
    // The clock passes the turn at 2 while the platform is inactive. It has to move before the
    // platform is switched back on, so that the mover wakes up already beyond the turn.
    Game::gameTime() = 2.05f;
    mover.gameObject().SetActive(true);
    FrameAt(2.05f);
    EXPECT_EQ(ends->hits, 0) << "the turn fell on the frame it came back";
    EXPECT_FALSE(mover.forward);
    Run(2.1f, 4.1f);
    EXPECT_EQ(beginnings->hits, 1) << "the next turning point counts again";
}

TEST_F(MoverTest, AlternateAndRestartMoveThePhaseNotTheClock) {
    korvex::Mover& mover = MakeMover(MoverMode::linear, 2, 0);
    FrameAt(0.5f);
    // Alternate leaves one repeat and sets the phase to 1, the far end. The clock's own progress
    // is still added: at 0.55 it is 0.55 / 2 = 0.275, so the total is 1.275 and x is 4 * 0.725 =
    // 2.9. The phase reaches 2, the start, at race time 2.
    mover.Alternate(false);
    EXPECT_EQ(mover.repeats, 1);
    EXPECT_FLOAT_EQ(mover.initialProgress, 1);
    FrameAt(0.55f);
    EXPECT_FALSE(mover.forward) << "from the end, on the way back";
    EXPECT_NEAR(X(mover), 4 * (1 - 0.275f), 1e-3f);
    Run(0.6f, 2.1f);
    EXPECT_TRUE(mover.isDone) << "one leg, then it stops at the start";
    EXPECT_EQ(beginnings->hits, 1);

    mover.Restart(0, false, 3);
    EXPECT_FALSE(mover.isDone);
    EXPECT_EQ(mover.repeats, 3);
    EXPECT_FLOAT_EQ(mover.initialProgress, 2) << "backwards from progress 0: 2 - 0";
}

TEST_F(MoverTest, SettersKeepSpeedAndPeriodInStep) {
    korvex::Mover& mover = MakeMover(MoverMode::linear, 2);
    // Speed is length over period, and the setter used last decides which of them is kept. Here 6
    // / 2 gives 3; SetSpeed(12) then gives period 6 / 12 = 0.5, and a length of 3 shortens that to
    // 0.25.
    mover.SetMoveLength({0, 6});
    EXPECT_FLOAT_EQ(mover.speed(), 3) << "period-based: the speed follows";
    mover.SetSpeed(12);
    EXPECT_TRUE(mover.speedBased);
    EXPECT_FLOAT_EQ(mover.period(), 0.5f);
    mover.SetMoveLength({0, 3});
    EXPECT_FLOAT_EQ(mover.period(), 0.25f) << "speed-based: the period follows";
    mover.SetPeriod(1);
    EXPECT_FALSE(mover.speedBased);
    EXPECT_FLOAT_EQ(mover.speed(), 3);
    mover.SetMoveLength({0, 0});
    EXPECT_FLOAT_EQ(mover.speed(), 3) << "a zero length changes neither";
}

TEST_F(MoverTest, APeriodOfZeroIsAContentErrorAndTheMoverStays) {
    LogCapture log;
    korvex::Mover& mover = MakeMover(MoverMode::linear, 0);
    // About sixty frames run, yet a single error is expected, so the report must not repeat each
    // frame. The finite check catches a position spoiled by dividing by the period.
    Run(0, 3);
    EXPECT_FLOAT_EQ(X(mover), 0);
    EXPECT_TRUE(std::isfinite(mover.transform().localPosition().x));
    ASSERT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
    EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find("period must be above 0"), std::string::npos);
}

}  // namespace
}  // namespace korvex::test
