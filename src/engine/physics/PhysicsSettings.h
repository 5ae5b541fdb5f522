#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/Result.h"

namespace engine {

/// The physics settings file (content address "settings/physics"): layer names, tag names and
/// the layer pairs that do not collide. The file itself documents its keys.
class PhysicsSettings {
public:
    /// The address the game loads at start-up.
    static constexpr std::string_view kAddress = "settings/physics";

    /// Applies a settings document: keys "layers", "tags", "ignoredCollisions" (each optional)
    /// and "description" (ignored). Nothing changes when any part is wrong; the error names
    /// the key and entry, prefixed with `source`.
    static Result<void> Apply(const nlohmann::json& settings, std::string_view source = {});
    /// Reads and applies the file at `address` under the content root.
    static Result<void> Load(std::string_view address = kAddress);
    /// Back to the built-in layers and tags with every pair colliding (tests start here).
    static void ResetToDefaults();
};

}  // namespace engine
