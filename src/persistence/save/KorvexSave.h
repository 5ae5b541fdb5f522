#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/save/SaveGame.h"

namespace korvex {

/// The game's save record: the library record plus the cloud flag, the player data mirrored to
/// the backend and the start count.
class KorvexSave : public VelmorLib::Saving::SaveGame {
public:
    using StringDictionary = VelmorLib::Saving::StringDictionary;
    /// The items of the catalogue bundle `itemId`, or nullptr when it is no bundle.
    using BundleLookup = std::function<const std::vector<InventoryItem>*(std::string_view itemId)>;

    /// Where every KorvexSave finds the catalogue's bundles; the settings code installs it once
    /// they are loaded. Without one no id is a bundle. An empty lookup removes it.
    static void SetBundleLookup(BundleLookup lookup);

    /// Needs no download from the backend.
    bool fetchedFromCloud = false;
    /// Player data mirrored to the backend. Absent on a record that was never set up, which is
    /// what tells the start-up code to grant the initial items.
    std::optional<StringDictionary> userData;
    /// Application starts that loaded this record.
    int32_t sessionCount = 0;

    std::unique_ptr<SaveGame> Clone() const override { return std::make_unique<KorvexSave>(*this); }
    bool Equals(const SaveGame& other) const override;

    /// A bundle id adds the bundle's items `amount` times over and never enters the inventory
    /// itself; any other id is added as it is.
    void AddItemToInventory(std::string_view itemId, int amount) override;
    bool HasItemInInventory(std::string_view itemId) { return GetItemAmount(itemId) > 0; }
    /// Grows the level matrix to at least levelCounts[w] levels in each world w; never shrinks it.
    void SyncLevelData(std::span<const int> levelCounts);

    /// userData[key], or `dft` when absent. Both forms create an absent userData first.
    std::string GetData(std::string_view key, std::string_view dft);
    /// userData[key], or nothing when absent.
    std::optional<std::string> GetData(std::string_view key);
    /// Stores or replaces userData[key], creating an absent userData first.
    void SetData(std::string_view key, std::string_view data);
};

}  // namespace korvex
