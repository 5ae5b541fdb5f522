#pragma once

#include <vector>

#include "backend/config/Content.h"
#include "backend/core/Error.h"
#include "backend/rules/LevelOutline.h"
#include "backend/rules/Recording.h"

namespace korvex::backend {

/// Where and when a recorded run crossed its finish.
struct RecordedFinish {
    /// The last sample before the finish was entered and the first one at it.
    double beforeSeconds = 0;
    double atSeconds = 0;
};

/// Follows a daily-challenge recording over the level it claims, from the level's outline
/// alone, to its finish: it starts on a start slot at race time ~0, stays inside the course
/// bounds and out of solid ground, keeps its course progress, never moves faster than a runner
/// can there, and finishes (checkpoints and laps, or key and exit door, as the level has them).
/// A refusal has status 422, code "ChallengeRunRefused" and one of the reasons documented in
/// docs/backend-api.md.
Result<RecordedFinish> TraceChallengeRun(const std::vector<RecordingSample>& samples,
                                         const LevelOutline& level, const ChallengeRules& rules);

/// TraceChallengeRun, and the claimed time within one sample of the recorded finish.
Result<RecordedFinish> JudgeChallengeRun(const std::vector<RecordingSample>& samples, double claimedSeconds,
                                         const LevelOutline& level, const ChallengeRules& rules);

/// A run that follows the course line of `level` at an even pace from its first start slot, lap
/// after lap (out to the key and back to the door on key levels), and finishes at `seconds` as
/// TraceChallengeRun sees it; empty when the level's line gives no such run. For load tools and
/// tests of the service, where racing the game is not the point.
std::vector<RecordingSample> CourseRun(const LevelOutline& level, double seconds,
                                       const ChallengeRules& rules);

}  // namespace korvex::backend
