#pragma once

#include "engine/content/Result.h"

namespace korvex {

/// The component types a course's scene names, its HUD included: race, competitors, interface
/// and HUD, without the online services and level play, and the race's sounds played by the
/// interface.
engine::Result<void> InitLevelModules();

}  // namespace korvex
