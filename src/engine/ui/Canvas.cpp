/*
 * Lays out and draws an interface tree in window space. Enabling a canvas puts it in a per-thread
 * list, which Sorted copies and orders, and hands it to the current render system as a drawer.
 * Draw places a followed box, runs the layout groups, collects the tree into visits and draws each
 * visit's widgets under its clip. The conversions between window and canvas units rest on
 * ScaleFactor and ScreenSize, so they also work without a renderer, from the preset window size.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/CanvasTree.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

// Per thread, like the engines whose scenes hold the canvases.
std::vector<Canvas*>& Enabled() {
    thread_local std::vector<Canvas*> canvases;
    return canvases;
}

thread_local std::uint64_t g_nextSequence = 1;
PixelSize g_screenWithoutRenderer{1280, 720};

// Scales past these are content mistakes; the interface stays visible and touchable.
constexpr float kMinScale = 0.01f;
constexpr float kMaxScale = 100.0f;

// Applies an object's own groups before descending, so a nested group works inside the rect its
// parent has just given it. A canvas below the root ends the descent because it lays out its own
// tree; the root flag keeps the starting canvas from stopping itself.
void LayOut(GameObject& object, bool root) {
    if (!object.activeInHierarchy()) return;
    if (!root && object.GetComponent<Canvas>()) return;
    std::vector<LayoutGroup*> groups;
    object.GetComponents(groups);
    for (LayoutGroup* group : groups)
        if (group->isActiveAndEnabled()) group->Apply();
    for (size_t i = 0; i < object.childCount(); ++i) LayOut(*object.child(i), false);
}

}  // namespace

Canvas::~Canvas() {
    // Freed without OnDisable (its object dropped outside any scene): nobody may keep the pointer.
    if (registered_) {
        auto& all = Enabled();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
        if (RenderSystem* rs = RenderSystem::Current()) rs->RemoveDrawer(this);
    }
}

float Canvas::ScaleFactor() const {
    if (scaling == CanvasScaling::ConstantPixels) return std::clamp(pixelScale, kMinScale, kMaxScale);
    const PixelSize screen = ScreenSize();
    // Written as !(x > 0) so that a NaN reference size is caught along with zero and negatives,
    // before the division and the logarithm.
    if (screen.width <= 0 || screen.height <= 0 || !(referenceResolution.x > 0) ||
        !(referenceResolution.y > 0))
        return 1;
    // Blending logarithms averages the ratios geometrically. A 2560x720 window with a 1280x720
    // reference gives 1 and 0; match 0.5 blends them to 0.5, and exp2 makes that a scale of about
    // 1.41.
    const float byWidth = std::log2(static_cast<float>(screen.width) / referenceResolution.x);
    const float byHeight = std::log2(static_cast<float>(screen.height) / referenceResolution.y);
    const float blended = math::LerpUnclamped(byWidth, byHeight, math::Clamp01(match));
    return std::clamp(std::exp2(blended), kMinScale, kMaxScale);
}

Vec2 Canvas::Size() const {
    const PixelSize screen = ScreenSize();
    const float f = ScaleFactor();
    return {static_cast<float>(screen.width) / f, static_cast<float>(screen.height) / f};
}

// Window y runs down and canvas y up, so y is flipped in pixels before dividing. In a 720 pixel
// high window at factor 2, the window point (100, 120) becomes (50, 300).
Vec2 Canvas::ScreenToCanvas(Vec2 screen) const {
    const float f = ScaleFactor();
    return {screen.x / f, (static_cast<float>(ScreenSize().height) - screen.y) / f};
}

Vec2 Canvas::CanvasToScreen(Vec2 canvas) const {
    const float f = ScaleFactor();
    return {canvas.x * f, static_cast<float>(ScreenSize().height) - canvas.y * f};
}

// The flip turns the canvas rect's top edge into the window rect's y. At height 720 and factor 1,
// a rect with y 100 and height 50 lands at y 570.
Rect Canvas::CanvasToScreen(const Rect& canvas) const {
    const float f = ScaleFactor();
    const float height = static_cast<float>(ScreenSize().height);
    return {canvas.x * f, height - (canvas.y + canvas.height) * f, canvas.width * f, canvas.height * f};
}

Rect Canvas::CanvasRect() const {
    if (!followWorld) return {0, 0, Size().x, Size().y};
    return {followAt_.x - followBoxSize.x / 2, followAt_.y - followBoxSize.y / 2, followBoxSize.x,
            followBoxSize.y};
}

void Canvas::UpdateLayout() {
    // With no layout group in existence, the walk over the tree would change nothing.
    if (LayoutGroup::Count() == 0) return;
    LayOut(gameObject(), true);
}

std::vector<Canvas*> Canvas::Sorted() {
    std::vector<Canvas*> sorted = Enabled();
    // std::sort does not keep equal elements in place, so the sequence settles ties between equal
    // orders.
    std::sort(sorted.begin(), sorted.end(), [](const Canvas* a, const Canvas* b) {
        if (a->order != b->order) return a->order < b->order;
        return a->sequence_ < b->sequence_;
    });
    return sorted;
}

PixelSize Canvas::ScreenSize() {
    if (RenderSystem* rs = RenderSystem::Current()) return rs->renderer().size();
    return g_screenWithoutRenderer;
}

void Canvas::SetScreenSizeWithoutRenderer(PixelSize size) {
    g_screenWithoutRenderer = size;
}

void Canvas::OnEnable() {
    // A fresh number on every enable, so a canvas switched off and on again rises above others of
    // the same order.
    sequence_ = g_nextSequence++;
    if (!registered_) Enabled().push_back(this);
    registered_ = true;
    if (RenderSystem* rs = RenderSystem::Current()) rs->AddDrawer(this);
}

void Canvas::OnDisable() {
    auto& all = Enabled();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    registered_ = false;
    if (RenderSystem* rs = RenderSystem::Current()) rs->RemoveDrawer(this);
    if (all.empty()) UiInput::Reset();
}

void Canvas::OnFrame() {
    // A render system made after the canvas was enabled still gets it; adding twice is ignored.
    if (RenderSystem* rs = RenderSystem::Current()) rs->AddDrawer(this);
    UiInput::Update();
}

void Canvas::Draw(DrawList& list, const View& view) {
    RenderSystem* rs = RenderSystem::Current();
    if (followWorld) {
        // Must come before CanvasRect, which centres the box on followAt_. It is updated even when
        // the box turns out to be off screen, so the stored position stays current.
        followAt_ = ScreenToCanvas(view.WorldToScreen(transform().position2D()));
        // Nothing of it can show: skip the layout and text of labels far off screen.
        const Rect box = CanvasToScreen(CanvasRect());
        const PixelSize screen = ScreenSize();
        if (box.x > static_cast<float>(screen.width) || box.y > static_cast<float>(screen.height) ||
            box.x + box.width < 0 || box.y + box.height < 0)
            return;
    }
    UpdateLayout();
    std::vector<UiVisit> visits;
    WalkCanvas(*this, visits);
    // Ties between equal orders follow enabling, as touches do, whatever order drawers run in.
    const DrawKey key =
        DrawKey::Screen(order, static_cast<int>(std::min<std::uint64_t>(sequence_, 1u << 30)));
    // The clip already set on the list bounds every visit's own clip, and it is put back at the
    // end so later drawing is unaffected.
    const std::optional<Rect> outer = list.clip();
    std::optional<Rect> current = outer;
    for (const UiVisit& visit : visits) {
        std::optional<Rect> clip = visit.clip;
        if (outer) clip = clip ? Rect::Intersect(*clip, *outer) : *outer;
        // Neighbouring visits often share a clip, so the list is told only when it changes.
        if (clip != current) {
            list.SetClip(clip);
            current = clip;
        }
        for (const auto& component : visit.object->components()) {
            auto* widget = dynamic_cast<Widget*>(component.get());
            if (!widget || !widget->isActiveAndEnabled() || widget->IsPendingDestroy()) continue;
            WidgetDrawContext context{list,
                                      key,
                                      rs ? &rs->renderer() : nullptr,
                                      *this,
                                      visit.screen,
                                      visit.alpha,
                                      visit.pixelScale};
            widget->Draw(context);
        }
    }
    list.SetClip(outer);
}

}  // namespace engine
