#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Registers every game component type with the content registry; called once at start-up.
void RegisterGameComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
