#pragma once

#include <functional>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectNode.h"

namespace engine {

/// What happens when content is dragged past its edges.
ENGINE_ENUM(ScrollMovement,
            /// Anywhere.
            Unrestricted,
            /// Past the edge with growing resistance, springing back on release.
            Elastic,
            /// Never past the edge.
            Clamped)

/// Moves a content box inside a viewport box by dragging (and the mouse wheel), with inertia
/// after a flick. The viewport clips its children (its clipChildren is set on start); the
/// content must be a descendant of it and is moved through its anchoredPosition. Content smaller
/// than the viewport rests where its pivot says (a pivot at the top keeps a short list at the
/// top). Motion runs on real time, so lists scroll in the pause popup.
class ScrollView : public Component, public PressHandler, public DragHandler, public ScrollHandler {
public:
    Ref<RectNode> content;
    /// The visible window; this object's box when unset.
    Ref<RectNode> viewport;
    bool horizontal = false;
    bool vertical = true;
    ScrollMovement movement = ScrollMovement::Elastic;
    /// Seconds the spring back takes, about.
    float elasticity = 0.1f;
    /// Keep moving after a flick.
    bool inertia = true;
    /// Share of the speed kept after one second of coasting.
    float decelerationRate = 0.135f;
    /// Canvas units per wheel step.
    float scrollSensitivity = 40;
    ENGINE_FIELDS(ScrollView, content, viewport, horizontal, vertical, movement, elasticity, inertia,
                  decelerationRate, scrollSensitivity)

    /// With the new normalised position, whenever the content moved.
    std::vector<std::function<void(Vec2)>> onValueChanged;

    /// Where the content is, 0..1 per axis: x 0 shows its left end, y 1 its top. An axis the
    /// content does not overflow reads 0.
    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 position);
    /// Of the content, in its layout units per second.
    Vec2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& /*event*/) override {}
    void OnPointerClick(const PointerEvent& /*event*/) override {}
    bool WantsDrag(Vec2 movement) const override;
    void OnBeginDrag(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;
    void OnEndDrag(const PointerEvent& event) override;
    void OnScroll(Vec2 delta) override;

protected:
    void OnStart() override;
    void OnLateFrame() override;

private:
    RectNode* View() const;
    /// How far (content's layout space) the content must move to be back inside its bounds.
    Vec2 OffsetToBounds() const;
    Vec2 ViewSizeLocal() const;
    /// Canvas units to the content's layout space.
    Vec2 ToLocal(Vec2 canvasDelta) const;
    Vec2 Masked(Vec2 v) const { return {horizontal ? v.x : 0, vertical ? v.y : 0}; }
    void MoveContentTo(Vec2 anchoredPosition);

    Vec2 velocity_;
    Vec2 pointerStart_;
    Vec2 contentStart_;
    Vec2 previousPosition_;
    bool dragging_ = false;
    bool hasPrevious_ = false;
};

}  // namespace engine
