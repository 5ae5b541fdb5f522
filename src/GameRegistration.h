#pragma once

#include "engine/content/Result.h"

namespace korvex {

/// What the game and every program that needs all of it sets up before its first load: the
/// engine and every subsystem's component types (once per process), layer names and physics
/// settings (read again on every call). Headless tools that play a course ask level play's
/// InitLevelPlayModules for less.
engine::Result<void> InitEngineModules();

}  // namespace korvex
