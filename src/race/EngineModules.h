#pragma once

#include "engine/content/Result.h"

namespace korvex {

/// What every program that plays scenes sets up before its first load, the game and the tools
/// alike: the engine's component types and ours for content, layer names, and the physics
/// settings. Types are registered once per process; the physics settings are read again on
/// every call (tests reset them).
engine::Result<void> InitEngineModules();

}  // namespace korvex
