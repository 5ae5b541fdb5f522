#pragma once

// How the game, the tools and the backend take their command line alike: a failure is one line
// on stderr and exit code 2, and a number outside its range is refused naming the range.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::tools {

/// Prints `why` on stderr as one line after "<tool>: ", so scripts can match it; returns 2,
/// the exit code for bad input.
inline int Fail(std::string_view tool, std::string why) {
    for (char& c : why)
        if (c == '\n' || c == '\r') c = ' ';
    std::cerr << tool << ": " << why << '\n';
    return 2;
}

/// Parses the command line; an exit code when the program must stop here (help was asked for:
/// 0, or the words were off: 2 after one line).
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, std::string_view tool) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Fail(tool, e.what());
    }
    return std::nullopt;
}

namespace detail {

template <typename T>
std::string Written(T value) {
    if constexpr (std::integral<T>) {
        return std::to_string(value);
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }
}

// The whole of `text` as a T, or nothing: no sign for an unsigned type (CLI11 would wrap "-1"),
// no trailing junk, nothing that overflows T.
template <typename T>
std::optional<T> Parse(const std::string& text) {
    if constexpr (std::integral<T>) {
        T value{};
        const char* end = text.data() + text.size();
        const char* begin = text.data();
        if constexpr (std::is_unsigned_v<T>)
            if (begin != end && *begin == '+') ++begin;
        auto [at, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc() || at != end || begin == end) return std::nullopt;
        return value;
    } else {
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        errno = 0;
        const long double value = std::strtold(text.c_str(), &end);
        if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
            return std::nullopt;
        if (std::fabs(value) > static_cast<long double>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(value);
    }
}

}  // namespace detail

/// Accepts a T from `low` to `high`, both included (`low` itself excluded when `lowExcluded`).
/// The refusal names the range as a person writes it, never a type's 309-digit limit.
template <typename T>
CLI::Validator Within(T low, T high, bool lowExcluded = false) {
    const std::string range = (lowExcluded ? "more than " + detail::Written(low) + " and at most "
                                           : "from " + detail::Written(low) + " to ") +
                              detail::Written(high);
    const char* kind = std::integral<T> ? "a whole number " : "a number ";
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const auto value = detail::Parse<T>(text);
            const bool inside = value && (lowExcluded ? *value > low : *value >= low) && *value <= high;
            return inside ? std::string() : "\"" + text + "\" is not " + kind + range;
        },
        std::string(kind) + range);
}

/// Any T that is not negative: seeds, counts.
template <typename T>
CLI::Validator NotNegative() {
    return Within<T>(0, std::numeric_limits<T>::max());
}

}  // namespace korvex::tools
