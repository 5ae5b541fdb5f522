#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// The grappling hook, skill boxes, weapons and their effect pieces.
void RegisterHookAndWeaponComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
