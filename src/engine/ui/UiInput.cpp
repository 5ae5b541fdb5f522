/*
 * Routes touches, mouse hover and scrolling to the interface components under them, once per
 * frame. Update lays out the canvases, then sends touches, hover and scroll in that order; the
 * queries about touches call it first, so they answer for the current frame whoever asks first.
 * Raycast finds the front object at a point, and FindHandler climbs from there to the nearest
 * component that takes the event. A touch keeps the press and drag targets it found in its
 * PointerState until it ends, while selection, hover and the drag threshold are shared by the
 * whole thread.
 */
#include "engine/ui/UiInput.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasTree.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

// One touch from its start until the frame after its end. Targets are held as Refs, because
// handlers may destroy objects between events.
struct PointerState {
    Ref<Component> canvas;
    Ref<GameObject> hit;
    Ref<Component> press;
    Ref<Component> drag;
    Vec2 pressScreen;
    bool overUi = false;
    bool dragging = false;
    // Ended or canceled this frame: kept so IsTouchOverUi still answers for it, dropped next frame.
    bool finished = false;
};

// `engine` and `frame` name the last routed frame; `updating` and `resetPending` protect the
// pointer map while handlers run.
struct RouterState {
    std::map<int, PointerState> pointers;
    Ref<Component> hover;
    Ref<Component> selected;
    const Engine* engine = nullptr;
    std::uint64_t frame = 0;
    bool routed = false;
    bool updating = false;
    bool resetPending = false;
    float dragThreshold = 10;
};

// Per thread, like the engine whose canvases it routes to.
RouterState& State() {
    thread_local RouterState state;
    return state;
}

// The drag threshold is a setting rather than touch state, so it survives.
void Clear() {
    RouterState& s = State();
    const float threshold = s.dragThreshold;
    s = RouterState{};
    s.dragThreshold = threshold;
}

bool Usable(const Component& c) {
    return c.isActiveAndEnabled() && !c.IsPendingDestroy();
}

