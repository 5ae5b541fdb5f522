/*
 * Turns drags and arrow clicks into the movement of a strip of pages. DragAreaDetector passes drag
 * events to callback lists that OnStart fills with the carousel's handlers. These set index and
 * currentDragPosition, and OnFrame eases the strip toward the selected page when snapping, or
 * toward the drag position while dragging or scrolling freely. Construct supplies the page count
 * and width that the offsets depend on.
 */
#include "ui/widgets/Carousel.h"

#include <algorithm>
#include <cmath>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectNode.h"
#include "ui/widgets/WidgetUtils.h"

namespace VelmorLib::UI {

namespace {
// Walks the list itself, so a callback must not add to or remove from it.
void Raise(const std::vector<DragAreaDetector::Callback>& callbacks, const engine::PointerEvent& event) {
    for (const auto& callback : callbacks) callback(event.position, event.delta);
}
}  // namespace

void DragAreaDetector::OnPointerDown(const engine::PointerEvent& /*event*/) {
    pointerDown = true;
}

void DragAreaDetector::OnPointerUp(const engine::PointerEvent& /*event*/) {
    pointerDown = false;
}

void DragAreaDetector::OnBeginDrag(const engine::PointerEvent& event) {
    dragging = true;
    Raise(OnDragBegin, event);
}

void DragAreaDetector::OnDrag(const engine::PointerEvent& event) {
    Raise(OnDragStep, event);
}

void DragAreaDetector::OnEndDrag(const engine::PointerEvent& event) {
    pointerDown = false;
    // Listeners hear of an end only after a begin, while pointerDown is cleared either way.
    if (!dragging) return;
    dragging = false;
    Raise(OnDragEnded, event);
}

void HorizontalCaroussel::OnStart() {
    // A second run would add the handlers again, and one click would turn two pages.
    if (wired_) return;
    wired_ = true;
    if (DragAreaDetector* detector = dragDetector.Get()) {
        detector->OnDragBegin.push_back([this](engine::Vec2 p, engine::Vec2 d) { BeginDragEvent(p, d); });
        detector->OnDragStep.push_back([this](engine::Vec2 p, engine::Vec2 d) { DragEvent(p, d); });
        detector->OnDragEnded.push_back([this](engine::Vec2 p, engine::Vec2 d) { EndDragEvent(p, d); });
    }
    if (engine::Button* left = LeftButton.Get()) left->onClick.push_back([this] { PreviousItem(); });
    if (engine::Button* right = RightButton.Get()) right->onClick.push_back([this] { NextItem(); });
}

engine::RectNode* HorizontalCaroussel::Strip() const {
    if (engine::RectNode* strip = rect.Get()) return strip;
    return GetComponent<engine::RectNode>();
}

float HorizontalCaroussel::StripX() const {
    engine::RectNode* strip = Strip();
    return strip ? strip->anchoredPosition.x : 0;
}

void HorizontalCaroussel::SetStripX(float x) {
    if (engine::RectNode* strip = Strip()) strip->anchoredPosition.x = x;
}

void HorizontalCaroussel::Construct(int count, const std::function<void(int, engine::GameObject&)>& each) {
    engine::RectNode* strip = Strip();
    if (!strip) return;
    pageCount_ = std::max(count, 0);
    const auto* layout = strip->GetComponent<engine::LinearLayout>();
    const float spacing = layout ? layout->spacing : 0;
    const float stripWidth = strip->size().x;
    sectionWidth = stripWidth;
    for (int i = 0; i < pageCount_; ++i) {
        engine::GameObject* page = nullptr;
        if (sectionTemplate) {
            if (auto made = engine::Instantiate(sectionTemplate, &strip->gameObject())) page = made.value();
        }
        // Without a template, or when instantiating fails, a blank page of the strip's size stands
        // in, so each index still gets a page.
        if (!page) {
            page = &engine::GameObject::CreateIn("Page " + std::to_string(i), &strip->gameObject());
            page->AddComponent<engine::RectNode>()->SetSize(strip->size());
        }
        auto* node = page->GetComponent<engine::RectNode>();
        if (forceChildToFullWidth) {
            if (node) node->SetSizeAlong(0, stripWidth);
        } else if (i == 0 && node) {
            // The first page sets the step for all: 280 wide with spacing 20 gives 300, so index 2
            // lies at -600. This takes the pages to be equally wide.
            sectionWidth = node->size().x + spacing;
        }
        if (each) each(i, *page);
    }
    UpdateArrows();
}

void HorizontalCaroussel::UpdateArrows() {
    if (engine::Button* left = LeftButton.Get()) left->interactable = index > 0;
    if (engine::Button* right = RightButton.Get()) right->interactable = index + 1 != pageCount_;
}

void HorizontalCaroussel::SetIndex(int value, bool animate) {
    index = std::clamp(value, 0, LastIndex());
    if (!animate) {
        SetStripX(-static_cast<float>(index) * sectionWidth);
        // Keeps OnFrame from easing a freely scrolling strip back to the old drag position.
        currentDragPosition = Strip() ? Strip()->anchoredPosition : engine::Vec2{};
    }
    for (auto& changed : OnChanged) changed(value);
    UpdateArrows();
}

// At the last page the index stays, yet OnChanged is still called with it.
void HorizontalCaroussel::NextItem() {
    index = std::clamp(index + 1, 0, LastIndex());
    UpdateArrows();
    for (auto& changed : OnChanged) changed(index);
}

void HorizontalCaroussel::PreviousItem() {
    index = std::clamp(index - 1, 0, LastIndex());
    UpdateArrows();
    for (auto& changed : OnChanged) changed(index);
}

int HorizontalCaroussel::GetSelectedValue() const {
    if (snapToContent) return index;
    // A single page (or none) spans no distance: it is always the first.
    if (pageCount_ <= 1 || sectionWidth == 0) return 0;
    // Divides the scroll range evenly among the pages. Four pages of 300 scroll over 900, so span
    // is 225: x at -500 gives 2, and the far end gives 4, which the clamp brings back to the last
    // page.
    const float span = sectionWidth * static_cast<float>(pageCount_ - 1) / static_cast<float>(pageCount_);
    return std::clamp(-static_cast<int>(std::trunc(StripX() / span)), 0, LastIndex());
}

void HorizontalCaroussel::BeginDragEvent(engine::Vec2 /*position*/, engine::Vec2 /*delta*/) {
    // Starting from where the strip stands now avoids a jump when it is grabbed in mid-ease.
    if (engine::RectNode* strip = Strip()) currentDragPosition = strip->anchoredPosition;
    dragMode = true;
}

void HorizontalCaroussel::DragEvent(engine::Vec2 /*position*/, engine::Vec2 delta) {
    // At sensitivity 1 a pointer move of 40 shifts the target by 20; the strip itself follows in
    // OnFrame.
    currentDragPosition.x += delta.x * 0.5f * scrollSensitivity;
}

void HorizontalCaroussel::EndDragEvent(engine::Vec2 /*position*/, engine::Vec2 delta) {
    dragMode = false;
    if (!snapToContent) return;
    // A last step of more than 50 counts as a flick. Moving right goes back a page, since earlier
    // pages lie at larger x offsets.
    if (delta.x > 50) {
        PreviousItem();
    } else if (delta.x < -50) {
        NextItem();
    } else {
        // The strip trails its target, so the gap shows which way a slow drag was pulling. Once
        // the strip has caught up to within 0.5, the index stays and OnFrame eases back to its
        // page.
        const float moved = currentDragPosition.x - StripX();
        if (moved > 0.5f)
            PreviousItem();
        else if (moved < -0.5f)
            NextItem();
    }
}

void HorizontalCaroussel::OnFrame() {
    engine::RectNode* strip = Strip();
    if (!strip) return;
    const float dt = engine::Time::Delta();
    // Four pages of 300 keep the target within -900 and 0. Counting at least one page stops the
    // lower bound from rising above 0, which std::clamp does not allow.
    if (!snapToContent)
        currentDragPosition.x = std::clamp(
            currentDragPosition.x, sectionWidth * static_cast<float>(1 - std::max(pageCount_, 1)), 0.0f);
    if (!dragMode && snapToContent)
        strip->anchoredPosition.x =
            Ease(strip->anchoredPosition.x, -static_cast<float>(index) * sectionWidth, dt);
    else
        strip->anchoredPosition = Ease(strip->anchoredPosition, currentDragPosition, dt);
}

}  // namespace VelmorLib::UI
