#pragma once

#include <cstdint>
#include <string>

#include "engine/content/Fields.h"

namespace korvex {

/// A boss: a ghost that throws bombs at the player between the given intervals.
struct BossSO {
    engine::ObjectTemplateRef competitor;
    /// Raw bytes of the boss's run under the content root.
    std::string recording;
    /// Drawing-order index among the ghosts.
    int32_t position = 0;
    /// Seconds between two throws; both must be above 0.
    float bombIntervalMin = 1;
    float bombIntervalMax = 1;
    ENGINE_FIELDS(BossSO, competitor, recording, position, bombIntervalMin, bombIntervalMax)
};

}  // namespace korvex
