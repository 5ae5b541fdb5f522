/*
 * Passes each enter and exit event the engine reports on this object to the matching 2D callback
 * list with its argument unchanged, so code outside the object can react by adding a function
 * there.
 */
#include "race/devices/CollisionEventForwarder.h"

#include "race/devices/HitAction.h"

namespace VelmorLib::Utils {

void CollisionEventForwarder::OnCollisionEnter(const engine::Collision& collision) {
    korvex::InvokeCallbacks(CollisionEnterEvent2D, collision);
}

void CollisionEventForwarder::OnCollisionExit(const engine::Collision& collision) {
    korvex::InvokeCallbacks(CollisionExitEvent2D, collision);
}

void CollisionEventForwarder::OnTriggerEnter(engine::Collider& other) {
    korvex::InvokeCallbacks(TriggerEnterEvent2D, other);
}

void CollisionEventForwarder::OnTriggerExit(engine::Collider& other) {
    korvex::InvokeCallbacks(TriggerExitEvent2D, other);
}

}  // namespace VelmorLib::Utils
