#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/content/Result.h"

namespace korvex {

/// The raw bytes of a recording that ships as content: `address` is a file path under the
/// content root ("recordings/world1/level1_bot1.bytes"). Paths that leave the root, absolute
/// paths and files larger than any recording can be are refused.
engine::Result<std::vector<uint8_t>> ReadRecordingAsset(std::string_view address);

}  // namespace korvex
