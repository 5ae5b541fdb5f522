#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/Fields.h"
#include "engine/content/Result.h"

namespace engine {

class ObjectTemplate;

/// The game's content files by address: the path under the content root without ".json"
/// ("templates/Crate", "scenes/demo", "settings/physics"), or a short alias from
/// addresses.json at the root:
///     { "MessageYesNo": { "path": "templates/popups/MessageYesNo", "labels": ["popups"] },
///       "Crate": "templates/Crate" }
/// Object templates and settings assets are parsed once and kept for the life of the process.
/// Every function may be called from a loading thread.
class Content {
public:
    /// Where an address leads.
    struct File {
        std::string address;         ///< after aliases, e.g. "templates/popups/MessageYesNo"
        std::filesystem::path path;  ///< the file on disk
        std::string display;         ///< as shown in messages, e.g. "content/templates/Crate.json"
    };

    /// The folder addresses are relative to; KORVEX_CONTENT_DIR until set (the game's --content).
    /// Forgets cached templates and assets (those already handed out stay valid).
    static void SetRoot(std::filesystem::path root);
    static std::filesystem::path Root();
    /// Changes whenever SetRoot does, so what was loaded from one root can be remembered
    /// without asking for the root (and its lock) each time.
    static uint64_t RootGeneration();

    /// Turns layer names into indices, -1 for names it does not know. Without one, content
    /// gives layers as numbers only. Set at start-up, before the first load.
    static void SetLayerLookup(std::function<int(std::string_view)> lookup);
    /// The layer called `name`, or -1.
    static int LayerIndex(std::string_view name);
    static bool HasLayerNames();

    static Result<File> Resolve(std::string_view address);
    static bool Exists(std::string_view address);
    /// Whether a plain file (an image, a sound) is at `path`, relative to the root unless absolute.
    /// Art named in settings may not be shipped yet: callers keep their template's look without it.
    static bool FileExists(std::string_view path);
    /// The file's JSON (comments allowed); the error names the file and the line.
    static Result<nlohmann::json> ReadJson(const File& file);
    /// Aliases carrying `label` in addresses.json, in name order.
    static std::vector<std::string> FindByLabel(std::string_view label);

    /// A settings asset: a plain struct with ENGINE_FIELDS read from the file's top-level object.
    /// Loaded once; the pointer stays valid until the process ends.
    /// Defined in FieldCodecs.h, which the caller includes: reading is for loading code only.
    template <typename T>
    static Result<const T*> LoadAsset(std::string_view address);

    /// An object template, parsed on first use and cached.
    static Result<const ObjectTemplate*> LoadTemplate(std::string_view address);
};

}  // namespace engine
