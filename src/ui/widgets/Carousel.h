#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectNode.h"

namespace VelmorLib::UI {

/// Reports drags over its object's widgets; the engine's touch routing decides what a drag is.
class DragAreaDetector : public engine::Component, public engine::PressHandler, public engine::DragHandler {
public:
    using Callback = std::function<void(engine::Vec2 position, engine::Vec2 delta)>;
    std::vector<Callback> OnDragBegin;
    /// Each drag step (the handler method OnDrag takes the plain name).
    std::vector<Callback> OnDragStep;
    std::vector<Callback> OnDragEnded;

    bool pointerDown = false;
    bool dragging = false;

    void OnPointerDown(const engine::PointerEvent& event) override;
    void OnPointerUp(const engine::PointerEvent& event) override;
    void OnPointerClick(const engine::PointerEvent& /*event*/) override {}
    void OnBeginDrag(const engine::PointerEvent& event) override;
    void OnDrag(const engine::PointerEvent& event) override;
    void OnEndDrag(const engine::PointerEvent& event) override;
};

/// Pages side by side on a strip that eases to the selected one; dragged, or stepped by arrows.
class HorizontalCaroussel : public engine::Component {
public:
    engine::ObjectTemplateRef sectionTemplate;
    engine::Ref<engine::Button> LeftButton;
    engine::Ref<engine::Button> RightButton;
    engine::Ref<DragAreaDetector> dragDetector;
    bool snapToContent = true;
    bool forceChildToFullWidth = false;
    float scrollSensitivity = 1;
    engine::Ref<engine::Label> levelGroupText;
    /// The moving strip; this object's box when unset.
    engine::Ref<engine::RectNode> rect;
    ENGINE_FIELDS(HorizontalCaroussel, sectionTemplate, LeftButton, RightButton, dragDetector, snapToContent,
                  forceChildToFullWidth, scrollSensitivity, levelGroupText, rect)
    ENGINE_METHODS(HorizontalCaroussel, NextItem, PreviousItem, UpdateArrows)

    std::vector<std::function<void(int)>> OnChanged;
    int index = 0;
    bool dragMode = false;
    float sectionWidth = 0;
    engine::Vec2 currentDragPosition;

    /// Builds `count` pages; without a template each page is an empty box of the strip's size.
    void Construct(int count, const std::function<void(int, engine::GameObject&)>& each);
    void SetIndex(int value, bool animate);
    void NextItem();
    void PreviousItem();
    int GetSelectedValue() const;
    void UpdateArrows();
    int PageCount() const { return pageCount_; }

    void BeginDragEvent(engine::Vec2 position, engine::Vec2 delta);
    void DragEvent(engine::Vec2 position, engine::Vec2 delta);
    void EndDragEvent(engine::Vec2 position, engine::Vec2 delta);

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    engine::RectNode* Strip() const;
    float StripX() const;
    void SetStripX(float x);
    int LastIndex() const { return pageCount_ > 0 ? pageCount_ - 1 : 0; }

    int pageCount_ = 0;
    bool wired_ = false;
};

}  // namespace VelmorLib::UI
