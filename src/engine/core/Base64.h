#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Standard Base64: "+" and "/", "=" padding, no line breaks.
std::string EncodeBase64(std::span<const uint8_t> bytes);
/// Nothing for text that is not canonical Base64 of that kind: a length not a multiple of 4,
/// a character outside the alphabet, or padding anywhere but in the last one or two places.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);

}  // namespace engine
