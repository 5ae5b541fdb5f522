#pragma once

#include <optional>
#include <string_view>

namespace engine {

/// A physical key. Window back ends map by position (scancode), so WASD stays under the
/// left hand on any keyboard layout.
// One row per key family reads better than one key per line.
// clang-format off
enum class Key {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Enter, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
    Left, Right, Up, Down,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    /// The phone's back action; bound to "Cancel" with Escape.
    Back,
    Count
};
// clang-format on

/// "A", "Space", "Left", "F5", ... as scripted runs and key bindings spell them.
std::string_view KeyName(Key key);
/// The key called `name` (case-insensitive), or nothing.
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace engine
