/*
 * Extends the base save with item bundles, a string key-value store and level registration from a
 * table of counts. Adding an item first asks a process-wide lookup whether the id stands for a
 * bundle; a bundle's contents then go straight to the base inventory, without being looked up
 * again.
 */
#include "persistence/save/KorvexSave.h"

#include <algorithm>
#include <limits>
#include <typeinfo>
#include <utility>

namespace korvex {
namespace {

KorvexSave::BundleLookup& Lookup() {
    // Built on first use, so it can be set even during static initialisation.
    static KorvexSave::BundleLookup lookup;
    return lookup;
}

}  // namespace

void KorvexSave::SetBundleLookup(BundleLookup lookup) {
    Lookup() = std::move(lookup);
}

bool KorvexSave::Equals(const SaveGame& other) const {
    // An exact type match makes the cast below valid and rules out subclasses.
    if (typeid(other) != typeid(KorvexSave)) return false;
    const auto& o = static_cast<const KorvexSave&>(other);
    return SameSaveGameMembers(o) && fetchedFromCloud == o.fetchedFromCloud && userData == o.userData &&
           sessionCount == o.sessionCount;
}

void KorvexSave::AddItemToInventory(std::string_view itemId, int amount) {
    const std::vector<InventoryItem>* bundle = Lookup() ? Lookup()(itemId) : nullptr;
    if (bundle == nullptr) {
        SaveGame::AddItemToInventory(itemId, amount);
        return;
    }
    if (amount <= 0) return;
    // One add of the multiplied amount ends where `amount` repeated adds would, without looping
    // a count that may be huge.
    for (const InventoryItem& item : *bundle) {
        // Multiplied in 64 bits so the product cannot overflow: 3 times 1,000,000,000 is then
        // clamped to 2,147,483,647.
        int64_t total = int64_t{item.amount} * amount;
        total = std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max());
        SaveGame::AddItemToInventory(item.itemId, static_cast<int>(total));
    }
}

void KorvexSave::SyncLevelData(std::span<const int> levelCounts) {
    // The last index is count minus one, so a zero or negative count passes -1.
    for (size_t w = 0; w < levelCounts.size() && w < static_cast<size_t>(kMaxWorlds); ++w)
        RegisterLevelData(static_cast<int>(w), std::max(levelCounts[w], 0) - 1);
}

std::string KorvexSave::GetData(std::string_view key, std::string_view dft) {
    return GetData(key).value_or(std::string(dft));
}

std::optional<std::string> KorvexSave::GetData(std::string_view key) {
    // Even a read creates the map, and Equals tells an empty map from an absent one.
    if (!userData) userData.emplace();
    auto it = userData->find(key);
    if (it == userData->end()) return std::nullopt;
    return it->second;
}

void KorvexSave::SetData(std::string_view key, std::string_view data) {
    if (!userData) userData.emplace();
    auto it = userData->find(key);
    if (it == userData->end()) {
        userData->emplace(std::string(key), std::string(data));
    } else {
        it->second = data;
    }
}

}  // namespace korvex
