#pragma once

#include <filesystem>
#include <string_view>

#include "engine/content/Result.h"

namespace engine {

/// The interface font (Debian's fonts-dejavu-core), regular and bold faces.
inline constexpr std::string_view kDefaultFontFile = "DejaVuSans.ttf";
inline constexpr std::string_view kDefaultBoldFontFile = "DejaVuSans-Bold.ttf";

/// Finds a font file by name: in the override folder, then $KORVEX_FONT_DIR, then the system's
/// font folders (/usr/share/fonts/truetype/dejavu first). The failure lists every folder tried and
/// names the package to install.
Result<std::filesystem::path> FindFontFile(std::string_view fileName = kDefaultFontFile);

/// Makes FindFontFile look in `folder` first (the game's --font-dir); an empty path clears it.
void SetFontFolderOverride(std::filesystem::path folder);

}  // namespace engine
