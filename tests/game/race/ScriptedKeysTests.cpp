/*
 * Plays short input scripts through ScriptedKeys and compares a log of key changes, where + is
 * down, - is up and | ends each Update.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "race/ScriptedKeys.h"

namespace korvex {
namespace {

// Sends the script through Update at each of `times` and writes what reached the keyboard.
std::vector<std::string> Play(std::vector<SimInput> script, std::vector<float> times) {
    engine::Input::SetMap(engine::InputMap::Default());
    std::vector<std::string> log;
    ScriptedKeys keys(std::move(script), [&](engine::Key key, bool down) {
        std::string entry = down ? "+" : "-";
        entry += engine::KeyName(key);
        log.push_back(entry);
    });
    for (float t : times) {
        keys.Update(t);
        log.push_back("|");
    }
    return log;
}

TEST(ScriptedKeysTest, HeldInputsChangeOnlyWhenTheyChange) {
    // Going from 1 to 0.5 keeps Right held, so the second Update logs nothing. Only the change of
    // sign swaps the keys.
    auto log = Play(
        {{.t = 0, .horizontal = 1}, {.t = 1, .horizontal = 0.5f}, {.t = 2, .horizontal = -1, .fire = true}},
        {0, 1, 2, 3});
    EXPECT_EQ(log, (std::vector<std::string>{"+Right", "|", "|", "-Right", "+Left", "+J", "|", "|"}));
}

TEST(ScriptedKeysTest, PressesLastOneUpdateAndSkippedEntriesStillPress) {
    // Both entries fall between the Updates at 0 and 1, so both keys go down at 1 and come up at
    // 2.
    auto log = Play({{.t = 0.5f, .jump = true}, {.t = 0.6f, .skill = true}}, {0, 1, 2});
    EXPECT_EQ(log, (std::vector<std::string>{"|", "+Space", "+K", "|", "-Space", "-K", "|"}));
}

}  // namespace
}  // namespace korvex
