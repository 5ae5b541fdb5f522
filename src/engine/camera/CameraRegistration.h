#pragma once

namespace engine {

class ComponentRegistry;

/// Registers the cameras, particle systems and trails for content. Call once at start-up.
void RegisterPresentationComponents(ComponentRegistry& registry);

}  // namespace engine
