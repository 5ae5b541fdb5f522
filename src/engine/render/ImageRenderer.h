#pragma once

#include <memory>

#include "engine/content/Result.h"
#include "engine/render/Renderer.h"

namespace engine {

/// Draws into an image in memory with no platform at all: triangles in interpolated vertex
/// colours, textured with bilinear filtering, blended with straight alpha, clipped to whole
/// pixels; text through FreeType (FontRaster). Tests, tools and headless runs draw with it.
Result<std::unique_ptr<Renderer>> CreateImageRenderer(int width, int height);

}  // namespace engine
