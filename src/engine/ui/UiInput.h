#pragma once

#include <optional>

#include "engine/core/Math.h"

namespace engine {

class Canvas;
class Component;
class GameObject;
class Widget;

/// Routes touches and the mouse to the interface, once per frame. Each touch that begins goes to
/// the topmost raycast target under it, canvases tried from the highest order down; the first
/// canvas with a target there takes it and those below never see it. Handlers get it through
/// the interfaces in PointerHandlers.h. Game code asks IsTouchOverUi to leave such touches alone.
class UiInput {
public:
    /// Routes this frame's input if nobody has yet. Canvases call it from OnFrame; game code that
    /// reads touches before them may call it first.
    static void Update();

    struct Hit {
        Canvas* canvas = nullptr;
        /// The object of the widget that was hit.
        GameObject* object = nullptr;
        Widget* widget = nullptr;
    };
    /// The topmost raycast target at a window point (y down), if any.
    static std::optional<Hit> Raycast(Vec2 screen);
    static bool IsPointOverUi(Vec2 screen) { return Raycast(screen).has_value(); }

    /// Touch `id` began on the interface (a raycast target): it belongs to the interface until it
    /// ends, wherever it moves.
    static bool IsTouchOverUi(int id);
    /// The canvas that took touch `id`, or null.
    static Canvas* TouchCanvas(int id);

    /// The press handler the latest touch began on (text inputs take focus this way), or null
    /// after a touch on nothing.
    static Component* Selected();
    static void SetSelected(Component* component);

    /// How far (window pixels) a touch moves before it becomes a drag.
    static float DragThreshold();
    static void SetDragThreshold(float pixels);

    /// Forgets every touch, hover, selection and the frame already routed. Also happens when the
    /// last canvas goes away.
    static void Reset();
};

}  // namespace engine
