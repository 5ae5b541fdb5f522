#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Every component type of the interface: sound, transitions, widgets, popups and the gallery.
void RegisterUiSubsystem(engine::ComponentRegistry& registry);

}  // namespace korvex
