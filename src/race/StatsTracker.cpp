/*
 * Keeps one engine-wide reference to the statistics component, which sets it on creation.
 */
#include "race/StatsTracker.h"

#include "engine/core/Context.h"

namespace korvex {

struct StatsTracker::Statics {
    engine::Ref<StatsTracker> ST;
};

auto StatsTracker::ST() -> engine::Ref<StatsTracker>& {
    return engine::EngineState<Statics>().ST;
}

}  // namespace korvex
