#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Component types of the front end: the screens between races.
void RegisterFrontendComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
