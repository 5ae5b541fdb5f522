#pragma once

#include "engine/core/Math.h"

namespace engine {

class Canvas;

/// A touch (or the mouse, touch id 0) as an interface handler sees it.
struct PointerEvent {
    int touchId = -1;
    /// Window pixels, y down.
    Vec2 screenPosition;
    /// Canvas units of `canvas`, y up.
    Vec2 position;
    /// Movement since the previous frame, canvas units.
    Vec2 delta;
    /// Where the touch began, canvas units.
    Vec2 pressPosition;
    /// The canvas that took the touch when it began.
    Canvas* canvas = nullptr;
    /// For press handlers: the touch is over the object that took the press (or a child of it).
    bool over = false;
    /// The touch was taken away (a drag took it over, or the system canceled it): no click.
    bool canceled = false;
};

// A touch that lands on a raycast target goes to the nearest handler of each kind on that
// object or above it, up to its canvas: a button inside a scroll view gets the press, the
// scroll view the drag. Handlers are components that also derive from these; disabled or
// inactive ones are passed over.

/// Gets presses: down, moves while held, up (wherever the finger lifts) and click (up over it).
class PressHandler {
public:
    virtual ~PressHandler() = default;
    virtual void OnPointerDown(const PointerEvent& event) = 0;
    /// Each frame the press lasts; `over` says whether the finger is still on the object.
    virtual void OnPointerMove(const PointerEvent& /*event*/) {}
    /// Also when the press is canceled.
    virtual void OnPointerUp(const PointerEvent& event) = 0;
    /// After OnPointerUp, when the touch ended over the pressed object.
    virtual void OnPointerClick(const PointerEvent& event) = 0;
};

/// Gets drags: a touch that moved past the drag threshold. When the drag handler is not the
/// press handler, the press is canceled as the drag begins.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    /// Asked as a drag is about to begin, with the movement so far; false passes the drag to a
    /// handler further up (a sideways slider in a vertical list).
    virtual bool WantsDrag(Vec2 /*movement*/) const { return true; }
    virtual void OnBeginDrag(const PointerEvent& event) = 0;
    virtual void OnDrag(const PointerEvent& event) = 0;
    virtual void OnEndDrag(const PointerEvent& event) = 0;
};

/// The mouse pointer entering and leaving (hover tints); phones never send these.
class HoverHandler {
public:
    virtual ~HoverHandler() = default;
    virtual void OnPointerEnter() = 0;
    virtual void OnPointerExit() = 0;
};

/// The mouse wheel over the object.
class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    /// `delta` as Input::ScrollDelta gives it.
    virtual void OnScroll(Vec2 delta) = 0;
};

}  // namespace engine
