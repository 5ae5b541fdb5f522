/*
 * Enters the physics component types in the registry under fixed names, with Collider and Joint
 * placed before the types that name them as their base.
 */
#include "engine/physics/PhysicsRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/physics/Body.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ChainCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/DistanceJoint.h"
#include "engine/physics/EdgeCollider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/physics/SliderJoint.h"

namespace engine {

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    // The names are plain strings, independent of the class names, so renaming a class does not
    // change the name it is registered under.
    registry.Register<Body>("Body");
    registry.Register<Collider>("Collider");
    registry.Register<BoxCollider, Collider>("BoxCollider");
    registry.Register<CircleCollider, Collider>("CircleCollider");
    registry.Register<CapsuleCollider, Collider>("CapsuleCollider");
    registry.Register<PolygonCollider, Collider>("PolygonCollider");
    registry.Register<EdgeCollider, Collider>("EdgeCollider");
    registry.Register<ChainCollider, Collider>("ChainCollider");
    // Joint has a pure virtual Create, so it cannot be instantiated itself; the three joints below
    // give it as their base.
    registry.Register<Joint>("Joint");
    registry.Register<FixedJoint, Joint>("FixedJoint");
    registry.Register<SliderJoint, Joint>("SliderJoint");
    registry.Register<DistanceJoint, Joint>("DistanceJoint");
}

}  // namespace engine
