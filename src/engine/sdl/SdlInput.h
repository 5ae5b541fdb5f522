#pragma once

#include <cstdint>
#include <map>

#include "engine/input/InputSystem.h"
#include "engine/input/Key.h"

namespace engine {

/// Turns SDL's keyboard, mouse, wheel, text and finger events into Input injections, and a
/// window close into Engine::RequestQuit. The mouse's left button is touch 0; fingers get
/// ids from 1 up, held for as long as the finger is down.
/// @warning It is the one caller of SDL_PollEvent; other code that needs raw SDL events must use
/// SDL_AddEventWatch instead of polling, or it steals input.
class SdlInput final : public InputSource {
public:
    /// SDL video is initialised, so there is a window and events to read.
    static bool Available();

    /// Drains SDL's event queue into Input; nothing without a window.
    void Poll() override;

    /// Queues a key event in SDL's own queue, as the keyboard would, so scripted windowed runs
    /// exercise the whole window input path. False when SDL refused it or the key has no
    /// scancode.
    static bool PostKey(Key key, bool down);

private:
    int FingerTouchId(std::int64_t fingerId, bool allocate);

    std::map<std::int64_t, int> fingers_;
    bool mouseDown_ = false;
};

}  // namespace engine
