#pragma once

#include <filesystem>
#include <string_view>

#include "engine/render/RenderHandles.h"

namespace engine {

class Renderer;

/// Where a sprite address leads: a path under the content root (".png" added when it has no
/// extension); an absolute path is taken as it is.
std::filesystem::path SpriteFile(std::string_view address);

/// The texture of an image file in `renderer`, loaded on first use and shared by every sprite
/// showing it. A file that does not load is logged once (naming it) and gives the invalid handle.
TextureHandle SpriteTexture(Renderer& renderer, const std::filesystem::path& file);

/// Forgets every cached texture (tests that replace the renderer; the game keeps one).
void ForgetSpriteTextures();

}  // namespace engine
