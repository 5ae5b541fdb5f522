/*
 * Checks and converts text by the byte: UTF-8, display names, keys, Base64, JSON strings,
 * integers, hex and lists. The UTF-8 functions walk their input through NextCodePoint, which moves
 * the index past one whole character or reports a malformed one and leaves the index alone.
 * CheckDisplayName builds on them and settles validity first, since counting and classifying make
 * sense only on well-formed text. The parsers return an empty optional rather than a partial
 * value. No state is kept between calls except DecodeBase64's lookup table, built on first use.
 */
#include "backend/core/Text.h"

#include <unicode/uchar.h>

#include <array>
#include <charconv>

namespace korvex::backend {
namespace {

// Decodes one code point at `i`, advancing it; -1 for a malformed sequence.
int32_t NextCodePoint(std::string_view text, size_t& i) {
    // Plain char may be signed: 0xC3 would then be negative and pass for ASCII in the test below.
    auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length;
    int32_t cp;
    // The smallest code point that needs this many bytes. C0 AF decodes to 0x2F, below 0x80, and
    // is refused as overlong.
    int32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end is not read
    // past the view. On -1 `i` has not moved, so a caller that went on looping would never finish.
    if (i + length > text.size()) return -1;
    for (int k = 1; k < length; ++k) {
        unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return -1;
        // Six bits per continuation byte: E2 82 AC gives 2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += length;
    return cp;
}

// By Unicode property rather than by a list of our own: new format controls arrive with every
// Unicode version, and a list always misses some.
bool IsInvisible(int32_t cp) {
    // The answer depends on the Unicode data of the ICU library in use: a character newer than
    // that data is unassigned there and counts as invisible. An ordinary space is a space
    // separator and passes.
    switch (u_charType(cp)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_UNASSIGNED:
            return true;
        default:
            return false;
    }
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four digits of six bits. The two bytes "Ma" are padded with zero bits to
// 0x4D6100, giving digits 19, 22 and 4, so "TWE" and, with `pad`, one "=". `alphabet` must hold 64
// characters.
std::string Encode(std::string_view bytes, const char* alphabet, bool pad) {
    std::string out;
    // Rounded up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        if (rest == 2) out += alphabet[(n >> 6) & 63];
        if (pad) out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

// Spelled-out ranges keep the result independent of the locale. The dot is all that separates data
// keys from request ids.
bool IsKeyChar(char c, bool allowDot) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || (allowDot && c == '.');
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();)
        if (NextCodePoint(text, i) < 0) return false;
    return true;
}

size_t CodePointCount(std::string_view text) {
    // Stops at the first malformed byte, so broken text yields the count of its good beginning,
    // not an error.
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count)
        if (NextCodePoint(text, i) < 0) break;
    return count;
}

bool HasOnlyVisibleCharacters(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        int32_t cp = NextCodePoint(text, i);
        if (cp < 0 || IsInvisible(cp)) return false;
    }
    return true;
}

// Exactly one of `name` and `error` is filled in. The first rule broken decides the message.
DisplayNameCheck CheckDisplayName(std::string_view raw) {
    DisplayNameCheck check;
    if (!IsValidUtf8(raw)) {
        check.error = "the display name is not valid UTF-8 text";
        return check;
    }
    // Trimming by bytes cannot split a character, because 0x20 never occurs inside a multi-byte
    // UTF-8 sequence. Only spaces go; a tab at either end stays and is refused as a control
    // character.
    size_t first = raw.find_first_not_of(' ');
    size_t last = raw.find_last_not_of(' ');
    std::string_view name =
        first == std::string_view::npos ? std::string_view{} : raw.substr(first, last - first + 1);
    // Counted in code points, not bytes: 25 emoji of four bytes each take 100 bytes and still fit,
    // while a letter followed by a combining accent counts as two.
    size_t length = CodePointCount(name);
    if (length == 0)
        check.error = "the display name is empty";
    else if (length > kMaxDisplayNameLength)
        check.error = "the display name has " + std::to_string(length) + " characters; at most " +
                      std::to_string(kMaxDisplayNameLength) + " are allowed";
    else if (!HasOnlyVisibleCharacters(name))
        check.error = "the display name holds a control or invisible formatting character";
    else if (name.find_first_of("<>") != std::string_view::npos)
        check.error = "the display name may not hold '<' or '>'";
    else
        check.name = std::string(name);
    return check;
}

bool IsDataKey(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key)
        if (!IsKeyChar(c, true)) return false;
    return true;
}

bool IsRequestId(std::string_view id) {
    if (id.size() < 8 || id.size() > 64) return false;
    for (char c : id)
        if (!IsKeyChar(c, false)) return false;
    return true;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    // Recordings arrive as tens of kilobytes of Base64 with every challenge submission.
    static const auto kValues = [] {
        // Maps a byte to its digit value, or to -1 when it is not in the alphabet, '=' included.
        std::array<int8_t, 256> values;
        values.fill(-1);
        for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64[i])] = static_cast<int8_t>(i);
        return values;
    }();
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::string{};
    // Looking at the last two characters relies on the checks above: the text has at least four.
    size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
    // "TWE=" gives 4 / 4 * 3 - 1 = 2 bytes.
    std::string out(text.size() / 4 * 3 - padding, '\0');
    size_t at = 0;
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int v[4];
        for (int k = 0; k < 4; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            // '=' counts as zero bits only in the closing places of the last group; elsewhere the
            // table refuses it.
            if (c == '=' && last && k >= 4 - static_cast<int>(padding)) {
                v[k] = 0;
                continue;
            }
            v[k] = kValues[c];
            if (v[k] < 0) return std::nullopt;
        }
        uint32_t n = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                     (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
        out[at++] = static_cast<char>(n >> 16);
        // These guards drop the bytes that padding stands for: with "TWE=" `at` is 2 before the
        // third byte, which is skipped. The first byte needs no guard, as a group carries at least
        // one.
        if (at < out.size()) out[at++] = static_cast<char>((n >> 8) & 0xFF);
        if (at < out.size()) out[at++] = static_cast<char>(n & 0xFF);
    }
    return out;
}

std::string EncodeBase64(std::string_view bytes) {
    return Encode(bytes, kBase64, true);
}

std::string EncodeBase64Url(std::string_view bytes) {
    return Encode(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", false);
}

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::optional<int64_t> ParseInteger(std::string_view text) {
    // The longest value, -9223372036854775808, has exactly 20 characters.
    if (text.empty() || text.size() > 20) return std::nullopt;
    if (text[0] == '+') return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that is no digit, so "12a" would pass as 12
    // without the comparison of `end`.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string FormatHex64(uint64_t value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text(16, '0');
    // Filled from the right, four bits a step: 255 becomes 00000000000000FF.
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kHex[value & 15];
    return text;
}

std::optional<uint64_t> ParseHex64(std::string_view text) {
    // Sixteen digits are exactly 64 bits, so the shifts below lose nothing.
    if (text.size() != 16) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return value;
}

std::vector<std::string> SplitList(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // "a,,b" gives "a" and "b". When no separator is left, `end` is the text's size and `start`
    // moves one past it, which ends the loop; empty text gives an empty list.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace korvex::backend
