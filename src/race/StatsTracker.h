#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace korvex {

/// Run statistics the runners add to; nothing in the race reads them.
class StatsTracker : public engine::Component {
public:
    static engine::Ref<StatsTracker>& ST();

    int32_t hitByHazard = 0;
    float progress = 0;
    /// Seconds any runner spent airborne, summed over runners.
    float airTime = 0;
    /// Highest horizontal speed any runner reached.
    float topSpeed = 0;

protected:
    void OnCreate() override { ST() = RefTo<StatsTracker>(); }

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
