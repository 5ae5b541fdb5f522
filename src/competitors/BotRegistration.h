#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Bots, their path graph and trigger areas, and the bot spectator cameras.
void RegisterBotComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
