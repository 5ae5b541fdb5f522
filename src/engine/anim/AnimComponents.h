#pragma once

namespace engine {

class ComponentRegistry;

/// Makes the animation components nameable from content ("Animator"). Call once at start-up.
void RegisterAnimComponents(ComponentRegistry& registry);

}  // namespace engine
