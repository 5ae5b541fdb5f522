#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// The interface widgets and the animated-text components.
void RegisterWidgetComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
