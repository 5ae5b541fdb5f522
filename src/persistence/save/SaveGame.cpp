/*
 * Keeps a player's record in memory: coins, item stacks and a matrix of levels by world. Item
 * changes edit the stack list directly and raise the dirty flag where a stack may have run out;
 * RevalidateInventory then merges and prunes. The non-const level calls make sure the matrix
 * exists before indexing it, and stores by index pass through GrowTo, which bounds the indices and
 * makes room. The const queries cannot create the matrix, so they check for an absent one.
 */
#include "persistence/save/SaveGame.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <typeinfo>

#include "persistence/save/SaveJson.h"

namespace VelmorLib::Saving {
namespace {

// Callers add in 64 bits first, so 2147483647 + 1 arrives here as 2147483648 and returns as
// 2147483647.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

bool SaveGame::Equals(const SaveGame& other) const {
    // The class test keeps a base record from equalling a derived one whose extra members it
    // cannot see.
    return typeid(*this) == typeid(other) && SameSaveGameMembers(other);
}

// The dirty flag takes part, so equal stacks still differ while one record awaits compaction; the
// scratch level does not.
bool SaveGame::SameSaveGameMembers(const SaveGame& other) const {
    // Bitwise on the float, so a NaN read from a file still equals itself after a round trip.
    return currency == other.currency &&
           std::bit_cast<uint32_t>(timePlayed) == std::bit_cast<uint32_t>(other.timePlayed) &&
           levels == other.levels && inventory == other.inventory && dirty == other.dirty;
}

void SaveGame::AddToDefaultCurrency(int coins) {
    currency = Saturate(int64_t{currency} + coins);
}

bool SaveGame::SpendDefaultCurrency(int amount) {
    // A negative spend would be a gift; refused rather than guessed at.
    if (amount < 0 || currency < amount) return false;
    // Here 0 <= amount <= currency, so the balance cannot drop below 0 or overflow.
    currency -= amount;
    return true;
}

void SaveGame::AddItemToInventory(std::string_view itemId, int amount) {
    for (InventoryItem& item : inventory) {
        if (item.itemId != itemId) continue;
        // A stack of 3 with amount -5 gives -2, which is held at 0.
        item.amount = std::max(Saturate(int64_t{item.amount} + amount), 0);
        if (item.amount == 0) {
            SetDirty();
            // This replaces the vector under the loop, so the function must return before the loop
            // advances.
            RevalidateInventory();
        }
        return;
    }
    // Nothing to take a negative amount from.
    if (amount < 0) return;
    inventory.push_back({std::string(itemId), amount});
    RevalidateInventory();
}

void SaveGame::ConsumeItemInInventory(std::string_view itemId) {
    for (InventoryItem& item : inventory) {
        // Empty stacks are passed over, so a later stack of the same id can still supply the unit.
        if (item.itemId == itemId && item.amount > 0) {
            --item.amount;
            SetDirty();
            break;
        }
    }
    RevalidateInventory();
}

int SaveGame::GetItemAmount(std::string_view itemId) {
    const InventoryItem* item = SearchItem(itemId);
    return item ? item->amount : 0;
}

SaveGame::InventoryItem* SaveGame::SearchItem(std::string_view itemId) {
    RevalidateInventory();
    for (InventoryItem& item : inventory)
        if (item.itemId == itemId) return &item;
    return nullptr;
}

void SaveGame::RevalidateInventory() {
    if (!dirty) return;
    std::vector<InventoryItem> ids;
    // Totals stay in 64 bits until the end: 2147483647, 10 and -10 sum to 2147483647, while
    // clamping at each step would lose 10.
    std::vector<int64_t> sums;
    for (const InventoryItem& item : inventory) {
        auto it = std::find_if(ids.begin(), ids.end(),
                               [&](const InventoryItem& s) { return s.itemId == item.itemId; });
        if (it == ids.end()) {
            ids.push_back({item.itemId, 0});
            sums.push_back(item.amount);
        } else {
            sums[static_cast<size_t>(it - ids.begin())] += item.amount;
        }
    }
    // Stacks A 2, B 1, A 3, B -1 give sums 5 and 0, so one stack, A 5, remains.
    std::vector<InventoryItem> compacted;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (sums[i] <= 0) continue;
        ids[i].amount = Saturate(sums[i]);
        compacted.push_back(std::move(ids[i]));
    }
    inventory = std::move(compacted);
    dirty = false;
}

void SaveGame::Initialize() {
    if (levels) return;
    levels.emplace();
    levels->AddWorld();
    LevelData first;
    first.unlocked = true;
    levels->AddLevel(0, std::move(first));
}

bool SaveGame::GrowTo(int world, int level) {
    // Tested before anything is created, so a refused index leaves the record untouched.
    if (world < 0 || world >= kMaxWorlds || level < -1 || level >= kMaxLevelsPerWorld) return false;
    Initialize();
    while (levels->GetWorldCount() <= world) levels->AddWorld();
    std::vector<LevelData>& list = levels->GetLevels(world);
    // The size is compared as a signed int, so level -1 adds no levels; level 4 on a list of 2
    // grows it to 5, the new ones at their defaults.
    if (static_cast<int>(list.size()) <= level) list.resize(static_cast<size_t>(level) + 1);
    return true;
}

void SaveGame::SetLevelData(int world, int level, LevelData data) {
    // GrowTo accepts level -1, but there is no slot there to store into.
    if (level < 0 || !GrowTo(world, level)) return;
    levels->SetLevel(world, level, std::move(data));
}

SaveGame::LevelData& SaveGame::GetLevelData(int world, int level) {
    Initialize();
    if (!levels->Contains(world, level)) {
        // Cleared on each miss, so edits made through an earlier reference do not show up here.
        outside_ = LevelData{};
        return outside_;
    }
    LevelData& data = levels->GetLevel(world, level);
    // Written into the stored level, so a mere read can change the record.
    if (world == 0 && level == 0) data.unlocked = true;
    return data;
}

void SaveGame::RegisterLevelData(int world, int level) {
    GrowTo(world, level);
}

bool SaveGame::GetLastUnlockedLevel(int& world, int& level) {
    Initialize();
    for (int w = levels->GetWorldCount() - 1; w >= 0; --w) {
        for (int l = static_cast<int>(levels->GetLevels(w).size()) - 1; l >= 0; --l) {
            // Read through GetLevelData so that (0, 0) counts as unlocked even if it was stored
            // locked.
            const LevelData& data = GetLevelData(w, l);
            if (data.unlocked && !data.finished) {
                world = w;
                level = l;
                return true;
            }
        }
    }
    world = 0;
    level = 0;
    return false;
}

void SaveGame::GetNextWorldAndLevel(int world, int level, int& nworld, int& nlevel) const {
    int count = 0;
    if (levels && world >= 0 && world < levels->GetWorldCount())
        count = static_cast<int>(levels->GetLevels(world).size());
    // With 3 levels, level 1 leads to level 2 and level 2 to the next world; an unknown world has
    // count 0 and also moves on.
    if (level >= -1 && level < count - 1) {
        nworld = world;
        nlevel = level + 1;
    } else {
        nworld = world < std::numeric_limits<int>::max() ? world + 1 : world;
        nlevel = 0;
    }
}

void SaveGame::UnlockNextLevel(int world, int level) {
    Initialize();
    int nworld = 0;
    int nlevel = 0;
    GetNextWorldAndLevel(world, level, nworld, nlevel);
    if (nworld < 0 || nworld >= levels->GetWorldCount()) return;
    // A copy, because an empty next world yields the scratch level; SetLevelData then grows that
    // world to hold it.
    LevelData data = GetLevelData(nworld, nlevel);
    data.unlocked = true;
    SetLevelData(nworld, nlevel, std::move(data));
}

int SaveGame::GetTotalStarsCollected() const {
    int stars = 0;
    if (levels)
        for (int w = 0; w < levels->GetWorldCount(); ++w) stars += GetTotalStarsCollected(w);
    return stars;
}

int SaveGame::GetTotalStarsCollected(int world) const {
    if (!levels || world < 0 || world >= levels->GetWorldCount()) return 0;
    int stars = 0;
    for (const LevelData& data : levels->GetLevels(world))
        stars += static_cast<int>(std::count(data.ranking.begin(), data.ranking.end(), true));
    return stars;
}

std::string SaveGame::ToString() {
    Initialize();
    return ToJson();
}

std::string SaveGame::ToJson() const {
    return SaveToJson(*this);
}

engine::Result<std::unique_ptr<SaveGame>> SaveGame::FromJson(std::string_view json) {
    return SaveFromJson(json);
}

}  // namespace VelmorLib::Saving