// The nearest handler of kind T on `from` or above it, not past its canvas.
template <typename T, typename Accept>
Component* FindHandler(GameObject* from, Accept&& accept) {
    for (GameObject* o = from; o; o = o->parent()) {
        for (const auto& c : o->components())
            if (auto* handler = dynamic_cast<T*>(c.get()); handler && Usable(*c) && accept(*handler))
                return c.get();
        // Tested after the components, so handlers on the canvas object itself are still found.
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

template <typename T>
Component* FindHandler(GameObject* from) {
    return FindHandler<T>(from, [](const T&) { return true; });
}

// The handler behind a ref, or null once it is gone or about to be destroyed. It does not ask for
// enabled, so a control disabled during a press still gets its OnPointerUp.
template <typename T>
T* As(const Ref<Component>& ref) {
    Component* c = ref.Get();
    return c && !c->IsPendingDestroy() ? dynamic_cast<T*>(c) : nullptr;
}

PointerEvent MakeEvent(const Touch& touch, const PointerState& state) {
    PointerEvent e;
    e.touchId = touch.id;
    e.screenPosition = touch.position;
    auto* canvas = dynamic_cast<Canvas*>(state.canvas.Get());
    e.canvas = canvas;
    if (canvas) {
        e.position = canvas->ScreenToCanvas(touch.position);
        // Converting both ends and subtracting applies the canvas scale and cancels its offset.
        // Without a canvas the event stays in screen units.
        e.delta = e.position - canvas->ScreenToCanvas(touch.position - touch.delta);
        e.pressPosition = canvas->ScreenToCanvas(state.pressScreen);
    } else {
        e.position = touch.position;
        e.delta = touch.delta;
        e.pressPosition = state.pressScreen;
    }
    return e;
}

// Casts again at the current point, so a press does not count as over its target once something
// else covers it. Children of the target count as the target.
bool Over(const Component& press, Vec2 screen) {
    auto hit = UiInput::Raycast(screen);
    if (!hit) return false;
    const GameObject& target = press.gameObject();
    return hit->object == &target || hit->object->IsDescendantOf(target);
}

void Began(const Touch& touch) {
    RouterState& s = State();
    PointerState state;
    state.pressScreen = touch.position;
    Component* press = nullptr;
    if (auto hit = UiInput::Raycast(touch.position)) {
        state.overUi = true;
        state.canvas = hit->canvas->RefTo();
        state.hit = hit->object->RefTo();
        press = FindHandler<PressHandler>(hit->object);
        if (press) state.press = press->RefTo();
    }
    // Every new touch sets the selection; one that meets no press handler clears it.
    s.selected = press ? press->RefTo() : Ref<Component>();
    // Stored before OnPointerDown, so a handler that asks about this touch already finds it.
    s.pointers[touch.id] = state;
    if (auto* handler = As<PressHandler>(state.press)) {
        PointerEvent e = MakeEvent(touch, state);
        e.over = true;
        handler->OnPointerDown(e);
    }
}

// Runs for still touches too, so the pressed component hears OnPointerMove every frame.
void Moved(const Touch& touch) {
    RouterState& s = State();
    auto it = s.pointers.find(touch.id);
    if (it == s.pointers.end() || it->second.finished) return;
    PointerState& state = it->second;
    PointerEvent e = MakeEvent(touch, state);

    // Measured from where the press began, not from the last frame: with a threshold of 10, a move
    // of (6, 8) is enough. While no handler wants the drag, it is offered again next frame.
    if (!state.dragging && state.hit && (touch.position - state.pressScreen).Length() >= s.dragThreshold) {
        const Vec2 movement = e.position - e.pressPosition;
        Component* drag = FindHandler<DragHandler>(
            state.hit.Get(), [&](const DragHandler& h) { return h.WantsDrag(movement); });
        if (drag) {
            state.dragging = true;
            state.drag = drag->RefTo();
            // When another component takes the drag, the press ends as canceled. The ref is
            // cleared before the call, so no later OnPointerUp or click follows. If the pressed
            // component drags itself, its press goes on.
            if (auto* press = As<PressHandler>(state.press); press && state.press.Get() != drag) {
                PointerEvent cancel = e;
                cancel.canceled = true;
                // Scrolling past a text field must not leave it focused.
                if (s.selected.Get() == state.press.Get()) s.selected.Reset();
                state.press.Reset();
                press->OnPointerUp(cancel);
            }
            if (auto* handler = As<DragHandler>(state.drag)) handler->OnBeginDrag(e);
        }
    }
    // The frame that begins a drag also gets its first OnDrag if the touch moved; a still touch
    // sends none.
    if (auto* handler = As<DragHandler>(state.drag);
        handler && state.dragging && touch.phase == TouchPhase::Moved)
        handler->OnDrag(e);
    if (auto* press = As<PressHandler>(state.press)) {
        e.over = Over(*state.press.Get(), touch.position);
        press->OnPointerMove(e);
    }
}

void Finished(const Touch& touch, bool canceled) {
    RouterState& s = State();
    auto it = s.pointers.find(touch.id);
    if (it == s.pointers.end() || it->second.finished) return;
    it->second.finished = true;
    // A copy, so the calls below work from fixed values.
    const PointerState state = it->second;
    PointerEvent e = MakeEvent(touch, state);
    e.canceled = canceled;
    if (auto* drag = As<DragHandler>(state.drag); drag && state.dragging) drag->OnEndDrag(e);
    if (auto* press = As<PressHandler>(state.press)) {
        // A canceled touch is never over, which is what keeps it from clicking. The order is drag
        // end, release, click.
        e.over = !canceled && Over(*state.press.Get(), touch.position);
        press->OnPointerUp(e);
        if (e.over) press->OnPointerClick(e);
    }
}

void RouteTouches() {
    RouterState& s = State();
    std::vector<int> live;
    std::vector<Touch> touches;
    for (int i = 0; i < Input::TouchCount(); ++i) touches.push_back(Input::GetTouch(i));
    for (const Touch& t : touches) live.push_back(t.id);
    // Drops touches that finished last frame or are no longer reported, before routing, so a
    // reused id starts fresh.
    for (auto it = s.pointers.begin(); it != s.pointers.end();) {
        const bool present = std::find(live.begin(), live.end(), it->first) != live.end();
        if (it->second.finished || !present)
            it = s.pointers.erase(it);
        else
            ++it;
    }
    for (const Touch& t : touches) {
        switch (t.phase) {
            case TouchPhase::Began:
                Began(t);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                Moved(t);
                break;
            case TouchPhase::Ended:
                Finished(t, false);
                break;
            case TouchPhase::Canceled:
                Finished(t, true);
                break;
        }
    }
}

void RouteHover() {
    RouterState& s = State();
    Component* target = nullptr;
    if (Input::MousePresent())
        if (auto hit = UiInput::Raycast(Input::MousePosition()))
            target = FindHandler<HoverHandler>(hit->object);
    Component* previous = s.hover.Get();
    if (target == previous) return;
    // Stored before the callbacks, and the old target hears its exit before the new one its enter.
    // Without a mouse the target is null, so the old one just gets the exit.
    s.hover = target ? target->RefTo() : Ref<Component>();
    if (auto* old =
            previous && !previous->IsPendingDestroy() ? dynamic_cast<HoverHandler*>(previous) : nullptr)
        old->OnPointerExit();
    if (auto* now = dynamic_cast<HoverHandler*>(target)) now->OnPointerEnter();
}

void RouteScroll() {
    const Vec2 delta = Input::ScrollDelta();
    if (delta == Vec2{} || !Input::MousePresent()) return;
    auto hit = UiInput::Raycast(Input::MousePosition());
    if (!hit) return;
    if (auto* handler = dynamic_cast<ScrollHandler*>(FindHandler<ScrollHandler>(hit->object)))
        handler->OnScroll(delta);
}

}  // namespace

void UiInput::Update() {
    RouterState& s = State();
    const Engine* engine = Engine::CurrentOrNull();
    const std::uint64_t frame = Time::FrameCount();
    // Stops a second routing in the same frame for the same engine, and a nested one when a
    // handler calls a query that runs Update.
    if (s.updating || (s.routed && s.engine == engine && s.frame == frame)) return;
    s.routed = true;
    s.engine = engine;
    s.frame = frame;
    s.updating = true;
    // Touches must hit the boxes that will be drawn this frame, so layout goes first.
    for (Canvas* canvas : Canvas::Sorted()) canvas->UpdateLayout();
    RouteTouches();
    RouteHover();
    RouteScroll();
    s.updating = false;
    // A reset asked for by a handler waits until here, because Moved and the loops above still
    // hold references into the pointer map.
    if (s.resetPending) Clear();
}

std::optional<UiInput::Hit> UiInput::Raycast(Vec2 screen) {
    std::vector<UiVisit> visits;
    const std::vector<Canvas*> canvases = Canvas::Sorted();
    // Goes backwards through canvases and their visits, so what comes later in the order is hit
    // first. An object without a usable widget that takes raycasts lets the point through to what
    // lies behind.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        WalkCanvas(**c, visits);
        for (auto v = visits.rbegin(); v != visits.rend(); ++v) {
            if (!v->blocksTouches || !v->screen.Contains(screen)) continue;
            if (v->clip && !v->clip->Contains(screen)) continue;
            for (const auto& component : v->object->components()) {
                auto* widget = dynamic_cast<Widget*>(component.get());
                if (widget && widget->raycastTarget && Usable(*widget)) return Hit{*c, v->object, widget};
            }
        }
    }
    return std::nullopt;
}

bool UiInput::IsTouchOverUi(int id) {
    Update();
    auto it = State().pointers.find(id);
    return it != State().pointers.end() && it->second.overUi;
}

Canvas* UiInput::TouchCanvas(int id) {
    Update();
    auto it = State().pointers.find(id);
    // Null for an unknown id, a touch that began off the interface, or a canvas that is gone.
    return it == State().pointers.end() ? nullptr : dynamic_cast<Canvas*>(it->second.canvas.Get());
}

Component* UiInput::Selected() {
    return State().selected.Get();
}

void UiInput::SetSelected(Component* component) {
    State().selected = component ? component->RefTo() : Ref<Component>();
}

float UiInput::DragThreshold() {
    return State().dragThreshold;
}

void UiInput::SetDragThreshold(float pixels) {
    // Negative values and NaN become 0, which offers even a still touch to drag handlers on the
    // frame after it begins.
    State().dragThreshold = pixels > 0 ? pixels : 0;
}

void UiInput::Reset() {
    RouterState& s = State();
    if (s.updating)
        s.resetPending = true;
    else
        Clear();
}

}  // namespace engine
