#pragma once

#include <optional>
#include <vector>

#include "engine/render/Rect.h"
#include "engine/ui/RectNode.h"

namespace engine {

class Canvas;
class GameObject;

/// One object of a canvas's tree as drawing and touches see it in this frame.
struct UiVisit {
    GameObject* object = nullptr;
    UiFrame frame;
    /// The box in window pixels (y down).
    Rect screen;
    /// Product of the CanvasGroup alphas down to here.
    float alpha = 1;
    /// No group above switched touches off.
    bool blocksTouches = true;
    bool interactable = true;
    /// Window-pixel clip from clipChildren boxes above (not the object's own).
    std::optional<Rect> clip;
    /// Window pixels per canvas unit for this object: the canvas scale times the scales above.
    float pixelScale = 1;
};

/// The active objects under `canvas` in drawing order: parents before children, siblings in
/// order, nested canvases and their trees left out. Touches test the same list from the back.
void WalkCanvas(const Canvas& canvas, std::vector<UiVisit>& out);

}  // namespace engine
