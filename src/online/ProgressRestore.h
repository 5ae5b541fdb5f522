#pragma once

#include "engine/core/Routine.h"
#include "engine/platform/Preferences.h"
#include "persistence/save/KorvexSave.h"

namespace VelmorLib::Playfab {

class PlayfabManager;

/// What the start-up loader does with the save it loaded, before anything else reads it.
struct StartupSaveRule {
    /// An older build's record: replaced by a fresh KorvexSave that keeps its play time.
    bool replaceWithFresh = false;
    /// Ask the player whether to download the progress kept in the backend.
    bool askToDownload = false;
    /// A record never set up: the initial items and default skins, without a question.
    bool giveNewGameSetup = false;
};

/// The rules for the loaded record (null when none could be read, which the save holder turns
/// into a fresh KorvexSave). `forceDownloadSave` asks every player.
StartupSaveRule ChooseStartupSaveRule(const Saving::SaveGame* loaded, bool forceDownloadSave);

/// Copies the logged-in player's progress from the backend into `fresh`: every player-data key
/// into userData, "DisplayName" from the account, the inventory and the trophy balance; the
/// preferences copy replaces `prefs` (one bad entry is skipped, a copy that does not parse
/// leaves them). All three reads must succeed, else nothing changes and the result is false.
engine::Task<bool> RestoreProgress(PlayfabManager& facade, korvex::KorvexSave& fresh,
                                   engine::Preferences& prefs);

}  // namespace VelmorLib::Playfab
