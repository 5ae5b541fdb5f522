#pragma once

#include <memory>

#include "engine/content/Result.h"
#include "engine/render/Renderer.h"

namespace engine {

/// Draws into an image in memory with no platform at all: triangles in interpolated vertex
/// colours, textured with bilinear filtering, blended with straight alpha, clipped to whole
/// pixels. It draws no text (LoadFont fails, runs measure and draw nothing), so it serves tools
/// that plot shapes and pictures (the recording plot); frames with an interface need the SDL
/// back end's CreateHeadlessRenderer.
Result<std::unique_ptr<Renderer>> CreateImageRenderer(int width, int height);

}  // namespace engine
