#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "competitors/MPRecord.h"
#include "engine/content/Result.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace korvex {

/// The course of `level` (a scene path or level id) around the path of `samples`, the path
/// drawn over it and coloured by speed from blue (standing) to red (fastest), start and end
/// marked. `width` pixels wide; the height follows the path's extent. Needs InitEngineModules
/// first; plays nothing: the course is read from its solid scenery. `makeRenderer` gives the
/// offscreen renderer of the plot's size to draw with (a program's drawing back end).
using MakeRenderer = std::function<engine::Result<std::unique_ptr<engine::Renderer>>(int width, int height)>;
engine::Result<engine::Image> PlotRecording(std::span<const MPRecord> samples, const std::string& level,
                                            const MakeRenderer& makeRenderer, int width = 1600);

/// The colour of speed `share` (0 slowest .. 1 fastest) on the plot.
engine::Color SpeedColor(float share);

}  // namespace korvex
