#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace engine {

/// Fills a numbered pattern: "{0}", "{1}", ... become the arguments with those indices;
/// "{0:D2}" pads a whole-number argument with zeros to two digits (anything else is inserted as
/// it is); "{{" and "}}" are literal braces. An index without an argument, or anything else in
/// braces, stays as written. Arguments are not scanned again, so "{1}" inside a player's name is
/// shown as typed.
///     FormatPattern("Acertou {0}\n com {1}!", {"Ana", "bomba"}) == "Acertou Ana\n com bomba!"
std::string FormatPattern(std::string_view pattern, std::initializer_list<std::string_view> args);
std::string FormatPattern(std::string_view pattern, std::span<const std::string> args);

}  // namespace engine
