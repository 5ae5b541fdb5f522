#pragma once

#include <filesystem>
#include <string_view>

#include "engine/content/Result.h"
#include "engine/render/Image.h"

namespace engine {

/// Reads a PNG file (any colour type) into RGBA8. The failure names the file and the reason.
Result<Image> ReadImageFile(const std::filesystem::path& path);
/// Decodes an image file held in memory (a download); `name` goes into the failure.
Result<Image> DecodeImage(std::string_view bytes, std::string_view name);

/// Writes `image` as a PNG file (parent folders must exist). The failure names the file.
Result<void> WritePng(const Image& image, const std::filesystem::path& path);

}  // namespace engine
