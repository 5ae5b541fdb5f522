#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace engine {

class GameObject;

/// Settings for a whole subtree of an interface: fading it, and switching its touches off.
/// Groups nest: alphas multiply and any group saying no wins. A disabled group has no effect.
class CanvasGroup final : public Component {
public:
    /// Multiplies the alpha of everything drawn in the subtree.
    float alpha = 1;
    /// Controls in the subtree react to touches (they still take them, so nothing below does).
    bool interactable = true;
    /// Widgets in the subtree are touch targets; off lets touches through to what is below.
    bool blocksTouches = true;
    ENGINE_FIELDS(CanvasGroup, alpha, interactable, blocksTouches)

    /// What the groups on `object` and above, up to its canvas, add up to.
    static float AlphaAt(const GameObject& object);
    static bool InteractableAt(const GameObject& object);
    static bool BlocksTouchesAt(const GameObject& object);
};

}  // namespace engine
