#pragma once

namespace engine {

class ComponentRegistry;

/// Registers the physics component types (bodies, colliders, joints) for content.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace engine
