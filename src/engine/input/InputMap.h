#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/input/Key.h"

namespace engine {

/// Named buttons and axes over raw keys. Game code asks for "Jump", never for Space, so
/// bindings can change without touching it.
struct InputMap {
    /// A two-sided axis: a negative key held reads -1, a positive one +1, both (or none) 0.
    struct Axis {
        std::vector<Key> negative;
        std::vector<Key> positive;
    };

    /// A button is held while any of its keys is.
    std::map<std::string, std::vector<Key>, std::less<>> buttons;
    std::map<std::string, Axis, std::less<>> axes;

    /// Horizontal (arrows, A/D), Jump (Space, Up, W), Fire (J, X), Grenade (K, C), Cancel
    /// (Escape, Back).
    static InputMap Default();
};

}  // namespace engine
