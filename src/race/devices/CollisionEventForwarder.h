#pragma once

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace VelmorLib::Utils {

/// Relays its object's contact and trigger events to callback lists, for parts that hear an
/// area they do not own (the bomb's blast area). Our physics is 2D and reports enters and exits
/// only: the 3D lists and the stay lists are kept for callers written against the full set and
/// are never invoked.
class CollisionEventForwarder : public engine::Component {
public:
    using CollisionEvent = std::vector<std::function<void(const engine::Collision&)>>;
    using TriggerEvent = std::vector<std::function<void(engine::Collider&)>>;

    CollisionEvent CollisionEnterEvent, CollisionStayEvent, CollisionExitEvent;
    TriggerEvent TriggerEnterEvent, TriggerStayEvent, TriggerExitEvent;
    CollisionEvent CollisionEnterEvent2D, CollisionStayEvent2D, CollisionExitEvent2D;
    TriggerEvent TriggerEnterEvent2D, TriggerStayEvent2D, TriggerExitEvent2D;

protected:
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace VelmorLib::Utils
