#pragma once

#include <initializer_list>

#include "engine/content/Result.h"

namespace engine {

class ComponentRegistry;

/// Registers one subsystem's component types.
using RegisterTypesFn = void (*)(ComponentRegistry& registry);

/// What every program that plays scenes sets up before its first load: the engine's component
/// types and the given subsystems' for content, layer names, and the physics settings. Lower
/// subsystems come first (a type's registered base must already be there). Each set of types is
/// registered once per process, however many callers ask for it; the physics settings are read
/// again on every call (tests reset them).
Result<void> InitModules(std::initializer_list<RegisterTypesFn> subsystems);

}  // namespace engine
