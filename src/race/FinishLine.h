#pragma once

#include <utility>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"

namespace korvex {

class PlayerEntity;

/// The finish line: a runner crossing its trigger area completes a lap. Its gate (doorCollider,
/// best on a child object so its own trigger never counts as a crossing) keeps runners off the
/// line until the last checkpoint is passed.
class FinishLine : public engine::Component {
public:
    /// The scene's finish line.
    static engine::Ref<FinishLine>& Instance();

    /// The trigger area that counts a crossing.
    engine::Ref<engine::BoxCollider> box;
    /// Not read by the race.
    bool lapMode = false;
    engine::Ref<engine::Collider> doorCollider;
    ENGINE_FIELDS(FinishLine, box, lapMode, doorCollider)

    /// Lets runners through the gate.
    void OpenDoor();
    /// Makes the gate solid again.
    void CloseDoor();

protected:
    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    // Colliders of each runner inside the area: a runner made of several colliders crosses once.
    std::vector<std::pair<engine::Ref<PlayerEntity>, int>> inside_;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
