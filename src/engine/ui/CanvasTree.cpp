/*
 * Flattens a canvas's tree into a list with a depth-first walk, computing each entry from the
 * canvas and its parent's entry. Clearing the list first lets a caller pass the same vector again.
 */
#include "engine/ui/CanvasTree.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

namespace {

void Visit(const Canvas& canvas, GameObject& object, const UiVisit& parent, bool root,
           std::vector<UiVisit>& out) {
    if (!object.activeInHierarchy()) return;
    // The root holds the Canvas being walked, so only a Canvas further down ends the walk there.
    if (!root && object.GetComponent<Canvas>()) return;

    UiVisit visit;
    visit.object = &object;
    if (root) {
        visit.frame = UiFrame{canvas.CanvasRect()};
    } else if (const RectNode* node = object.GetComponent<RectNode>()) {
        visit.frame = node->FrameIn(parent.frame);
    } else {
        visit.frame = parent.frame;
    }
    visit.screen = canvas.CanvasToScreen(visit.frame.CanvasRect());
    visit.alpha = parent.alpha;
    visit.blocksTouches = parent.blocksTouches;
    visit.interactable = parent.interactable;
    if (const CanvasGroup* group = object.GetComponent<CanvasGroup>(); group && group->enabled()) {
        // The clamp keeps a group from brightening its subtree: 0.5 under 0.5 gives 0.25, while an
        // alpha of 2 counts as 1.
        visit.alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        visit.blocksTouches = visit.blocksTouches && group->blocksTouches;
        visit.interactable = visit.interactable && group->interactable;
    }
    visit.clip = parent.clip;
    visit.pixelScale = canvas.ScaleFactor() * std::abs(visit.frame.scale.y);
    out.push_back(visit);

    // The narrowed clip goes into a copy made after the push, so a clipping box cuts its children
    // but not itself.
    UiVisit below = visit;
    if (const RectNode* node = object.GetComponent<RectNode>(); node && node->clipChildren && !root)
        below.clip = below.clip ? Rect::Intersect(*below.clip, visit.screen) : visit.screen;
    for (size_t i = 0; i < object.childCount(); ++i) Visit(canvas, *object.child(i), below, false, out);
}

}  // namespace

void WalkCanvas(const Canvas& canvas, std::vector<UiVisit>& out) {
    out.clear();
    Visit(canvas, canvas.gameObject(), UiVisit{}, true, out);
}

}  // namespace engine
