#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/TrailRenderer.h"

namespace korvex {

/// The trail a runner or ghost shows, built under its "Trails" object; idle when made.
struct RunnerTrail {
    std::vector<engine::Ref<engine::TrailRenderer>> trails;
    std::vector<engine::Ref<engine::ParticleSystem>> particles;
};

/// Places the settings' template for `trailId` under `holder`, or, without one, a line in the
/// trail's colours from the skin set; every renderer stops emitting and every system stops.
RunnerTrail MakeRunnerTrail(engine::GameObject& holder, const std::string& trailId);

}  // namespace korvex
