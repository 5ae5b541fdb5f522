#pragma once

#include <functional>
#include <vector>

#include "engine/input/Key.h"
#include "race/RaceSimulation.h"

namespace korvex {

/// Plays an input timeline (the simulation's format) as key presses on the keys the input map
/// binds, so a scripted run of the game goes through the same path as a player's keyboard.
/// Presses (jump, skill) go down on their entry's time and up on the next update.
class ScriptedKeys {
public:
    using Sink = std::function<void(engine::Key key, bool down)>;

    ScriptedKeys(std::vector<SimInput> script, Sink sink);

    /// Sends every change due by `time` (seconds; the caller's clock).
    void Update(float time);
    /// Every entry has been played.
    bool done() const { return next_ >= script_.size() && pending_.empty(); }

private:
    void Set(engine::Key key, bool& held, bool wanted);

    std::vector<SimInput> script_;
    Sink sink_;
    size_t next_ = 0;
    engine::Key left_, right_, jump_, fire_, skill_;
    bool leftHeld_ = false, rightHeld_ = false, fireHeld_ = false;
    /// Pressed on the last update, released on this one.
    std::vector<engine::Key> pending_;
};

}  // namespace korvex
