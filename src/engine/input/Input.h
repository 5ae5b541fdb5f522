#pragma once

#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/input/InputMap.h"
#include "engine/input/Key.h"
#include "engine/input/Touch.h"

namespace engine {

/// What the player is pressing and touching, as one frame sees it. Process-wide; main thread
/// only. The InputSystem applies everything that arrived since the previous frame in its
/// BeginFrame, so every component reads the same state for the whole frame, whether the
/// events came from a window, a test or a scripted run.
///
/// Rules callers rely on:
/// - Down and Up are each true for exactly one frame; a key pressed and released between two
///   frames is seen down in one frame and up in the next, so a quick tap is never lost.
/// - A touch changes phase at most once per frame in the same way (Began then Ended over two
///   frames); several moves within a frame merge into one Moved with the summed delta.
/// - An Ended or Canceled touch is listed for one frame, then removed.
/// - Unknown button or axis names log one warning each and read false / 0.
class Input {
public:
    static bool GetButtonDown(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    /// -1..1. Keyboard axes are digital: no smoothing, opposite keys cancel out.
    static float GetAxis(std::string_view name);

    static bool GetKeyDown(Key key);
    static bool GetKey(Key key);
    static bool GetKeyUp(Key key);

    /// Active touches in the order they began; the mouse is touch id 0 while its left button is down.
    static int TouchCount();
    /// A touch with id -1 when `index` is out of range.
    static Touch GetTouch(int index);
    /// The touch with this id this frame, or nullptr. Valid until the next frame.
    static const Touch* FindTouch(int id);

    /// Last known pointer position in window pixels (y down), also while no button is held,
    /// for hover tints.
    static Vec2 MousePosition();
    /// A pointer position has been reported at least once.
    static bool MousePresent();
    /// Wheel movement this frame; +y scrolls content up, away from the player.
    static Vec2 ScrollDelta();
    /// UTF-8 text typed this frame (text fields); editing keys arrive as keys (Backspace).
    static const std::string& TypedText();

    // Injection (tests, scripted runs, and the window back end itself). Applied at the next frame.
    static void InjectKey(Key key, bool down);
    /// Began starts touch `id`, Moved moves it, Ended/Canceled finish it. Stationary is what a
    /// frame reports when nothing moved, so injecting it does nothing; events for touches
    /// that are not down are ignored.
    static void InjectTouch(int id, Vec2 position, TouchPhase phase);
    static void BeginTouch(int id, Vec2 position) { InjectTouch(id, position, TouchPhase::Began); }
    static void MoveTouch(int id, Vec2 position) { InjectTouch(id, position, TouchPhase::Moved); }
    static void EndTouch(int id, Vec2 position) { InjectTouch(id, position, TouchPhase::Ended); }
    /// Cancels where the touch last was (the system took it away).
    static void CancelTouch(int id);
    static void InjectMousePosition(Vec2 position);
    static void InjectScroll(Vec2 delta);
    static void InjectText(std::string_view utf8);
    /// Every held key goes up and every touch is canceled: focus was lost, and a key held
    /// while the window went away must not stay down forever.
    static void ReleaseAll();

    /// Forgets all state, queued events, warnings and custom bindings (tests start clean).
    static void Reset();

    /// Replaces the button and axis bindings; takes effect at once.
    static void SetMap(InputMap map);
    static const InputMap& Map();

private:
    friend class InputSystem;
    /// Applies the events queued since the previous frame.
    static void NewFrame();
};

}  // namespace engine
