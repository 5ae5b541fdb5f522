#pragma once

#include <string>

#include "competitors/GhostRace.h"
#include "competitors/MPRecorder.h"
#include "race/Game.h"
#include "race/RaceSimulation.h"

namespace korvex::bench {

/// The player's run of `course` by the simulation's default driver, as Base64 text; empty when
/// the race cannot be run.
inline std::string RecordRun(const std::string& course, float maxSeconds) {
    std::string recorded;
    SimOptions options{course, 1, maxSeconds, std::nullopt};
    options.prepare = [](Game&) -> engine::Result<void> {
        EnsureRecorder();
        return {};
    };
    options.finish = [&](Game&, SimReport&) { recorded = MPRecorder::ST()->StopAndReturnBase64(); };
    (void)RunRaceSimulation(options);
    return recorded;
}

}  // namespace korvex::bench
