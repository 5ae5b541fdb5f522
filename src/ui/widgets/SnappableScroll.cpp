/*
 * Moves a scroll view's content until a chosen box lines up with the viewport, and lists touches
 * with the mouse first. SnapTo records the request and its start time; OnFrame then calls Step,
 * which asks Goal for the destination anew and eases towards it, so a target that shifts is still
 * followed. After a second of game time the content is put exactly on the goal. A drag, a new
 * touch on the viewport or a lost target ends the snap sooner.
 */
#include "ui/widgets/SnappableScroll.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "ui/widgets/WidgetUtils.h"

namespace VelmorLib::UI {

engine::ScrollView* SnappableScroll::View() const {
    if (engine::ScrollView* view = scrollRect.Get()) return view;
    return GetComponent<engine::ScrollView>();
}

void SnappableScroll::SnapTo(engine::RectNode& target, SnapType type, engine::Vec2 snapOffset,
                             SnapDirection direction, bool instantly) {
    targetSnap = target.RefTo<engine::RectNode>();
    snapType = type;
    offset = snapOffset;
    snapDirection = direction;
    time = engine::Time::GameTime();
    snapping = true;
    if (instantly) Step(true);
}

bool SnappableScroll::Goal(engine::Vec2& goal) const {
    engine::ScrollView* view = View();
    engine::RectNode* target = targetSnap.Get();
    engine::RectNode* content = view ? view->content.Get() : nullptr;
    engine::RectNode* port = view ? view->viewport.Get() : nullptr;
    if (!port && view) port = view->GetComponent<engine::RectNode>();
    if (!target || !content || !port) return false;
    const engine::Rect box = target->GetWorldRect();
    const engine::Rect window = port->GetWorldRect();
    // The goal is the present position plus the gap between the two boxes, so a box already in
    // place moves nothing. With the window's top at 500 and the box's top at 420, y grows by 80
    // plus the offset.
    goal = content->anchoredPosition;
    if (snapDirection == SnapDirection::Vertical) {
        const float edge =
            snapType == SnapType::Top ? window.max().y - box.max().y : window.centre().y - box.centre().y;
        goal.y += edge + offset.y;
    } else {
        // Along the horizontal axis, Top stands for the left edge.
        const float edge =
            snapType == SnapType::Top ? window.min().x - box.min().x : window.centre().x - box.centre().x;
        goal.x += edge + offset.x;
    }
    return true;
}

void SnappableScroll::Step(bool exact) {
    engine::Vec2 goal;
    engine::ScrollView* view = View();
    // Success also proves that the view and its content exist, which the lines below rely on.
    if (!Goal(goal)) {
        snapping = false;
        return;
    }
    engine::RectNode* content = view->content.Get();
    view->StopMovement();
    content->anchoredPosition = exact ? goal : Ease(content->anchoredPosition, goal, engine::Time::Delta());
    if (exact) snapping = false;
}

void SnappableScroll::OnFrame() {
    if (!snapping) return;
    engine::ScrollView* view = View();
    engine::RectNode* port = view ? view->viewport.Get() : nullptr;
    if (!port && view) port = view->GetComponent<engine::RectNode>();
    // A finger put on the view takes over: the content stays where it is.
    if (view && view->dragging()) {
        snapping = false;
        return;
    }
    for (int i = 0; port && i < engine::Input::TouchCount(); ++i) {
        engine::Touch touch = engine::Input::GetTouch(i);
        // Only a touch that begins this frame counts; a finger already resting there does not stop
        // the snap here.
        if (touch.phase == engine::TouchPhase::Began && port->GetScreenRect().Contains(touch.position)) {
            snapping = false;
            return;
        }
    }
    Step(engine::Time::GameTime() - time >= 1.0f);
}

}  // namespace VelmorLib::UI

namespace VelmorLib::Utils {

int GeneralTouch::GetMouseTouches() {
    return engine::Input::FindTouch(engine::Touch::kMouseTouchId) ? 1 : 0;
}

int GeneralTouch::GetTouchCount() {
    return engine::Input::TouchCount();
}

engine::Touch GeneralTouch::GetTouch(int index) {
    const engine::Touch* mouse = engine::Input::FindTouch(engine::Touch::kMouseTouchId);
    if (mouse && index == 0) return *mouse;
    int device = 0;
    for (int i = 0; i < engine::Input::TouchCount(); ++i) {
        engine::Touch touch = engine::Input::GetTouch(i);
        if (touch.id == engine::Touch::kMouseTouchId) continue;
        // `device` numbers the touches other than the mouse. With the mouse held, index 2 looks
        // for device 1, the second finger; without it, index and device are the same.
        if (device++ == index - (mouse ? 1 : 0)) return touch;
    }
    return {};
}

}  // namespace VelmorLib::Utils
