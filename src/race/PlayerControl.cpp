#include "race/PlayerControl.h"

#include "engine/input/Input.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"

namespace korvex {

namespace {

// The HUD's touch buttons in the order it reports them (its kJump, kHook, kSkill): the race
// cannot include the HUD, which sits above it.
constexpr int kJumpButton = 0;
constexpr int kHookButton = 1;
constexpr int kSkillButton = 2;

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
    runner->JumpInput(engine::Input::GetButtonDown("Jump") || HudButton(links, kJumpButton) == pressed);
    int hook = HudButton(links, kHookButton);
    runner->FireInput(engine::Input::GetButton("Fire") || hook == pressed || hook == down);
    bool skill = engine::Input::GetButtonDown("Grenade") || HudButton(links, kSkillButton) == pressed;
    runner->SkillInput(skill);
    if (skill && !tutorialOff) {
        if (links.hudClearTutorial) links.hudClearTutorial();
        tutorialOff = true;
    }
}

}  // namespace korvex
