/*
 * Decides what to do with the save found at start-up and copies a player's backend progress into a
 * fresh save. The restore runs three reads as one batch, checks their outcome and only then writes
 * to the save and the preferences, so a failed read leaves both as they were. The player must be
 * logged in, as the reads use the facade's loggedPlayerId.
 */
#include "online/ProgressRestore.h"

#include "engine/platform/Log.h"
#include "online/PlayerPrefsSync.h"
#include "online/PlayfabManager.h"

namespace VelmorLib::Playfab {

StartupSaveRule ChooseStartupSaveRule(const Saving::SaveGame* loaded, bool forceDownloadSave) {
    StartupSaveRule rule;
    // The cast gives null for a null record too, so replaceWithFresh has to test loaded as well.
    const auto* current = dynamic_cast<const korvex::KorvexSave*>(loaded);
    rule.replaceWithFresh = loaded && !current;
    rule.askToDownload = rule.replaceWithFresh || forceDownloadSave;
    rule.giveNewGameSetup = current && !current->userData;
    return rule;
}

engine::Task<bool> RestoreProgress(PlayfabManager& facade, korvex::KorvexSave& fresh,
                                   engine::Preferences& prefs) {
    auto data = std::make_shared<std::optional<GetUserDataResult>>();
    auto inventory = std::make_shared<std::optional<GetUserInventoryResult>>();
    std::vector<engine::Routine> reads;
    // The lambda takes its pointers as parameters because those are copied into the coroutine,
    // while captures would die with the temporary lambda.
    reads.push_back(
        [](PlayfabManager* f, std::shared_ptr<std::optional<GetUserDataResult>> into) -> engine::Routine {
            *into = co_await f->GetUserData(f->loggedPlayerId, std::nullopt);
        }(&facade, data));
    reads.push_back(facade.GetAccountInfo(facade.loggedPlayerId));
    reads.push_back([](PlayfabManager* f,
                       std::shared_ptr<std::optional<GetUserInventoryResult>> into) -> engine::Routine {
        *into = co_await f->GetUserInventory();
    }(&facade, inventory));
    FailureRegistry outcome = co_await facade.RequestConcurrentlySilent(std::move(reads));
    if (outcome.requestError || !*data || !*inventory) co_return false;

    for (const auto& [key, record] : (*data)->data) fresh.SetData(key, record.value);
    if (auto mirror = (*data)->data.find(PlayerPrefsSync::kBackendKey); mirror != (*data)->data.end()) {
        auto restored = PlayerPrefsSync::RestoreFromMirror(mirror->second.value, prefs);
        if (!restored) engine::Log::Warning("Preferences not restored: " + restored.error());
    }
    // Set after the loop, so the account's name wins over a player-data key of the same name.
    fresh.SetData("DisplayName", facade.loggedPlayerDisplayName);
    for (const ItemInstance& item : (*inventory)->inventory)
        fresh.AddItemToInventory(item.itemId, item.remainingUses.value_or(1));
    auto balance = (*inventory)->virtualCurrency.find(PlayfabManager::kCurrency);
    fresh.currency = balance == (*inventory)->virtualCurrency.end() ? 0 : balance->second;
    co_return true;
}

}  // namespace VelmorLib::Playfab
