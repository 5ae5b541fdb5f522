#include "race/EngineModules.h"

#include "GameRegistration.h"
#include "engine/EngineComponents.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/physics/PhysicsSettings.h"

namespace korvex {

engine::Result<void> InitEngineModules() {
    // Registering a type twice is refused, so registration runs once per process.
    static const bool registered = [] {
        auto& registry = engine::ComponentRegistry::Get();
        engine::RegisterEngineComponents(registry);
        RegisterGameComponents(registry);
        return true;
    }();
    (void)registered;
    return engine::PhysicsSettings::Load();
}

}  // namespace korvex
