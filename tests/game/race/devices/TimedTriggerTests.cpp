/*
 * Checks when a TimedTrigger fires, how its repeats are spent and which of its two actions runs.
 * MakeTrigger sets up the timer and its counters, and the first frame, usually at race time 0,
 * turns the start delay into nextTime. Later frames jump the clock forward, and the tests compare
 * the hit counts with the repeats left. Firings and action runs are counted apart, because one
 * frame can spend several repeats but run an action once.
 */
#include "race/devices/TimedTrigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/race/devices/DeviceFixture.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

class TimedTriggerTest : public DeviceFixture {
protected:
    // Without withAlternate the alternate counter stays null, so only tests that ask for it may
    // read it.
    TimedTrigger& MakeTrigger(float time, float repeatTime, int repeats, bool withAlternate = false) {
        auto* trigger = Spawn("Timer").AddComponent<TimedTrigger>();
        trigger->time = time;
        trigger->repeatTime = repeatTime;
        trigger->repeats = repeats;
        trigger->action = CountingAction("Action", action).RefTo<HitAction>();
        if (withAlternate)
            trigger->alternateAction = CountingAction("Alternate", alternate).RefTo<HitAction>();
        return *trigger;
    }

    ActionCounter* action = nullptr;
    ActionCounter* alternate = nullptr;
};

TEST_F(TimedTriggerTest, FirstFiresItsTimeIntoTheRace) {
    TimedTrigger& trigger = MakeTrigger(60, 1, 1);
    FrameAt(0);
    EXPECT_FLOAT_EQ(trigger.nextTime, 60);
    FrameAt(59.9f);
    EXPECT_EQ(action->hits, 0);
    FrameAt(60);
    EXPECT_EQ(action->hits, 1);
    EXPECT_EQ(trigger.repeats, 0);
    FrameAt(80);
    EXPECT_EQ(action->hits, 1) << "idle once its repeats are spent";
}

TEST_F(TimedTriggerTest, TakesItsFirstTimeBeforeTheFirstFrameNotAtCreation) {
    Game::gameTime() = 100;  // a clock left over from an earlier race
    TimedTrigger& trigger = MakeTrigger(5, 1, 1);
    FrameAt(0);
    // Had the time been taken at creation, with the clock at 100, nextTime would be 105 and the
    // trigger would stay silent for most of a race.
    EXPECT_FLOAT_EQ(trigger.nextTime, 5);
    FrameAt(4);
    EXPECT_EQ(action->hits, 0);
}

TEST_F(TimedTriggerTest, SeveralFiringsInOneFrameRunTheActionOnce) {
    TimedTrigger& trigger = MakeTrigger(1, 1, 10);
    FrameAt(0);
    // The jump passes three due times, so 10 repeats drop to 7 and nextTime moves on to 4, the
    // first due time still ahead.
    FrameAt(3.5f);
    EXPECT_EQ(trigger.repeats, 7) << "firings at 1, 2 and 3";
    EXPECT_EQ(action->hits, 1);
    EXPECT_FLOAT_EQ(trigger.nextTime, 4);
    FrameAt(4);
    EXPECT_EQ(action->hits, 2);
}

TEST_F(TimedTriggerTest, AlternatingActionsTakeTurnsActionFirst) {
    MakeTrigger(1, 1, 5, true);
    FrameAt(0);
    std::string order;
    for (int t = 1; t <= 6; ++t) {
        const int a = action->hits, b = alternate->hits;
        FrameAt(static_cast<float>(t));
        // Each frame adds one letter according to which counter rose. Five repeats cover seconds 1
        // to 5, so the sixth frame must add a dash.
        order += action->hits > a ? "A" : alternate->hits > b ? "B" : "-";
    }
    EXPECT_EQ(order, "ABABA-");
}

TEST_F(TimedTriggerTest, RechargingRearmsFromNow) {
    TimedTrigger& trigger = MakeTrigger(1, 2, 1);
    FrameAt(0);
    FrameAt(1);
    ASSERT_EQ(action->hits, 1);
    // Only the clock moves here; no frame runs before the recharge. The delay of 5 counts from 10,
    // giving 15, and the second repeat follows repeatTime later, at 17. With the first hit that
    // makes three, and the frame at 30 finds nothing left.
    Game::gameTime() = 10;
    trigger.RechargeRepeats(2, 5);
    EXPECT_FLOAT_EQ(trigger.nextTime, 15);
    FrameAt(14.9f);
    EXPECT_EQ(action->hits, 1);
    FrameAt(15);
    FrameAt(17);
    FrameAt(30);
    EXPECT_EQ(action->hits, 3);
    EXPECT_EQ(trigger.repeats, 0);
}

TEST_F(TimedTriggerTest, NegativeRepeatsNeverRunOut) {
    TimedTrigger& trigger = MakeTrigger(1, 1, -1);
    FrameAt(0);
    for (int t = 1; t <= 50; ++t) FrameAt(static_cast<float>(t));
    EXPECT_EQ(action->hits, 50);
    EXPECT_LT(trigger.repeats, 0);
}

TEST_F(TimedTriggerTest, ActiveIsNotConsultedByTheFiring) {
    TimedTrigger& trigger = MakeTrigger(1, 1, 3);
    // The flag is cleared before the first frame, so the hit at 1 shows that firing goes by time
    // and repeats alone.
    trigger.ActiveSet(false);
    FrameAt(0);
    FrameAt(1);
    EXPECT_EQ(action->hits, 1);
    trigger.ActiveSwitch();
    EXPECT_TRUE(trigger.active);
}

TEST_F(TimedTriggerTest, ARepeatTimeOfZeroIsAContentErrorAndNeverFires) {
    for (float repeatTime : {0.0f, -1.0f}) {
        LogCapture log;
        // A start time of 0 would be due at once, so only the rejected repeatTime holds the
        // trigger back. Each pass has its own log capture and destroys its trigger, which keeps
        // the count at one error per value.
        TimedTrigger& trigger = MakeTrigger(0, repeatTime, 3);
        FrameAt(0);
        FrameAt(5);
        EXPECT_EQ(action->hits, 0);
        EXPECT_EQ(trigger.repeats, 3);
        ASSERT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
        EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find("repeatTime must be above 0"),
                  std::string::npos);
        engine::Destroy(&trigger.gameObject());
    }
}

}  // namespace
}  // namespace korvex::test
