#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Result.h"

namespace engine {

/// The tags content may give scene objects (GameObject::SetTag takes any string; this list is
/// what tools and content checks hold tags against). Process-wide.
class Tags {
public:
    /// The tag every object starts with.
    static constexpr std::string_view kUntagged = "Untagged";

    /// The tags known before any settings are loaded, in order.
    static const std::vector<std::string>& BuiltIn();
    static bool IsKnown(std::string_view tag);
    /// Every known tag, in order.
    static const std::vector<std::string>& All();
    /// Adds a tag at the end; false when it is empty or already known.
    static bool Add(std::string_view tag);
    /// Replaces the list. It must hold "Untagged" and no empty or repeated names; the error
    /// names the entry, prefixed with `source`.
    static Result<void> SetAll(const std::vector<std::string>& tags, std::string_view source = {});
    static void ResetToDefaults();
};

}  // namespace engine
