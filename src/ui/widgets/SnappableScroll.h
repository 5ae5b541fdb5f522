#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/Touch.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/ScrollView.h"

namespace VelmorLib::UI {

enum class SnapType { Top = 0, Center = 1 };
enum class SnapDirection { Horizontal = 0, Vertical = 1 };

/// Brings a box of a scroll view's content into view, easing for at most a second.
class SnappableScroll : public engine::Component {
public:
    /// The scroll view on this object when unset.
    engine::Ref<engine::ScrollView> scrollRect;
    ENGINE_FIELDS(SnappableScroll, scrollRect)

    engine::Ref<engine::RectNode> targetSnap;
    bool snapping = false;
    SnapType snapType = SnapType::Top;
    float time = 0;
    SnapDirection snapDirection = SnapDirection::Vertical;
    engine::Vec2 offset;

    void SnapTo(engine::RectNode& target, SnapType type, engine::Vec2 snapOffset, SnapDirection direction,
                bool instantly);

protected:
    void OnFrame() override;

private:
    engine::ScrollView* View() const;
    /// Where the content goes; canvas units are taken as the content's units.
    bool Goal(engine::Vec2& goal) const;
    void Step(bool exact);
};

}  // namespace VelmorLib::UI

namespace VelmorLib::Utils {

/// Touches with the mouse first: the engine already lists a held mouse as touch id 0.
class GeneralTouch {
public:
    static int GetTouchCount();
    static engine::Touch GetTouch(int index);
    /// 1 while the mouse is held or in the frame it is released, else 0.
    static int GetMouseTouches();
};

}  // namespace VelmorLib::Utils
