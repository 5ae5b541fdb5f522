#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Registers the recorder and the ghosts for content; after the race components.
void RegisterCompetitorComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
