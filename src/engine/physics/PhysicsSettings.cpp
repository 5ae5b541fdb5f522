/*
 * Applies a settings document to the process-wide layer and tag tables in a fixed order: layers,
 * tags, then ignored pairs. Each setter acts on the running state at once, so Apply takes a
 * snapshot beforehand and puts it back when a later part fails. Load finds and reads the file,
 * then passes it on under its display name for use in errors.
 */
#include "engine/physics/PhysicsSettings.h"

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Tags.h"

namespace engine {

namespace {

// Checks only that each entry is a string; empty or repeated names pass through to the setters.
Result<std::vector<std::string>> ReadNames(const nlohmann::json& list, const std::string& where) {
    if (!list.is_array()) return Failure(where + ": expected a list of names");
    std::vector<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string())
            return Failure(where + "[" + std::to_string(i) + "]: expected a name, got " + list[i].dump());
        names.push_back(list[i].get<std::string>());
    }
    return names;
}

}  // namespace

Result<void> PhysicsSettings::Apply(const nlohmann::json& settings, std::string_view source) {
    std::string prefix = source.empty() ? std::string() : std::string(source) + ": ";
    if (!settings.is_object())
        return Failure(prefix + "expected an object with layers, tags and ignoredCollisions");
    for (const auto& [key, value] : settings.items()) {
        // Refusing unknown keys turns a typo such as "layer" into an error instead of a setting
        // that silently does nothing.
        if (key != "description" && key != "layers" && key != "tags" && key != "ignoredCollisions")
            return Failure(prefix + "unknown key \"" + key +
                           "\" (known: description, layers, tags, ignoredCollisions)");
    }

    // Everything is checked against copies first, so a bad file leaves the running state alone.
    std::vector<std::string> oldLayers;
    // Copied into strings because LayerToName returns views into the list that SetNames replaces.
    for (int i = 0; i < Layers::Count(); ++i) oldLayers.emplace_back(Layers::LayerToName(i));
    // The pairs are saved by name, so restoring must bring back the layer names before it loads
    // them.
    nlohmann::json oldMatrix = Layers::SaveMatrix();
    std::vector<std::string> oldTags = Tags::All();
    auto restore = [&] {
        (void)Layers::SetNames(oldLayers);
        (void)Layers::LoadMatrix(oldMatrix);
        (void)Tags::SetAll(oldTags);
    };

    if (settings.contains("layers")) {
        auto names = ReadNames(settings["layers"], prefix + "layers");
        if (!names) return Failure(names.error());
        // Needs no restore: SetNames changes nothing when it fails, and nothing has been applied
        // before it.
        if (auto r = Layers::SetNames(names.value(), source); !r) return r;
    }
    if (settings.contains("tags")) {
        auto tags = ReadNames(settings["tags"], prefix + "tags");
        if (!tags) {
            restore();
            return Failure(tags.error());
        }
        if (auto r = Tags::SetAll(tags.value(), source); !r) {
            restore();
            return r;
        }
    }
    // Comes last so that pairs can name layers this same document adds. Without the key the
    // current matrix stays.
    if (settings.contains("ignoredCollisions")) {
        if (auto r = Layers::LoadMatrix(settings["ignoredCollisions"], source); !r) {
            restore();
            return r;
        }
    }
    return {};
}

Result<void> PhysicsSettings::Load(std::string_view address) {
    auto file = Content::Resolve(address);
    if (!file) return Failure(file.error());
    auto doc = Content::ReadJson(file.value());
    if (!doc) return Failure(doc.error());
    return Apply(doc.value(), file.value().display);
}

void PhysicsSettings::ResetToDefaults() {
    Layers::ResetToDefaults();
    Tags::ResetToDefaults();
}

}  // namespace engine
