#pragma once

#include <string>
#include <string_view>

namespace korvex {

// Images, clips and templates in settings are content addresses, resolved by whoever draws,
// plays or instantiates them; the settings never load them, so they may be authored before
// the files exist.

/// An image file under the content root, e.g. "images/skins/icons/llama_head.png".
using SpriteAddress = std::string;
/// An image shown on offers; same form as a sprite.
using TextureAddress = std::string;
/// A sound clip file under the content root, e.g. "sounds/jump.wav".
using ClipAddress = std::string;
/// An object template address, e.g. "templates/trails/fire_trail".
using TemplateAddress = std::string;

/// What every level scene path ends in.
inline constexpr std::string_view kSceneExtension = ".scene.json";

/// At least two non-empty components separated by "/" and the scene extension at the end, so
/// both level-name forms (world folder and file) exist.
bool IsLevelScenePath(std::string_view path);

/// `text` with every occurrence of `what` removed.
std::string RemoveAll(std::string_view text, std::string_view what);

}  // namespace korvex
