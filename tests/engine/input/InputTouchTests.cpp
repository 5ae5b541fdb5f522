/*
 * Feeds touch, mouse and scroll events into Input and checks what each engine frame reports. A
 * touch goes from Began through Moved or Stationary to Ended or Canceled and then leaves the list;
 * RunScript follows that path one table row per frame. InputProbe reads from inside the frame
 * instead, as a component in both update hooks. Events become visible when the next frame starts,
 * so the order of injecting and stepping decides what a check sees.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "engine/input/InputTestFixture.h"

namespace {

using engine::Input;
using engine::Key;
using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;
using korvex::test::InputFixture;

constexpr int kMouse = Touch::kMouseTouchId;

struct TouchFrame {
    // May be null for a frame with no events, which shows how a resting or finished touch reads.
    std::function<void()> inject;
    int count;
    TouchPhase phase;  // of touch 0 when count > 0
    Vec2 position;
    Vec2 delta;
};

// Turns a phase into text so that a failed check prints its name rather than a number; InputProbe
// builds its log entries from it too.
const char* PhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "Began";
        case TouchPhase::Moved:
            return "Moved";
        case TouchPhase::Stationary:
            return "Stationary";
        case TouchPhase::Ended:
            return "Ended";
        case TouchPhase::Canceled:
            return "Canceled";
    }
    return "?";
}

class InputTouchTest : public InputFixture {
protected:
    // Injects each frame's events, steps, and checks the first touch.
    void RunScript(const std::vector<TouchFrame>& frames) {
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            if (frames[i].inject) frames[i].inject();
            Frame();
            // A wrong count ends the script, since the touch checks below rely on it. The
            // assertion returns from this function only, not from the calling test.
            ASSERT_EQ(Input::TouchCount(), frames[i].count);
            if (frames[i].count == 0) continue;
            Touch t = Input::GetTouch(0);
            EXPECT_EQ(t.id, kMouse);
            EXPECT_STREQ(PhaseName(t.phase), PhaseName(frames[i].phase));
            EXPECT_EQ(t.position, frames[i].position);
            EXPECT_EQ(t.delta, frames[i].delta);
        }
    }
};

TEST_F(InputTouchTest, MouseTouchGoesThroughEveryPhaseThenDisappears) {
    // Delta is measured from the position reported the frame before. Two moves in one frame merge:
    // from 15,20 through 16,20 to 18,25 gives 3,5. A move to the same spot counts as Stationary,
    // and the release position adds its own delta, 20 - 18 = 2.
    const std::vector<TouchFrame> frames = {
        {[] {
             Input::BeginTouch(kMouse, {10, 20});
         },
         1,
         TouchPhase::Began,
         {10, 20},
         {0, 0}},
        {nullptr, 1, TouchPhase::Stationary, {10, 20}, {0, 0}},
        {[] {
             Input::MoveTouch(kMouse, {15, 20});
         },
         1,
         TouchPhase::Moved,
         {15, 20},
         {5, 0}},
        {[] {
             Input::MoveTouch(kMouse, {16, 20});
             Input::MoveTouch(kMouse, {18, 25});
         },
         1,
         TouchPhase::Moved,
         {18, 25},
         {3, 5}},
        {[] {
             Input::MoveTouch(kMouse, {18, 25});
         },
         1,
         TouchPhase::Stationary,
         {18, 25},
         {0, 0}},
        {[] {
             Input::EndTouch(kMouse, {20, 25});
         },
         1,
         TouchPhase::Ended,
         {20, 25},
         {2, 0}},
        {nullptr, 0, {}, {}, {}},
    };
    RunScript(frames);
}

TEST_F(InputTouchTest, QuickClickIsSeenBeganThenEndedOnTheNextFrame) {
    // Began gets a frame of its own at the press position, so the move and release queued behind
    // it wait. They then merge into one Ended with delta 7 - 5 = 2, and no Moved frame appears.
    // After that the same id can begin again.
    const std::vector<TouchFrame> frames = {
        {[] {
             Input::BeginTouch(kMouse, {5, 5});
             Input::MoveTouch(kMouse, {6, 5});
             Input::EndTouch(kMouse, {7, 5});
         },
         1,
         TouchPhase::Began,
         {5, 5},
         {0, 0}},
        {nullptr, 1, TouchPhase::Ended, {7, 5}, {2, 0}},
        {nullptr, 0, {}, {}, {}},
        {[] {
             Input::BeginTouch(kMouse, {1, 1});
         },
         1,
         TouchPhase::Began,
         {1, 1},
         {0, 0}},
    };
    RunScript(frames);
}

TEST_F(InputTouchTest, EventsForTouchesThatAreNotDownAreIgnored) {
    // With no touch open, a move, end, cancel or Stationary event leaves the list empty; none of
    // them opens a touch by itself.
    const std::vector<TouchFrame> frames = {
        {[] {
             Input::MoveTouch(kMouse, {3, 3});
             Input::EndTouch(kMouse, {3, 3});
             Input::CancelTouch(kMouse);
             Input::InjectTouch(kMouse, {3, 3}, TouchPhase::Stationary);
         },
         0,
         {},
         {},
         {}},
    };
    RunScript(frames);
}

TEST_F(InputTouchTest, FingersAreListedInBeginOrderAndLiveIndependently) {
    Input::BeginTouch(2, {100, 100});
    Input::BeginTouch(1, {200, 100});
    Frame();
    ASSERT_EQ(Input::TouchCount(), 2);
    // Index order follows the begin calls, not the ids.
    EXPECT_EQ(Input::GetTouch(0).id, 2);
    EXPECT_EQ(Input::GetTouch(1).id, 1);

    Input::EndTouch(2, {100, 100});
    Input::MoveTouch(1, {210, 90});
    Frame();
    // The lifted finger is still listed for its Ended frame, so the count drops one step later.
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::FindTouch(2)->phase, TouchPhase::Ended);
    EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Moved);
    EXPECT_EQ(Input::FindTouch(1)->delta, (Vec2{10, -10}));

    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::FindTouch(2), nullptr);
    // Finger 1 has moved down to index 0 now that finger 2 is gone. An index can change between
    // frames, while FindTouch follows the id.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(1).id, -1) << "out of range reads as no touch";
    EXPECT_EQ(Input::GetTouch(-1).id, -1);
}

TEST_F(InputTouchTest, ReleaseAllLiftsKeysAndCancelsTouches) {
    Input::InjectKey(Key::Right, true);
    Input::InjectKey(Key::J, true);
    Input::BeginTouch(kMouse, {1, 2});
    Frame();
    // Takes effect at the next frame like an injected event: the key reads up and the touch
    // Canceled at its last position. One frame later both are gone.
    Input::ReleaseAll();
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("Fire"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{1, 2}));
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetButtonUp("Fire"));
}

TEST_F(InputTouchTest, ReleaseAllRightAfterAPressStillShowsThePressFirst) {
    Input::InjectKey(Key::Space, true);
    Input::BeginTouch(3, {4, 4});
    // The release queues behind a press that no frame has shown yet, so the press gets its frame
    // first.
    Input::ReleaseAll();
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTouchTest, PointerAndWheelAreReportedWithoutAButtonHeld) {
    EXPECT_FALSE(Input::MousePresent());
    Input::InjectMousePosition({40, 50});
    // Scroll adds up within a frame, 1 + 2 = 3, and falls to zero in the next, while the mouse
    // position stays.
    Input::InjectScroll({0, 1});
    Input::InjectScroll({0, 2});
    Frame();
    EXPECT_TRUE(Input::MousePresent());
    EXPECT_EQ(Input::MousePosition(), (Vec2{40, 50}));
    EXPECT_EQ(Input::ScrollDelta(), (Vec2{0, 3}));
    EXPECT_EQ(Input::TouchCount(), 0);
    Frame();
    EXPECT_EQ(Input::ScrollDelta(), (Vec2{0, 0}));
    EXPECT_EQ(Input::MousePosition(), (Vec2{40, 50}));
}

// Reads Input from inside the frame, in both update hooks, and injects for the next frame.
class InputProbe : public engine::Component {
public:
    std::vector<std::string> log;
    bool injectRelease = false;

protected:
    void OnFrame() override {
        // Reading before and after the injection shows that input does not change under a running
        // frame.
        log.push_back(Read("frame"));
        if (injectRelease) {
            Input::InjectKey(Key::Space, false);
            Input::EndTouch(kMouse, {9, 9});
            injectRelease = false;
        }
        log.push_back(Read("after inject"));
    }
    void OnLateFrame() override { log.push_back(Read("late")); }

private:
    static std::string Read(const char* when) {
        std::string s = when;
        s += Input::GetButton("Jump") ? " jump" : " -";
        s += Input::TouchCount() ? std::string(" touch") + PhaseName(Input::GetTouch(0).phase) : " none";
        return s;
    }
};

TEST_F(InputTouchTest, InjectionShowsFromTheNextFrameAndStaysFixedWithinAFrame) {
    auto* probe = Spawn("Probe").AddComponent<InputProbe>();
    Input::InjectKey(Key::Space, true);
    Input::BeginTouch(kMouse, {0, 0});
    EXPECT_FALSE(Input::GetButton("Jump")) << "nothing shows before the frame starts";
    EXPECT_EQ(Input::TouchCount(), 0);
    Frame();
    // Set after the first frame, so the release is injected during the second and shows up in the
    // third. Each frame logs three entries.
    probe->injectRelease = true;
    Frame();
    Frame();
    const std::vector<std::string> expected = {
        "frame jump touchBegan",      "after inject jump touchBegan",      "late jump touchBegan",
        "frame jump touchStationary", "after inject jump touchStationary", "late jump touchStationary",
        "frame - touchEnded",         "after inject - touchEnded",         "late - touchEnded",
    };
    EXPECT_EQ(probe->log, expected);
}

}  // namespace
