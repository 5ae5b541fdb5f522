/*
 * Drives keyboard input through Input's static interface and reads back buttons, keys, axes and
 * typed text frame by frame. Injected changes wait until Frame() steps the engine, so a test
 * injects first, steps, then reads. ButtonState and KeyState squeeze the down, held and up queries
 * into one short code, which lets the tables compare whole sequences of frames. Input is global
 * state, so tests with several cases call Reset or let the keys come to rest in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputTestFixture.h"
#include "engine/input/Key.h"
#include "support/LogCapture.h"

namespace {

using engine::Input;
using engine::Key;
using korvex::test::InputFixture;
using korvex::test::LogCapture;

class InputKeyboardTest : public InputFixture {};

// "D" down this frame, "H" held, "U" up this frame, "-" none; down implies held.
std::string ButtonState(const std::string& button) {
    // A question mark exposes queries that disagree: a button reported down but not held gives
    // "D?", which matches no expected entry. Down is asked first, so it wins if down and up are
    // both true.
    if (Input::GetButtonDown(button)) return Input::GetButton(button) ? "D" : "D?";
    if (Input::GetButtonUp(button)) return Input::GetButton(button) ? "U?" : "U";
    return Input::GetButton(button) ? "H" : "-";
}

std::string KeyState(Key key) {
    if (Input::GetKeyDown(key)) return Input::GetKey(key) ? "D" : "D?";
    if (Input::GetKeyUp(key)) return Input::GetKey(key) ? "U?" : "U";
    return Input::GetKey(key) ? "H" : "-";
}

struct BindingCase {
    Key key;
    const char* button;
};

TEST_F(InputKeyboardTest, EveryBoundKeyDrivesItsButtonDownHeldUpForOneFrameEach) {
    const BindingCase cases[] = {
        {Key::Space, "Jump"}, {Key::Up, "Jump"},       {Key::W, "Jump"},
        {Key::J, "Fire"},     {Key::X, "Fire"},        {Key::K, "Grenade"},
        {Key::C, "Grenade"},  {Key::Escape, "Cancel"}, {Key::Back, "Cancel"},
    };
    const char* buttons[] = {"Jump", "Fire", "Grenade", "Cancel"};
    for (const BindingCase& c : cases) {
        SCOPED_TRACE(std::string(engine::KeyName(c.key)) + " -> " + c.button);
        std::vector<std::string> seen, keySeen, others;
        // The press lands before frame 0 and the release before frame 2, giving D, H, U. The two
        // idle frames prove that up lasts one frame and leave the key released for the next case,
        // as there is no Reset here.
        for (int frame = 0; frame < 5; ++frame) {
            if (frame == 0) Input::InjectKey(c.key, true);
            if (frame == 2) Input::InjectKey(c.key, false);
            Frame();
            seen.push_back(ButtonState(c.button));
            keySeen.push_back(KeyState(c.key));
            for (const char* other : buttons)
                if (std::string(other) != c.button && Input::GetButton(other)) others.push_back(other);
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"D", "H", "U", "-", "-"}));
        EXPECT_EQ(keySeen, seen);
        EXPECT_TRUE(others.empty());
    }
}

struct ScriptCase {
    const char* name;
    // Key changes injected before each frame.
    std::vector<std::vector<std::pair<Key, bool>>> frames;
    // One expected ButtonState per frame, so it must be as long as frames.
    std::vector<std::string> jump;
};

TEST_F(InputKeyboardTest, ButtonStateFollowsAllItsKeysAndKeepsOneChangePerFrame) {
    // A key takes at most one change per frame and later ones wait: W pressed, released and
    // pressed at once reads D, U, D over three frames. A repeat press of a held key uses up no
    // frame, so the release queued behind it still shows as U in that same frame. Different keys
    // can change in the same frame, so swapping W for Up leaves no gap in the button.
    const ScriptCase cases[] = {
        {"tap between two frames is seen down, then up",
         {{{Key::Space, true}, {Key::Space, false}}, {}, {}},
         {"D", "U", "-"}},
        {"press, release, press queued at once spread over three frames",
         {{{Key::W, true}, {Key::W, false}, {Key::W, true}}, {}, {}, {{Key::W, false}}, {}},
         {"D", "U", "D", "U", "-"}},
        {"second key of a held button neither presses nor releases it",
         {{{Key::W, true}}, {{Key::Space, true}}, {{Key::W, false}}, {{Key::Space, false}}, {}},
         {"D", "H", "H", "U", "-"}},
        {"key repeat of a held key changes nothing",
         {{{Key::Up, true}}, {{Key::Up, true}}, {{Key::Up, true}, {Key::Up, false}}, {}},
         {"D", "H", "U", "-"}},
        {"release of a key never pressed is ignored", {{{Key::Space, false}}, {}}, {"-", "-"}},
        {"swap keys within one frame keeps the button held",
         {{{Key::W, true}}, {{Key::W, false}, {Key::Up, true}}, {}},
         {"D", "H", "H"}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The swap script ends with Up still down, so state must be cleared before each script.
        Input::Reset();
        std::vector<std::string> seen;
        for (const auto& changes : c.frames) {
            for (auto [key, down] : changes) Input::InjectKey(key, down);
            Frame();
            seen.push_back(ButtonState("Jump"));
        }
        EXPECT_EQ(seen, c.jump);
    }
}

struct AxisCase {
    std::vector<Key> held;
    float horizontal;
};

TEST_F(InputKeyboardTest, HorizontalAxisIsDigitalAndOppositeKeysCancel) {
    // Two keys for the same side still give 1 or -1, not a sum.
    const AxisCase cases[] = {
        {{}, 0},
        {{Key::Left}, -1},
        {{Key::A}, -1},
        {{Key::Right}, 1},
        {{Key::D}, 1},
        {{Key::Left, Key::A}, -1},
        {{Key::Right, Key::D}, 1},
        {{Key::Left, Key::Right}, 0},
        {{Key::A, Key::D}, 0},
        {{Key::Left, Key::D}, 0},
        {{Key::Up, Key::Space}, 0},
    };
    for (const AxisCase& c : cases) {
        Input::Reset();
        std::string keys;
        for (Key k : c.held) {
            Input::InjectKey(k, true);
            keys += std::string(engine::KeyName(k)) + " ";
        }
        SCOPED_TRACE("held: " + keys);
        Frame();
        EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal);
        Frame();
        EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal) << "held keys keep the axis";
        for (Key k : c.held) Input::InjectKey(k, false);
        Frame();
        EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
    }
}

TEST_F(InputKeyboardTest, UnknownNamesWarnOnceEachAndReadNothing) {
    LogCapture log;
    Input::InjectKey(Key::Space, true);
    Frame();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Input::GetButton("Jmup"));
        EXPECT_FALSE(Input::GetButtonDown("Jmup"));
        EXPECT_FALSE(Input::GetButtonUp("Jmup"));
        EXPECT_EQ(Input::GetAxis("Vertical"), 0);
        EXPECT_FALSE(Input::GetButton("Horizontal")) << "an axis is not a button";
    }
    auto warnings = log.Texts(engine::LogLevel::Warning);
    // Warnings are counted per name, not per call: fifteen lookups of three names leave three
    // warnings, in the order the names were first asked for.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("'Jmup'"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("'Vertical'"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("'Horizontal'"), std::string::npos) << warnings[2];
    // Shows that Space was held throughout, so the false answers above did not come from idle
    // input.
    EXPECT_TRUE(Input::GetButton("Jump"));
}

TEST_F(InputKeyboardTest, CustomMapReplacesTheDefaultsUntilReset) {
    engine::InputMap map;
    map.buttons["Jump"] = {Key::Enter};
    Input::SetMap(map);
    Input::InjectKey(Key::Space, true);
    Input::InjectKey(Key::Enter, true);
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    // Space stays down here, so an up on Jump proves that it no longer holds the button.
    Input::InjectKey(Key::Enter, false);
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("Jump")) << "Space is no longer Jump";
    Input::Reset();
    EXPECT_EQ(Input::Map().buttons.at("Jump").size(), 3u);
}

TEST_F(InputKeyboardTest, TypedTextLastsOneFrame) {
    // Pieces queued before one frame are joined in order.
    Input::InjectText("come");
    Input::InjectText("ç");
    Input::InjectText("ar");
    Frame();
    EXPECT_EQ(Input::TypedText(), "começar");
    Frame();
    EXPECT_EQ(Input::TypedText(), "");
}

TEST_F(InputKeyboardTest, KeyNamesRoundTrip) {
    // Walks the enum by number, so the values from 1 up to Count must have no gaps. Count itself
    // is the end marker and names no key.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        Key key = static_cast<Key>(i);
        auto back = engine::KeyFromName(engine::KeyName(key));
        ASSERT_TRUE(back.has_value()) << engine::KeyName(key);
        EXPECT_EQ(*back, key);
    }
    EXPECT_EQ(engine::KeyFromName("space"), Key::Space);
    EXPECT_EQ(engine::KeyFromName("Spacebar"), std::nullopt);
    EXPECT_EQ(engine::KeyName(Key::Count), "Unknown");
}

}  // namespace
