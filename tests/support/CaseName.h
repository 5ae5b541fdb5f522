#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/content/Fields.h"

namespace korvex::test {

/// A parameterised case's name from words describing it: "unknown transition target" gives
/// "UnknownTransitionTarget", "speed 0.5" gives "Speed0_5", "x -1" gives "XMinus1". Unnamed, a
/// case is known by its index, and in ctest by its bytes, which change with every build when
/// they hold pointers.
inline std::string CaseName(std::string_view words) {
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::string name;
    bool wordStart = true;
    bool brokeAfterDigit = false;  // numbers apart in the words stay apart in the name
    for (size_t i = 0; i < words.size(); ++i) {
        const char c = words[i];
        if (alnum(c)) {
            if (brokeAfterDigit && digit(c)) name += '_';
            name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            wordStart = false;
            brokeAfterDigit = false;
            continue;
        }
        const bool signStart =
            c == '-' && (i == 0 || !alnum(words[i - 1])) && i + 1 < words.size() && alnum(words[i + 1]);
        if (signStart) {
            name += "Minus";
            brokeAfterDigit = false;
        } else if (!name.empty() && digit(name.back())) {
            brokeAfterDigit = true;
        }
        wordStart = true;
    }
    return name;
}

/// A number as CaseName words: 0.5f is "0.5", 2.0f is "2".
template <typename T>
std::string Words(T number) {
    std::ostringstream text;
    text << number;
    return text.str();
}

/// An enum value by the name content gives it.
template <engine::NamedEnum E>
std::string Words(E value) {
    for (const auto& [each, name] : EngineEnumNames(value).values)
        if (each == value) return std::string(name);
    return "unnamed";
}

/// Names each case by the text member `Member` of its parameter.
template <auto Member>
struct NameByMember {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return CaseName(info.param.*Member);
    }
};

}  // namespace korvex::test
