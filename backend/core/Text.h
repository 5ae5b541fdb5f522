#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::backend {

/// Well-formed UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool IsValidUtf8(std::string_view text);
/// Code points in well-formed UTF-8 text.
size_t CodePointCount(std::string_view text);
/// None of the characters that show nothing or let one name pass for another: Unicode general
/// categories Cc, Cf, Co, Cs, Zl, Zp and unassigned code points. Expects well-formed UTF-8.
bool HasOnlyVisibleCharacters(std::string_view text);

/// A display name as stored: spaces trimmed at both ends, then 1 to kMaxDisplayNameLength code
/// points of well-formed UTF-8 without control or format characters and without '<' or '>',
/// which the game's text renderer would read as markup. The error says what was wrong.
struct DisplayNameCheck {
    std::string name;
    std::string error;
};
constexpr size_t kMaxDisplayNameLength = 25;
DisplayNameCheck CheckDisplayName(std::string_view raw);

/// Player-data and title-data keys: 1 to 64 of A-Z a-z 0-9 _ . -
bool IsDataKey(std::string_view key);
/// Request ids for de-duplication: 8 to 64 of A-Z a-z 0-9 _ -
bool IsRequestId(std::string_view id);

/// Standard Base64 ("+", "/", "=" padding, no line breaks); nothing for any other text.
std::optional<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);
/// URL-safe Base64 without padding, for tickets.
std::string EncodeBase64Url(std::string_view bytes);

/// Appends `text` as a JSON string literal, quotes included. For answers built without a DOM.
void AppendJsonString(std::string& out, std::string_view text);

/// A whole decimal integer with an optional '-', nothing else; nothing when out of range.
std::optional<int64_t> ParseInteger(std::string_view text);
/// 16 upper-case hex digits: how player ids and item instance ids are shown.
std::string FormatHex64(uint64_t value);
/// Exactly 16 hex digits, either case.
std::optional<uint64_t> ParseHex64(std::string_view text);
/// Splits at `separator`, dropping empty pieces.
std::vector<std::string> SplitList(std::string_view text, char separator);

}  // namespace korvex::backend
