#pragma once

#include <cstdint>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace korvex {

/// A checkpoint of the course: a trigger area the player's runner must pass in order before
/// a lap counts. All checkpoints are children of one parent, in course order; the first closes
/// the finish gate, the last opens it.
class MapCheckpoint : public engine::Component {
public:
    /// Index among its siblings, taken when created.
    int32_t checkpointNumber = 0;

    /// The last child of its parent.
    bool IsLast() const;

protected:
    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace korvex
