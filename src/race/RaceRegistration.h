#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Registers the race controller, the runner base and the race's scene singletons for content.
/// PlayerEntity is registered here, so call it before registering any runner type derived from it.
void RegisterRaceComponents(engine::ComponentRegistry& registry);

/// Every component type of the race: controller, runners, course devices, progress map, terrain,
/// hook and weapons.
void RegisterRaceSubsystem(engine::ComponentRegistry& registry);

}  // namespace korvex
