#pragma once

#include <string>

namespace korvex {

class PlayerEntity;

/// Something a runner did that onlookers of the race may want to see (the simulation's report);
/// the race controller (Game) passes each to its onRunnerEvent list as it happens.
struct RunnerEvent {
    enum class Kind {
        /// The hook caught a hook point.
        Hook,
        /// `what`: the skill taken from a skill box.
        SkillPickup,
        /// `what`: the skill fired.
        SkillFire,
        /// `what`: the cause ("Bomba", "Míssel", "Serra"; empty for a hazard of the course).
        Hit,
        /// `what`: "diamond", "star" or "key".
        Pickup,
    };
    Kind kind;
    const PlayerEntity& runner;
    std::string what;
    /// Hits: the runner whose weapon it was; null for a hazard of the course.
    const PlayerEntity* by = nullptr;
};

/// The event's kind as reports name it: "hook", "skillPickup", "skillFire", "hit", "pickup".
const char* RunnerEventName(RunnerEvent::Kind kind);

}  // namespace korvex
