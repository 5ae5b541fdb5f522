#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/ScrollView.h"

namespace engine {
class ComponentRegistry;
class SpriteRenderer;
}  // namespace engine

namespace VelmorLib::UI {

/// Keeps a backdrop covering the screen whatever the phone's proportions.
class FitImageUI : public engine::Component {
public:
    /// The picture's width / height.
    float aspectRatio = 16.0f / 9.0f;
    ENGINE_FIELDS(FitImageUI, aspectRatio)

protected:
    void OnFrame() override;
};

/// Lays a grid out in rows of a quarter of its children.
class GridAdapter : public engine::Component {
public:
    ENGINE_FIELDS(GridAdapter)

protected:
    void OnFrame() override;
};

/// Fades every sprite below it together; the renderers are gathered once, at start.
class AlphaGroup : public engine::Component {
public:
    float alpha = 1;
    ENGINE_FIELDS(AlphaGroup, alpha)

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    std::vector<engine::Ref<engine::SpriteRenderer>> renderers_;
};

/// Tints every sprite below it; the renderers are gathered once, at start.
class ColorGroup : public engine::Component {
public:
    engine::Color color;
    ENGINE_FIELDS(ColorGroup, color)

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    std::vector<engine::Ref<engine::SpriteRenderer>> renderers_;
};

/// Draws a straight line between two objects with the ShapeRenderer on its object (hook ropes,
/// map paths), after everything moved this frame.
class ConnectWithLine : public engine::Component {
public:
    engine::Ref<engine::Transform> t1;
    engine::Ref<engine::Transform> t2;
    ENGINE_FIELDS(ConnectWithLine, t1, t2)

protected:
    void OnLateFrame() override;
};

/// Follows a target at an offset, after everything moved this frame.
class AttachPosition : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    engine::Vec3 offset;
    ENGINE_FIELDS(AttachPosition, target, offset)

protected:
    void OnLateFrame() override;
};

/// AttachPosition on the chosen axes only; the others stay where they are.
class AttachPositionComposed : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    engine::Vec3 offset;
    bool x = true;
    bool y = true;
    bool z = false;
    ENGINE_FIELDS(AttachPositionComposed, target, offset, x, y, z)

protected:
    void OnLateFrame() override;
};

/// Scrolls its list so that it comes into view below the top when it becomes the selected
/// element (keyboard and pad navigation through long lists).
class EventSensitiveScrollRect : public engine::Component {
public:
    /// Bring the parent's box into view instead of this one (an element inside a row).
    bool useParent = false;
    /// The nearest scroll view above when unset.
    engine::Ref<engine::ScrollView> scrollRect;
    ENGINE_FIELDS(EventSensitiveScrollRect, useParent, scrollRect)

protected:
    void OnFrame() override;

private:
    bool wasSelected_ = false;
};

/// Restarts its animator's current state at a random point, so copies placed together do not
/// move in step.
class AnimationDelayedRandomly : public engine::Component {
public:
    /// The animator on this object when unset.
    engine::Ref<engine::Animator> animator;
    ENGINE_FIELDS(AnimationDelayedRandomly, animator)

protected:
    void OnStart() override;
};

/// Starts a named animator state at a random point.
class RandomAnimationStartTime : public engine::Component {
public:
    std::string animationName;
    /// The animator on this object when unset.
    engine::Ref<engine::Animator> animator;
    ENGINE_FIELDS(RandomAnimationStartTime, animationName, animator)

protected:
    void OnStart() override;
};

/// Destroys its animator's object once the animator leaves `stateName` (one-shot effects that
/// end with their animation).
class DestroyAfter : public engine::Component {
public:
    /// The animator on this object when unset.
    engine::Ref<engine::Animator> animator;
    std::string stateName;
    int layer = 0;
    ENGINE_FIELDS(DestroyAfter, animator, stateName, layer)

protected:
    void OnLateFrame() override;

private:
    bool entered_ = false;
};

}  // namespace VelmorLib::UI

namespace VelmorLib::Utils {

/// One designer-wired call: the method of that name on the target's components.
struct ForwardedEvent {
    engine::Ref<engine::GameObject> target;
    std::string method;
    ENGINE_FIELDS(ForwardedEvent, target, method)
};

/// Lets an animation on one object call methods on others by index.
class AnimationEventForwarder : public engine::Component {
public:
    std::vector<ForwardedEvent> actions;
    ENGINE_FIELDS(AnimationEventForwarder, actions)

    /// Raises actions[index]; an index out of range is warned about and ignored.
    void CallEvent(int index);
};

}  // namespace VelmorLib::Utils

namespace VelmorLib::Particle {

/// Starts and stops effects by index, with their child effects.
class ParticleActions : public engine::Component {
public:
    std::vector<engine::Ref<engine::ParticleSystem>> psTarget;
    /// Switched on with the first start and off with every stop; optional.
    engine::Ref<engine::GameObject> particlesParent;
    ENGINE_FIELDS(ParticleActions, psTarget, particlesParent)

    void StartParticles(int id);
    void StopParticles(int id);
};

}  // namespace VelmorLib::Particle

namespace korvex {
void RegisterUtilityComponents(engine::ComponentRegistry& registry);
}
