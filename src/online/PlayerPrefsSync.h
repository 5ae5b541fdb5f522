#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/content/Result.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/platform/Preferences.h"

namespace VelmorLib::Playfab {

/// The copy of the stored preferences kept in the backend under "PlayerPrefs": a JSON object
/// whose members, named by preference key, hold {"name", "type", "value"}, all strings.
class PlayerPrefsSync : public engine::Component {
public:
    static engine::Ref<PlayerPrefsSync>& Instance();
    static constexpr const char* kBackendKey = "PlayerPrefs";

    struct PlayerPrefData {
        std::string name;
        /// "int", "float" or "string".
        std::string type;
        std::string value;
        bool operator==(const PlayerPrefData&) const = default;
    };
    using PrefMap = std::map<std::string, PlayerPrefData>;

    /// The process-wide preferences, less the keys the settings say never to copy.
    PrefMap GetCurrentPlayerPrefs() const;
    /// Writes the whole mirror, privately, and waits for the write.
    engine::Routine UpdateCloudPlayerPrefs(PrefMap prefs);

    /// The entries of `prefs` whose names are not in `ignored`.
    static PrefMap CollectPlayerPrefs(const engine::Preferences& prefs, std::span<const std::string> ignored);
    static std::string ToJson(const PrefMap& prefs);

    struct Mirror {
        std::vector<engine::PrefEntry> entries;
        /// One line per entry left out, naming it and why.
        std::vector<std::string> skipped;
    };
    /// Reads and checks a mirror: a text that is not a JSON object fails as a whole; an entry
    /// without a known type, or whose value does not read as its type, is left out on its own.
    static engine::Result<Mirror> ParseMirror(std::string_view json);
    /// The restore: every stored preference is deleted, then each valid entry stored under its
    /// `name` by its type. A mirror that does not parse changes nothing. Returns entries stored.
    static engine::Result<int> RestoreFromMirror(std::string_view json, engine::Preferences& prefs);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace VelmorLib::Playfab
