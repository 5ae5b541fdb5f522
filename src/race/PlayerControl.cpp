#include "race/PlayerControl.h"

#include "engine/input/Input.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"

namespace korvex {

namespace {

int HudButton(const RaceChannels& links, int button) {
    return links.hudButtonState ? links.hudButtonState(button) : PlayerControl::up;
}

}  // namespace

void PlayerControl::OnFrame() {
    Stickman* runner = stickman.Get();
    if (!runner) return;
    const RaceChannels& links = RaceChannels::Get();
    float analog = links.hudAnalogValue ? links.hudAnalogValue() : 0.0f;
    runner->MovementInput(engine::Input::GetAxis("Horizontal") + analog);
    runner->JumpInput(engine::Input::GetButtonDown("Jump") || HudButton(links, 0) == pressed);
    int hook = HudButton(links, 1);
    runner->FireInput(engine::Input::GetButton("Fire") || hook == pressed || hook == down);
    bool skill = engine::Input::GetButtonDown("Grenade") || HudButton(links, 2) == pressed;
    runner->SkillInput(skill);
    if (skill && !tutorialOff) {
        if (links.hudClearTutorial) links.hudClearTutorial();
        tutorialOff = true;
    }
}

}  // namespace korvex
