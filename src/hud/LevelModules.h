#pragma once

#include "engine/content/Result.h"

namespace korvex {

/// The component types a course's scene names, its HUD included: race, competitors, interface
/// and HUD, without the online services, and the race's sounds played by the interface. For
/// headless tools that play a course; otherwise as InitEngineModules.
engine::Result<void> InitLevelModules();

}  // namespace korvex
