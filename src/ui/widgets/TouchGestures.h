#pragma once

#include <functional>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"

namespace VelmorLib::UI {

/// A quick touch that travelled far enough becomes a swipe.
class SwipeDetection : public engine::Component {
public:
    float minSwipeDistance = 1;
    /// Real-time seconds.
    float maxSwipeTime = 1;
    ENGINE_FIELDS(SwipeDetection, minSwipeDistance, maxSwipeTime)

    /// With the vector from the start to the end of the swipe (window pixels, y down).
    std::vector<std::function<void(engine::Vec2)>> OnSwiped;

protected:
    void OnFrame() override;

private:
    engine::Vec2 startPosition_;
    float startTime_ = 0;
    bool tracking_ = false;
};

/// Clicks on release only when the finger stayed put, so a press that scrolls never clicks.
class QuickPressButton : public engine::Button {
public:
    /// Canvas units.
    float maximumDistance = 1;
    ENGINE_FIELDS(QuickPressButton, maximumDistance)

    void OnPointerDown(const engine::PointerEvent& event) override;
    void OnPointerUp(const engine::PointerEvent& event) override;
    void OnPointerClick(const engine::PointerEvent& /*event*/) override {}

private:
    engine::Vec2 pressPosition_;
};

}  // namespace VelmorLib::UI
