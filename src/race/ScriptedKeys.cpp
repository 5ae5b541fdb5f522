/*
 * Turns timeline entries into key-down and key-up calls on the sink, using the first key bound to
 * each control at construction. Each update first releases the previous update's presses, then
 * plays the due entries in order. Held keys reach the sink only when an entry changes their
 * tracked state.
 */
#include "race/ScriptedKeys.h"

#include "engine/input/Input.h"

namespace korvex {

namespace {

engine::Key FirstKey(const std::vector<engine::Key>& keys) {
    return keys.empty() ? engine::Key::Unknown : keys.front();
}

engine::Key ButtonKey(const engine::InputMap& map, const char* button) {
    auto it = map.buttons.find(button);
    return it == map.buttons.end() ? engine::Key::Unknown : FirstKey(it->second);
}

}  // namespace

ScriptedKeys::ScriptedKeys(std::vector<SimInput> script, Sink sink)
    : script_(std::move(script)), sink_(std::move(sink)) {
    const engine::InputMap& map = engine::Input::Map();
    if (auto it = map.axes.find("Horizontal"); it != map.axes.end()) {
        left_ = FirstKey(it->second.negative);
        right_ = FirstKey(it->second.positive);
    } else {
        left_ = right_ = engine::Key::Unknown;
    }
    jump_ = ButtonKey(map, "Jump");
    fire_ = ButtonKey(map, "Fire");
    skill_ = ButtonKey(map, "Grenade");
}

// An unbound key returns before `held` changes, so its flag stays false and the sink never gets
// Unknown.
void ScriptedKeys::Set(engine::Key key, bool& held, bool wanted) {
    if (held == wanted || key == engine::Key::Unknown) return;
    held = wanted;
    sink_(key, wanted);
}

void ScriptedKeys::Update(float time) {
    for (engine::Key key : pending_) sink_(key, false);
    pending_.clear();
    // Entries skipped over in one long frame still give their presses.
    for (; next_ < script_.size() && script_[next_].t <= time; ++next_) {
        const SimInput& entry = script_[next_];
        const std::pair<engine::Key, bool*> held[] = {
            {left_, &leftHeld_}, {right_, &rightHeld_}, {fire_, &fireHeld_}};
        // Going from horizontal 1 to -1, the first pass sends right up, the second left down.
        const bool wanted[] = {entry.horizontal<0, entry.horizontal> 0, entry.fire};
        // Releases first: a reversal must never show both directions held.
        for (bool down : {false, true})
            for (int i = 0; i < 3; ++i)
                if (wanted[i] == down) Set(held[i].first, *held[i].second, down);
        for (auto [press, key] : {std::pair{entry.jump, jump_}, std::pair{entry.skill, skill_}})
            if (press && key != engine::Key::Unknown) {
                sink_(key, true);
                // Until the next update releases it, done() stays false, so one more update must
                // follow the last press.
                pending_.push_back(key);
            }
    }
}

}  // namespace korvex
