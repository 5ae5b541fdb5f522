#pragma once

#include "engine/content/Result.h"
#include "persistence/settings/KorvexCatalog.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex {

/// The start-up step for content: loads the settings and the catalogue with everything they
/// refer to, checks what the game relies on, and hands the catalogue's bundles to the save.
/// Once it succeeds, GetDefaultSettings() of both types returns the same instances. A failure
/// names asset, field and key, and is not remembered: a later call tries again.
engine::Result<const KorvexSettings*> LoadGameSettings();

}  // namespace korvex
