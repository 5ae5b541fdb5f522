/*
 * Input arrives as queued events, and NewFrame applies them in order to one shared state that the
 * queries read until the next frame. Edges come from comparing the held keys with a copy taken at
 * the start of the frame. A key or touch that has already changed this frame sends its further
 * events back to the queue, which spreads quick sequences over several frames. The state has no
 * locking, so injecting and reading must happen on the same thread.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "engine/platform/Log.h"

namespace engine {

namespace {

constexpr size_t kKeyCount = static_cast<size_t>(Key::Count);

struct QueuedEvent {
    enum class Kind { Key, Touch, Pointer, Scroll, Text, ReleaseAll };
    Kind kind = Kind::Key;
    Key key = Key::Unknown;
    bool down = false;
    int touchId = 0;
    TouchPhase phase = TouchPhase::Began;
    // False for cancels that carry no location; the touch then stays where it last was.
    bool hasPosition = true;
    // Scroll events carry their wheel delta here instead of a location.
    Vec2 position;
    std::string text;
};

struct InputState {
    std::array<bool, kKeyCount> held{};
    std::array<bool, kKeyCount> heldLastFrame{};
    std::vector<Touch> touches;
    Vec2 mouse;
    bool mousePresent = false;
    Vec2 scroll;
    std::string text;
    std::vector<QueuedEvent> queue;
    InputMap map = InputMap::Default();
    std::set<std::string, std::less<>> warned;
};

InputState& State() {
    static InputState state;
    return state;
}

// Values outside the key range share slot 0, which stands for no key. NewFrame never sets that
// slot, so it reads as not held.
size_t Index(Key key) {
    auto i = static_cast<size_t>(key);
    return i < kKeyCount ? i : 0;
}

bool Finished(const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
}

// The pointer goes into the touch vector, so adding or erasing touches invalidates it.
Touch* Find(int id) {
    for (Touch& t : State().touches)
        if (t.id == id) return &t;
    return nullptr;
}

void WarnOnce(std::string_view what, std::string_view name) {
    InputState& s = State();
    // The kind is part of the key, so a button and an axis with the same missing name each get
    // their warning.
    std::string key = std::string(what) + ":" + std::string(name);
    if (!s.warned.insert(key).second) return;
    Log::Warning("Input: no " + std::string(what) + " called '" + std::string(name) + "'");
}

const std::vector<Key>* Button(std::string_view name) {
    const auto& buttons = State().map.buttons;
    auto it = buttons.find(name);
    if (it == buttons.end()) {
        WarnOnce("button", name);
        return nullptr;
    }
    return &it->second;
}

bool AnyHeld(const std::vector<Key>& keys, const std::array<bool, kKeyCount>& held) {
    return std::any_of(keys.begin(), keys.end(), [&](Key k) { return held[Index(k)]; });
}

// Applies one touch event; false when the touch already changed phase this frame and the
// event must wait for the next one.
bool ApplyTouch(const QueuedEvent& e, std::vector<int>& changedThisFrame) {
    // This holds back moves as well as endings: after a Began, the rest of that touch's events
    // wait, which keeps them in order.
    if (std::find(changedThisFrame.begin(), changedThisFrame.end(), e.touchId) != changedThisFrame.end())
        return false;
    Touch* t = Find(e.touchId);
    // Deltas add up over the frame: x going 10, 14, 13 gives a delta of 3. An unchanged position
    // returns false, so the touch can stay Stationary.
    auto moveTo = [&](Vec2 p) {
        if (p == t->position) return false;
        t->delta += p - t->position;
        t->position = p;
        return true;
    };
    switch (e.phase) {
        case TouchPhase::Began:
            if (t) {
                // A second press for a touch that is down: treat as where it is now.
                if (moveTo(e.position)) t->phase = TouchPhase::Moved;
                return true;
            }
            State().touches.push_back(Touch{e.touchId, e.position, {}, TouchPhase::Began});
            changedThisFrame.push_back(e.touchId);
            return true;
        case TouchPhase::Moved:
            // A move does not mark the touch as changed, so more moves, or an ending, can still
            // apply in this frame.
            if (t && moveTo(e.position)) t->phase = TouchPhase::Moved;
            return true;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (!t) return true;
            // The last stretch of movement goes into the delta even though the phase reports the
            // ending, not a move.
            if (e.hasPosition) moveTo(e.position);
            t->phase = e.phase;
            changedThisFrame.push_back(e.touchId);
            return true;
        case TouchPhase::Stationary:
            return true;
    }
    return true;
}

void Enqueue(QueuedEvent e) {
    State().queue.push_back(std::move(e));
}

}  // namespace

void Input::NewFrame() {
    InputState& s = State();
    // Must be copied before events are applied, or no key would ever differ from the previous
    // frame and Down and Up would stay false.
    s.heldLastFrame = s.held;
    // Finished touches go before new events are read, so a Began that reuses an id starts a new
    // touch instead of moving the old one.
    std::erase_if(s.touches, Finished);
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.delta = {};
    }
    s.scroll = {};
    s.text.clear();

    std::vector<QueuedEvent> pending = std::move(s.queue);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    s.queue.clear();
    std::vector<QueuedEvent> later;
    std::array<bool, kKeyCount> keyChanged{};
    std::vector<int> touchChanged;

    for (QueuedEvent& e : pending) {
        switch (e.kind) {
            case QueuedEvent::Kind::Key: {
                size_t k = Index(e.key);
                if (k == 0) break;
                // Deferred before the repeat check: down, up, down must stay three changes.
                if (keyChanged[k]) {
                    later.push_back(std::move(e));
                    break;
                }
                if (s.held[k] == e.down) break;  // key repeat
                s.held[k] = e.down;
                // Set only for a real change. A repeat skipped above leaves it clear, so a release
                // queued behind the repeat still applies this frame.
                keyChanged[k] = true;
                break;
            }
            case QueuedEvent::Kind::Touch:
                if (!ApplyTouch(e, touchChanged)) later.push_back(std::move(e));
                break;
            case QueuedEvent::Kind::Pointer:
                s.mouse = e.position;
                s.mousePresent = true;
                break;
            case QueuedEvent::Kind::Scroll:
                s.scroll += e.position;
                break;
            case QueuedEvent::Kind::Text:
                s.text += e.text;
                break;
            case QueuedEvent::Kind::ReleaseAll: {
                for (size_t k = 1; k < kKeyCount; ++k) {
                    if (!s.held[k]) continue;
                    QueuedEvent up{.kind = QueuedEvent::Kind::Key, .key = static_cast<Key>(k), .down = false};
                    // A key pressed earlier in this same batch stays down for this frame and is
                    // released in the next, so the press is still seen.
                    if (keyChanged[k]) {
                        later.push_back(up);
                    } else {
                        s.held[k] = false;
                        keyChanged[k] = true;
                    }
                }
                // Ids are gathered first so that the loop does not walk the list while ApplyTouch
                // works on it. Touches that have already ended are left out, since they need no
                // cancel.
                std::vector<int> ids;
                for (const Touch& t : s.touches)
                    if (!Finished(t)) ids.push_back(t.id);
                for (int id : ids) {
                    QueuedEvent cancel{.kind = QueuedEvent::Kind::Touch,
                                       .touchId = id,
                                       .phase = TouchPhase::Canceled,
                                       .hasPosition = false};
                    if (!ApplyTouch(cancel, touchChanged)) later.push_back(cancel);
                }
                break;
            }
        }
    }
    // Whatever had to wait goes before anything injected during this frame.
    s.queue = std::move(later);
}

bool Input::GetButtonDown(std::string_view name) {
    const auto* keys = Button(name);
    // The keys of a button act as one: with Space held, pressing W as well gives no second Jump
    // press.
    return keys && AnyHeld(*keys, State().held) && !AnyHeld(*keys, State().heldLastFrame);
}

bool Input::GetButton(std::string_view name) {
    const auto* keys = Button(name);
    return keys && AnyHeld(*keys, State().held);
}

bool Input::GetButtonUp(std::string_view name) {
    const auto* keys = Button(name);
    // Up waits for the last held key of the button. Swapping one of its keys for another within a
    // frame gives neither Down nor Up.
    return keys && !AnyHeld(*keys, State().held) && AnyHeld(*keys, State().heldLastFrame);
}

float Input::GetAxis(std::string_view name) {
    const auto& axes = State().map.axes;
    auto it = axes.find(name);
    if (it == axes.end()) {
        WarnOnce("axis", name);
        return 0;
    }
    float value = 0;
    // Each side counts once however many of its keys are held, so Left and A together still give
    // -1.
    if (AnyHeld(it->second.negative, State().held)) value -= 1;
    if (AnyHeld(it->second.positive, State().held)) value += 1;
    return value;
}

bool Input::GetKeyDown(Key key) {
    size_t k = Index(key);
    return k != 0 && State().held[k] && !State().heldLastFrame[k];
}

bool Input::GetKey(Key key) {
    size_t k = Index(key);
    return k != 0 && State().held[k];
}

bool Input::GetKeyUp(Key key) {
    size_t k = Index(key);
    return k != 0 && !State().held[k] && State().heldLastFrame[k];
}

int Input::TouchCount() {
    return static_cast<int>(State().touches.size());
}

Touch Input::GetTouch(int index) {
    const auto& touches = State().touches;
    // The range check comes before the cast to size_t, which would turn a negative index into a
    // huge one.
    if (index < 0 || index >= static_cast<int>(touches.size())) return Touch{};
    return touches[static_cast<size_t>(index)];
}

const Touch* Input::FindTouch(int id) {
    return Find(id);
}

Vec2 Input::MousePosition() {
    return State().mouse;
}
bool Input::MousePresent() {
    return State().mousePresent;
}
Vec2 Input::ScrollDelta() {
    return State().scroll;
}
const std::string& Input::TypedText() {
    return State().text;
}

void Input::InjectKey(Key key, bool down) {
    Enqueue({.kind = QueuedEvent::Kind::Key, .key = key, .down = down});
}

void Input::InjectTouch(int id, Vec2 position, TouchPhase phase) {
    Enqueue({.kind = QueuedEvent::Kind::Touch, .touchId = id, .phase = phase, .position = position});
}

void Input::CancelTouch(int id) {
    Enqueue({.kind = QueuedEvent::Kind::Touch,
             .touchId = id,
             .phase = TouchPhase::Canceled,
             .hasPosition = false});
}

void Input::InjectMousePosition(Vec2 position) {
    Enqueue({.kind = QueuedEvent::Kind::Pointer, .position = position});
}

void Input::InjectScroll(Vec2 delta) {
    Enqueue({.kind = QueuedEvent::Kind::Scroll, .position = delta});
}

void Input::InjectText(std::string_view utf8) {
    if (!utf8.empty()) Enqueue({.kind = QueuedEvent::Kind::Text, .text = std::string(utf8)});
}

void Input::ReleaseAll() {
    // Queued like other events, so it takes effect after those injected before it and leaves the
    // current frame's state alone.
    Enqueue({.kind = QueuedEvent::Kind::ReleaseAll});
}

void Input::Reset() {
    State() = InputState{};
}

void Input::SetMap(InputMap map) {
    // Held keys are stored apart from the bindings, and both frames are read through the new map.
    // A key already held in both therefore reads as held under its new button, without a Down.
    State().map = std::move(map);
}
const InputMap& Input::Map() {
    return State().map;
}

}  // namespace engine
