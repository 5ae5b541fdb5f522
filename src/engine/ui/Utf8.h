#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

/// What stands in for bytes that are not valid UTF-8.
inline constexpr char32_t kReplacement = 0xFFFD;

/// Decodes the code point starting at `pos` and moves `pos` past it. A malformed or cut-off
/// sequence yields kReplacement and skips one byte, so text from outside always advances.
char32_t Next(std::string_view text, size_t& pos);

/// Appends `cp` encoded as UTF-8 (surrogates and values past U+10FFFF become kReplacement).
void Append(std::string& out, char32_t cp);

/// Number of code points, counting each malformed byte as one.
size_t Length(std::string_view text);

/// Byte offset of code point `count` (or the size when the text is shorter).
size_t OffsetOf(std::string_view text, size_t count);

/// The text with every malformed byte replaced by U+FFFD.
std::string Repaired(std::string_view text);

}  // namespace engine::utf8
