#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Registers the runner's components (Stickman, its controls, animation sinks, tiles). Stickman
/// inherits PlayerEntity's fields, so RegisterRaceComponents must have run first.
void RegisterRunnerComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
