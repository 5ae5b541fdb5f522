#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
}

namespace korvex {

/// Keeps a part of the course (its child "Objects") switched on only while the watched runner
/// is inside the group's trigger area. Overlaps are counted per collider, so one of the runner's
/// colliders leaving while another still touches the area keeps the part on.
class CullingGroup : public engine::Component {
public:
    bool startActive = false;
    /// The watched object; the player's runner when empty.
    engine::Ref<engine::GameObject> target;
    ENGINE_FIELDS(CullingGroup, startActive, target)

    /// Child "Objects", found before the first frame.
    engine::Ref<engine::GameObject> container;

    /// Watches another object (spectator mode watches the spectated runner).
    void SetTarget(engine::GameObject* object);
    /// Switches the container on.
    void Activate();
    /// How many of the target's colliders overlap the area now.
    int TargetOverlaps() const;

protected:
    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void Apply();

    // Every collider inside the area, once per overlap; the target's are counted from these so a
    // new target is judged at once.
    std::vector<engine::Ref<engine::Collider>> inside_;
    bool watching_ = false;
};

}  // namespace korvex
