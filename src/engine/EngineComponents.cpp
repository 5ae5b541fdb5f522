/*
 * Gathers the registration of the engine's component types into one call, handing the same
 * registry to each module in turn.
 */
#include "engine/EngineComponents.h"

#include "engine/anim/AnimComponents.h"
#include "engine/camera/CameraRegistration.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/sprites/SpriteRegistration.h"
#include "engine/ui/UiRegistration.h"

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
    RegisterPhysicsComponents(registry);
    RegisterAnimComponents(registry);
    RegisterPresentationComponents(registry);
    RegisterSpriteComponents(registry);
    RegisterUiComponents(registry);
    // The lookup is passed as a function, so content gets layer numbers from the same table as
    // Layers.
    Content::SetLayerLookup(Layers::NameToLayer);
}

}  // namespace engine
