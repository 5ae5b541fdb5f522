/*
 * Expands placeholders in one left-to-right pass over the pattern. Both public overloads hand
 * views of their arguments to the same loop, which reads an index between braces and appends the
 * argument, padded if asked. Bad input raises no error: a brace that opens no usable placeholder
 * is copied and the scan goes on behind it.
 */
#include "engine/ui/FormatPattern.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace engine {

namespace {

// Wider pads are a typo or hostile content, not a layout anyone wants.
constexpr int kMaxPad = 32;

bool IsWholeNumber(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts a number only if it fills the whole view: empty text, "2x", overflow and values outside
// 0 to `max` give nullopt.
std::optional<int> ParseCount(std::string_view s, int max) {
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value < 0 || value > max)
        return std::nullopt;
    return value;
}

// The sign is not counted in the width, so "-7" with "D2" becomes "-07". A bare "D" or a width
// above kMaxPad leaves the argument unpadded.
void AppendFormatted(std::string& out, std::string_view arg, std::string_view format) {
    const bool digits = format.size() >= 1 && (format.front() == 'D' || format.front() == 'd');
    auto width = digits ? ParseCount(format.substr(1), kMaxPad) : std::nullopt;
    if (!width || !IsWholeNumber(arg)) {
        out += arg;
        return;
    }
    const bool negative = arg.front() == '-';
    if (negative) {
        out += '-';
        arg.remove_prefix(1);
    }
    // The comparison also guards the unsigned subtraction, which would wrap to a huge count for an
    // argument longer than the width.
    if (static_cast<int>(arg.size()) < *width) out.append(*width - arg.size(), '0');
    out += arg;
}

std::string Format(std::string_view pattern, std::span<const std::string_view> args) {
    std::string out;
    out.reserve(pattern.size());
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Doubled braces are tested before placeholders, so "{{0}}" comes out as "{0}".
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            i += 2;
            continue;
        }
        const size_t close = c == '{' ? pattern.find('}', i + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += c;
            ++i;
            continue;
        }
        const std::string_view body = pattern.substr(i + 1, close - i - 1);
        const size_t colon = body.find(':');
        auto index = ParseCount(body.substr(0, colon), 1'000'000'000);
        if (!index || static_cast<size_t>(*index) >= args.size()) {
            // Only the brace is copied, so a placeholder inside the rejected text is still found:
            // "{a{0}" with "Ana" gives "{aAna".
            out += c;
            ++i;
            continue;
        }
        AppendFormatted(out, args[*index],
                        colon == std::string_view::npos ? std::string_view{} : body.substr(colon + 1));
        i = close + 1;
    }
    return out;
}

}  // namespace

std::string FormatPattern(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return Format(pattern, std::span<const std::string_view>(args.begin(), args.size()));
}

std::string FormatPattern(std::string_view pattern, std::span<const std::string> args) {
    std::vector<std::string_view> views(args.begin(), args.end());
    return Format(pattern, views);
}

}  // namespace engine
