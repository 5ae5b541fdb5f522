#pragma once

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/sprites/ShapeRenderer.h"

namespace korvex {

/// The start pistol as the player sees it, posed from its animator's curves each frame: "spin"
/// turns the gun (degrees), "lights" is how many countdown lights are lit, "flash" sizes the
/// muzzle flash (0 hides it) and "alpha" fades the whole pistol. A state without a curve leaves
/// that part as it is. The animator's own events (the shot's StartRun) are the race's.
class StartPistol : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Transform> gun;
    engine::Ref<engine::Transform> flash;
    /// In the order they light.
    std::vector<engine::Ref<engine::ShapeRenderer>> lights;
    engine::Color lightOn{1, 0.85f, 0.2f, 1};
    engine::Color lightOff{0.2f, 0.22f, 0.28f, 1};
    ENGINE_FIELDS(StartPistol, animator, gun, flash, lights, lightOn, lightOff)

protected:
    void OnStart() override;
    void OnLateFrame() override;

private:
    struct Look {
        engine::Ref<engine::ShapeRenderer> shape;
        float fillAlpha;
        float lineAlpha;
    };
    std::vector<Look> looks_;
};

}  // namespace korvex
