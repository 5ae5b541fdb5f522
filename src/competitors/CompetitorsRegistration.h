#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Registers the recorder and the ghosts for content, after the race components, and links the
/// race to its ghosts.
void RegisterCompetitorComponents(engine::ComponentRegistry& registry);

/// Fills the ghost slots of RaceLinks (looping ghosts, the ice block, telling ghosts apart).
/// They call class operations only, so they hold for the whole process, whatever the scene.
void LinkGhostsToRace();

/// Every component type of the competitors: recorder, ghosts, bots and their cameras.
void RegisterCompetitorsSubsystem(engine::ComponentRegistry& registry);

}  // namespace korvex
