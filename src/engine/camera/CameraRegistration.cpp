/*
 * Ties each component class to the name it is registered under. Cloning relies on such entries
 * too: CloneDetached refuses an object holding a component whose type ComponentRegistry::Get()
 * cannot find.
 */
#include "engine/camera/CameraRegistration.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/TrailRenderer.h"

namespace engine {

void RegisterPresentationComponents(ComponentRegistry& registry) {
    registry.Register<Camera>("Camera");
    registry.Register<VirtualCamera>("VirtualCamera");
    registry.Register<CameraBrain>("CameraBrain");
    registry.Register<ParticleSystem>("ParticleSystem");
    registry.Register<TrailRenderer>("TrailRenderer");
}

}  // namespace engine
