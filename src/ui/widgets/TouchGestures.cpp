/*
 * Recognises swipes and short presses from where and when a touch starts and ends. The swipe
 * detector polls one finger per frame, stores its start, and calls the listeners at its end if it
 * was quick and long enough. The button compares the press and release positions and raises its
 * own click.
 */
#include "ui/widgets/TouchGestures.h"

#include "engine/core/Time.h"
#include "ui/widgets/SnappableScroll.h"

namespace VelmorLib::UI {

void SwipeDetection::OnFrame() {
    // The first listed touch that is a finger, not the mouse.
    const int mice = Utils::GeneralTouch::GetMouseTouches();
    if (Utils::GeneralTouch::GetTouchCount() - mice < 1) return;
    // A held mouse takes index 0, so the mouse count is also the first finger's index.
    const engine::Touch touch = Utils::GeneralTouch::GetTouch(mice);
    const float now = engine::Time::RealTime();
    if (touch.phase == engine::TouchPhase::Began) {
        startPosition_ = touch.position;
        startTime_ = now;
        tracking_ = true;
    } else if (touch.phase == engine::TouchPhase::Ended && tracking_) {
        tracking_ = false;
        const engine::Vec2 swipe = touch.position - startPosition_;
        if (now - startTime_ <= maxSwipeTime && swipe.Length() > minSwipeDistance)
            for (auto& swiped : OnSwiped) swiped(swipe);
    }
}

void QuickPressButton::OnPointerDown(const engine::PointerEvent& event) {
    pressPosition_ = event.position;
    engine::Button::OnPointerDown(event);
}

void QuickPressButton::OnPointerUp(const engine::PointerEvent& event) {
    engine::Button::OnPointerUp(event);
    if (!event.canceled && (event.position - pressPosition_).Length() < maximumDistance) Click();
}

}  // namespace VelmorLib::UI
