#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace korvex {

class Stickman;

/// Sits on the drawn figure and takes its animation events.
class StickAnim : public engine::Component {
public:
    engine::Ref<engine::Transform> head;
    engine::Ref<Stickman> stickman;
    ENGINE_FIELDS(StickAnim, head, stickman)
    ENGINE_METHODS(StickAnim, Footstep, PlayerArrive, UpdateSkin)

    /// A foot touches the ground in the run cycle: louder the faster the player's runner goes.
    void Footstep();
    void PlayerArrive();
    void UpdateSkin() {}
};

/// Takes the footstep events of figures that make no sound.
class FootstepFunc : public engine::Component {
public:
    ENGINE_METHODS(FootstepFunc, Footstep)

    void Footstep() {}
};

}  // namespace korvex
