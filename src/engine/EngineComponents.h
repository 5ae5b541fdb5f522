#pragma once

namespace engine {

class ComponentRegistry;

/// Registers every component type of the engine layer (physics, animation, cameras and
/// particles, sprites and figures, interface) and lets content name physics layers.
/// @warning Registering twice is refused: call it once per process.
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
