#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Registers the recorder and the ghosts for content, after the race components, and links the
/// race to its ghosts.
void RegisterCompetitorComponents(engine::ComponentRegistry& registry);

/// Gives the race its maker of looping ghosts. It calls class operations only, so it holds for the
/// whole process, whatever the engine or scene.
void LinkGhostsToRace();

/// Every component type of the competitors: recorder, ghosts, bots and their cameras.
void RegisterCompetitorsSubsystem(engine::ComponentRegistry& registry);

}  // namespace korvex
