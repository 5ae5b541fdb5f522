#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Result.h"
#include "persistence/save/ComposedLevelDataList.h"
#include "persistence/save/InventoryItem.h"
#include "persistence/save/LevelData.h"

namespace VelmorLib::Saving {

/// The studio library's save record: trophies, play time, the level matrix and the inventory.
/// Everything works on the record in memory; only SaveSystem touches the file.
class SaveGame {
public:
    using LevelData = Saving::LevelData;
    using InventoryItem = Saving::InventoryItem;

    /// Growing the matrix past these is refused, so a wild index cannot exhaust memory; content
    /// stays far below them.
    static constexpr int kMaxWorlds = 4096;
    static constexpr int kMaxLevelsPerWorld = 4096;

    /// The player's trophies. Saturates at the 32-bit limits instead of wrapping.
    int32_t currency = 0;
    /// Accumulated play time in seconds.
    float timePlayed = 0;
    /// World by level; absent until Initialize.
    std::optional<ComposedLevelDataList> levels;
    /// At most one stack per item id after compaction.
    std::vector<InventoryItem> inventory;

    SaveGame() = default;
    SaveGame(const SaveGame&) = default;
    SaveGame& operator=(const SaveGame&) = default;
    virtual ~SaveGame() = default;

    /// A copy of the same class.
    virtual std::unique_ptr<SaveGame> Clone() const { return std::make_unique<SaveGame>(*this); }
    /// Same class and same saved values.
    virtual bool Equals(const SaveGame& other) const;
    bool operator==(const SaveGame& other) const { return Equals(other); }

    int GetDefaultCurrencyAmount() const { return currency; }
    /// Negative amounts subtract.
    virtual void AddToDefaultCurrency(int coins);
    /// False and no change when the balance does not cover `amount` or `amount` is negative.
    virtual bool SpendDefaultCurrency(int amount);

    /// Adds to the first stack of `itemId`, or appends a stack. A negative amount never takes a
    /// stack below 0; one that reaches 0 is dropped.
    virtual void AddItemToInventory(std::string_view itemId, int amount);
    /// Takes one unit from the first stack of `itemId` that has any.
    virtual void ConsumeItemInInventory(std::string_view itemId);
    /// The amount of the stack SearchItem finds, 0 when none.
    virtual int GetItemAmount(std::string_view itemId);
    /// Compacts when needed, then the first stack of `itemId` or nullptr.
    /// @warning The pointer is good until the inventory next changes.
    virtual InventoryItem* SearchItem(std::string_view itemId);
    /// Asks for a compaction at the next search.
    void SetDirty() { dirty = true; }
    bool IsDirty() const { return dirty; }
    /// When dirty: one stack per id with the summed amount, ids in order of first appearance,
    /// stacks of 0 or less dropped.
    void RevalidateInventory();

    /// Fills what is absent: the level matrix becomes one world holding one unlocked level.
    void Initialize();
    /// Grows the matrix to hold (world, level), then stores `data` there. Negative indices and
    /// indices past the limits are ignored.
    virtual void SetLevelData(int world, int level, LevelData data);
    /// The stored level, changed in place by callers; level (0, 0) always reads unlocked.
    /// Outside the matrix: a fresh locked level that is not stored.
    /// @warning The fresh level is one scratch object, reset by every call that returns it.
    LevelData& GetLevelData(int world, int level);
    /// Grows the matrix so (world, level) exists; level -1 only makes sure the world exists.
    void RegisterLevelData(int world, int level);
    /// The last level, scanning backwards, that is unlocked and not finished; (0, 0) and false
    /// when there is none.
    bool GetLastUnlockedLevel(int& world, int& level);
    /// The place after (world, level): the next level, or level 0 of the next world (also past
    /// the last world).
    void GetNextWorldAndLevel(int world, int level, int& nworld, int& nlevel) const;
    /// Unlocks the place after (world, level) unless that lies past the last world.
    void UnlockNextLevel(int world, int level);
    int GetTotalStarsCollected() const;
    /// 0 for a world outside the matrix.
    int GetTotalStarsCollected(int world) const;

    /// Initializes, then the JSON text form.
    std::string ToString();
    /// The JSON text form: public members by name, levels as an array of worlds.
    std::string ToJson() const;
    /// Reads the JSON text form; a KorvexSave when the text has any of its own keys. The error
    /// names the key path that was wrong.
    static engine::Result<std::unique_ptr<SaveGame>> FromJson(std::string_view json);

protected:
    bool SameSaveGameMembers(const SaveGame& other) const;

private:
    bool GrowTo(int world, int level);

    bool dirty = false;
    LevelData outside_;
};

}  // namespace VelmorLib::Saving
