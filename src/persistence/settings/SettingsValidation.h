#pragma once

#include <string>
#include <string_view>

#include "engine/content/Result.h"

namespace korvex {

class KorvexSettings;
class KorvexCatalog;

// What the game's code relies on in the settings content, checked once when it loads. Every
// problem is one line "file: field "f", key "k": what"; all of them are reported together.

/// Worlds and their level paths, trophy tables, level ids, powerups and their quick offers,
/// skill tables, hats offered for videos. `file` is the settings file as messages show it.
engine::Result<void> ValidateSettings(const KorvexSettings& settings, std::string_view file);

/// The starting bundle, bundle contents and store entries that are catalogue items, store
/// entries' custom data.
engine::Result<void> ValidateCatalog(const KorvexCatalog& catalog, std::string_view file);

/// Default skins in the catalogue; icons, minis and trail templates for every skin of the
/// catalogue; offered hats and quick-offer entries that are catalogue items.
engine::Result<void> ValidateSettingsAgainstCatalog(const KorvexSettings& settings,
                                                    std::string_view settingsFile,
                                                    const KorvexCatalog& catalog,
                                                    std::string_view catalogFile);

/// The file an address stands for as messages show it ("content/settings/KorvexSettings.json"),
/// or the address itself when it leads nowhere.
std::string DisplayOfAddress(std::string_view address);

}  // namespace korvex
