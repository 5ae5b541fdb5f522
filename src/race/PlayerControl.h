#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace korvex {

class Stickman;

/// Feeds the player's runner from the keyboard and the HUD's touch controls.
class PlayerControl : public engine::Component {
public:
    engine::Ref<Stickman> stickman;
    /// The skill hint was cleared the first time the skill button was used.
    bool tutorialOff = false;
    ENGINE_FIELDS(PlayerControl, stickman, tutorialOff)

    /// HUD button states.
    enum ButtonState { up = 0, released = 1, pressed = 2, down = 3 };

protected:
    void OnFrame() override;
};

}  // namespace korvex
