#pragma once

#include "engine/content/Result.h"

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Component types of level play: what runs a level from its competitors to its results.
void RegisterLevelPlayComponents(engine::ComponentRegistry& registry);

/// The component types a level scene names, its level controller and results included, with
/// the online services they use: for headless tools that play a course; otherwise as
/// InitEngineModules.
engine::Result<void> InitLevelPlayModules();

}  // namespace korvex
