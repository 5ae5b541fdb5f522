#pragma once

#include <cstdint>
#include <map>

namespace engine {

/// Turns SDL's keyboard, mouse, wheel, text and finger events into Input injections, and a
/// window close into Engine::RequestQuit. The mouse's left button is touch 0; fingers get
/// ids from 1 up, held for as long as the finger is down.
class SdlInput {
public:
    /// SDL video is initialised, so there is a window and events to read.
    static bool Available();

    /// Drains SDL's event queue into Input.
    void Poll();

private:
    int FingerTouchId(std::int64_t fingerId, bool allocate);

    std::map<std::int64_t, int> fingers_;
    bool mouseDown_ = false;
};

}  // namespace engine
