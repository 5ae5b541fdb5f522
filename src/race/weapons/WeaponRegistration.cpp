/*
 * Registers the hook, skill box and weapon components with the registry it is given.
 */
#include "race/weapons/WeaponRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "race/hook/HookController.h"
#include "race/hook/HookPoint.h"
#include "race/weapons/Bomb.h"
#include "race/weapons/Missile.h"
#include "race/weapons/Saw.h"
#include "race/weapons/SkillBox.h"

namespace korvex {

// The strings repeat the class names but are separate literals, so renaming a class leaves its
// registered name unchanged until the string is edited too.
void RegisterHookAndWeaponComponents(engine::ComponentRegistry& registry) {
    registry.Register<HookController>("HookController");
    registry.Register<HookBase>("HookBase");
    registry.Register<HookPoint>("HookPoint");
    registry.Register<Hookable>("Hookable");
    registry.Register<SkillBox>("SkillBox");
    registry.Register<Bomb>("Bomb");
    registry.Register<Missile>("Missile");
    registry.Register<Saw>("Saw");
}

}  // namespace korvex
