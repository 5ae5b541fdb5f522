/*
 * Forwards physics contact events to a component's own hooks, one plain call per kind of event;
 * whether the receiver may still be called is checked beforehand, in ContactTracker's SendTo.
 */
#include "engine/physics/ContactDispatch.h"

#include "engine/core/Component.h"

namespace engine {

void ContactDispatch::TriggerEnter(Component& receiver, Collider& other) {
    receiver.OnTriggerEnter(other);
}
void ContactDispatch::TriggerExit(Component& receiver, Collider& other) {
    receiver.OnTriggerExit(other);
}
void ContactDispatch::CollisionEnter(Component& receiver, const Collision& collision) {
    receiver.OnCollisionEnter(collision);
}
void ContactDispatch::CollisionExit(Component& receiver, const Collision& collision) {
    receiver.OnCollisionExit(collision);
}

}  // namespace engine
