#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"

namespace korvex {

/// A diamond on the course; counted for the player's runner, once.
class Diamond : public engine::Component {
public:
protected:
    void OnTriggerEnter(engine::Collider& other) override;

private:
    // A runner's colliders can touch it in the same step, before the destroy lands.
    bool taken_ = false;
};

/// One of a level's three stars; remembered in the level record by the race controller.
class CollectableStar : public engine::Component {
public:
    engine::Ref<engine::ParticleSystem> particles;
    engine::Ref<engine::GameObject> starUncollectedObject;
    engine::Ref<engine::GameObject> starCollectedObject;
    ENGINE_FIELDS(CollectableStar, particles, starUncollectedObject, starCollectedObject)

    bool collected = false;

protected:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace korvex
