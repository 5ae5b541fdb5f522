#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Component types of level play: what runs a level from its competitors to its results.
void RegisterLevelPlayComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
