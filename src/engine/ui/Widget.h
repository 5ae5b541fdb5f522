#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Rect.h"

namespace engine {

class Canvas;
class Renderer;

/// What a widget is given to draw itself with.
struct WidgetDrawContext {
    DrawList& list;
    /// The canvas's place in the frame; every command of the widget uses it.
    DrawKey key;
    /// For fonts, textures and measuring; never null when a canvas draws.
    Renderer* renderer = nullptr;
    const Canvas& canvas;
    /// The widget's box in window pixels (y down).
    Rect screenRect;
    /// CanvasGroup alpha down to the widget.
    float alpha = 1;
    /// Window pixels per canvas unit here: sizes given in canvas units are multiplied by it.
    float pixelScale = 1;
};

/// Something drawn in its object's box: the base of images and labels. A widget that is a
/// raycast target takes the touches that land on it (fully transparent ones too: popups cover
/// the screen with one to block everything below while they load); the press goes to the
/// nearest control on its object or above.
class Widget : public Component {
public:
    /// The widget's colour; alpha fades it.
    Color color;
    /// Takes touches inside its box.
    bool raycastTarget = true;
    ENGINE_FIELDS(Widget, color, raycastTarget)

    /// Multiplies `color` when drawn. Controls set it to show their state, so game code can own
    /// `color` without fighting a button's pressed tint.
    Color tint;

    /// `color` times `tint`, with `alpha` (a group's) applied.
    Color DrawColor(float alpha) const {
        return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * alpha};
    }

    /// Submits the widget's draw commands; the canvas calls it while it draws.
    virtual void Draw(const WidgetDrawContext& context) = 0;
};

}  // namespace engine
