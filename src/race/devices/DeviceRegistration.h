#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Registers the course devices, keys, doors and pickups for content. HitAction and the idle
/// effect pieces are shared with the weapons and registered by whichever comes first.
void RegisterDeviceComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
