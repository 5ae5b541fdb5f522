#include "race/EngineModules.h"

#include "GameRegistration.h"
#include "engine/anim/AnimComponents.h"
#include "engine/camera/CameraRegistration.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/sprites/SpriteRegistration.h"
#include "engine/ui/UiRegistration.h"

namespace korvex {

engine::Result<void> InitEngineModules() {
    // Registering a type twice is refused, so registration runs once per process.
    static const bool registered = [] {
        auto& registry = engine::ComponentRegistry::Get();
        engine::RegisterPhysicsComponents(registry);
        engine::RegisterAnimComponents(registry);
        engine::RegisterPresentationComponents(registry);
        engine::RegisterSpriteComponents(registry);
        engine::RegisterUiComponents(registry);
        RegisterGameComponents(registry);
        engine::Content::SetLayerLookup(engine::Layers::NameToLayer);
        return true;
    }();
    (void)registered;
    return engine::PhysicsSettings::Load();
}

}  // namespace korvex
