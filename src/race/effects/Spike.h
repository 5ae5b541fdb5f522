#pragma once

#include <cstdint>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace korvex {

/// A course spike strip; its hurt comes from its collider's "Hazard" tag.
class Spike : public engine::Component {
public:
    /// Not read.
    int32_t amount = 0;
    ENGINE_FIELDS(Spike, amount)
};

}  // namespace korvex
