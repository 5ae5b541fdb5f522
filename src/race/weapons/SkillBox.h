#pragma once

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/sprites/ShapeRenderer.h"
#include "persistence/settings/SkillSO.h"

namespace korvex {

class Stickman;

/// A box on the course that gives a runner holding no skill one in-race skill, chosen by the
/// runner's rank from the settings' tables, then stays empty for delayToCatch seconds.
class SkillBox : public engine::Component {
public:
    float delayToCatch = 10;
    /// When set, the box always gives this skill.
    engine::AssetRef<SkillSO> skillOverride;
    /// Seconds until the box can be taken again.
    float delay = 0;
    /// The box shows its full look.
    bool available = true;
    engine::Ref<engine::Animator> animator;
    /// Drawn faded while the box is empty.
    engine::Ref<engine::ShapeRenderer> look;
    ENGINE_FIELDS(SkillBox, delayToCatch, skillOverride, delay, available, look)

    /// Gives `runner` a skill when the box can be taken and the runner holds none.
    void CollectSkill(Stickman& runner);
    /// The skill for `runner`'s rank, drawn by weight; null when the tables give nothing.
    const SkillSO* GenerateSkill(const Stickman& runner, engine::Random& random = engine::Rng()) const;

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void ShowAvailable();
};

}  // namespace korvex
