#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "race/RaceSimulation.h"

namespace korvex {

/// A race of a batch as korvex-sim prints it.
struct BatchLine {
    enum class Outcome { finished, unfinished, failed };
    /// The race's --json object, or {"level", "seed", "error"} for a race that cannot be played.
    std::string json;
    Outcome outcome = Outcome::failed;
};

/// Plays every race of `races` on `workers` worker processes at once (one per core when 0 or
/// less), each race on an engine of its own; one line per race, in the order of `races`, each
/// the line the race gives when played alone. Needs InitEngineModules first.
///
/// Workers are processes, not threads of this one: the physics library counts every distance
/// and time-of-impact test in process-wide variables, so races on threads of one process all
/// write the same cache lines, and at a race a core each race cost over half as much again.
/// @warning Call it while this process runs no other thread: the workers are forks of it.
std::vector<BatchLine> RunRaceBatch(const std::vector<SimOptions>& races, int workers = 0);

/// The line of a batch race that cannot be played.
std::string SimErrorJson(const std::string& level, uint64_t seed, const std::string& error);

}  // namespace korvex
