/*
 * Translates queued SDL events into calls on Input. Poll maps keys with FromScancode, scales
 * finger positions with WindowSize and gives fingers small touch ids through FingerTouchId.
 * mouseDown_ and fingers_ carry press state from one poll to the next, so a move is passed on as a
 * touch only while its press is known. PostKey works the other way: it pushes a key event into
 * SDL's queue, where a later Poll reads it like a typed one.
 */
#include "engine/sdl/SdlInput.h"

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {

namespace {

// The three ranges rely on both enums numbering these keys in the same unbroken order:
// SDL_SCANCODE_C is two past SDL_SCANCODE_A, so it becomes Key::A + 2. Reordering letters, digits
// or function keys in Key would silently remap them.
Key FromScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
        // SDL numbers the 0 key after 9 rather than before 1, so it cannot join the digit range
        // above.
        case SDL_SCANCODE_0:
            return Key::Alpha0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Enter;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_DELETE:
            return Key::Delete;
        case SDL_SCANCODE_INSERT:
            return Key::Insert;
        case SDL_SCANCODE_HOME:
            return Key::Home;
        case SDL_SCANCODE_END:
            return Key::End;
        case SDL_SCANCODE_PAGEUP:
            return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return Key::PageDown;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightControl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        case SDL_SCANCODE_AC_BACK:
            return Key::Back;
        default:
            return Key::Unknown;
    }
}

// When the id matches no window, the one under the mouse and then the one with keyboard focus
// stand in. With none of them the size is 0 x 0, which puts a finger at the origin.
Vec2 WindowSize(Uint32 windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (!window) window = SDL_GetMouseFocus();
    if (!window) window = SDL_GetKeyboardFocus();
    int w = 0;
    int h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 Pixel(int x, int y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

void RequestQuit() {
    if (Engine* engine = Engine::CurrentOrNull()) engine->RequestQuit();
}

}  // namespace

bool SdlInput::Available() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// Returns the touch id a finger holds, or -1 when it holds none and `allocate` is false. Poll
// allocates only on finger down, so a move or lift without a known press is dropped.
int SdlInput::FingerTouchId(std::int64_t fingerId, bool allocate) {
    if (auto it = fingers_.find(fingerId); it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    // Lowest free id from 1: 0 is the mouse, and small ids read well in logs and scripts.
    int id = 1;
    // fingers_ is ordered by finger id, not touch id, so the scan starts over after each bump.
    // With ids 1 and 3 held, 1 is taken, 2 is not, and the new finger gets 2.
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& [finger, used] : fingers_)
            if (used == id) {
                taken = true;
                ++id;
                break;
            }
    }
    fingers_[fingerId] = id;
    return id;
}

bool SdlInput::PostKey(Key key, bool down) {
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    // Inverts FromScancode by trying scancodes in rising order and keeping the first match, so
    // Key::Enter is posted as the main Return key, not the keypad one.
    for (int c = SDL_SCANCODE_UNKNOWN + 1; c < SDL_NUM_SCANCODES && code == SDL_SCANCODE_UNKNOWN; ++c)
        if (FromScancode(static_cast<SDL_Scancode>(c)) == key) code = static_cast<SDL_Scancode>(c);
    if (code == SDL_SCANCODE_UNKNOWN) return false;
    // Zero initialisation leaves key.repeat at 0; Poll skips events where it is set.
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    return SDL_PushEvent(&event) == 1;
}

void SdlInput::Poll() {
    if (!Available()) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                RequestQuit();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) RequestQuit();
                // Releases made while another window has focus may not arrive here, so held input
                // is let go now. Clearing mouseDown_ and fingers_ too keeps later moves from
                // continuing touches that have already ended.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    Input::ReleaseAll();
                    mouseDown_ = false;
                    fingers_.clear();
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat of a held key is dropped, so holding it injects a single press.
                if (event.key.repeat) break;
                Input::InjectKey(FromScancode(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
                break;
            case SDL_TEXTINPUT:
                Input::InjectText(event.text.text);
                break;
            // SDL also reports fingers as a fake mouse and the mouse as a fake finger; each is
            // read once, from its own events.
            case SDL_MOUSEMOTION:
                if (event.motion.which == SDL_TOUCH_MOUSEID) break;
                Input::InjectMousePosition(Pixel(event.motion.x, event.motion.y));
                if (mouseDown_) Input::MoveTouch(Touch::kMouseTouchId, Pixel(event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
                Vec2 at = Pixel(event.button.x, event.button.y);
                Input::InjectMousePosition(at);
                mouseDown_ = event.type == SDL_MOUSEBUTTONDOWN;
                if (mouseDown_)
                    Input::BeginTouch(Touch::kMouseTouchId, at);
                else
                    Input::EndTouch(Touch::kMouseTouchId, at);
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
                // A flipped wheel reports negated amounts; multiplying by -1 turns a reported -1
                // back into 1.
                float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                Input::InjectScroll(Vec2{event.wheel.preciseX, event.wheel.preciseY} * flip);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                Vec2 size = WindowSize(event.tfinger.windowID);
                // SDL gives finger positions as fractions of the window: 0.25 across a 1280 pixel
                // wide window is x = 320.
                Vec2 at{event.tfinger.x * size.x, event.tfinger.y * size.y};
                int id = FingerTouchId(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
                if (id < 0) break;
                if (event.type == SDL_FINGERDOWN) {
                    Input::BeginTouch(id, at);
                } else if (event.type == SDL_FINGERMOTION) {
                    Input::MoveTouch(id, at);
                } else {
                    Input::EndTouch(id, at);
                    // Erased only after EndTouch has used the id; the next finger down may then
                    // take it.
                    fingers_.erase(event.tfinger.fingerId);
                }
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace engine
