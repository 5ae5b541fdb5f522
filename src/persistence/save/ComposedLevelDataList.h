#pragma once

#include <vector>

#include "persistence/save/LevelData.h"

namespace VelmorLib::Saving {

/// The level matrix: world by level, each world with its own level count.
/// @warning Indices outside the lists throw std::out_of_range: callers check them first (SaveGame
/// does).
class ComposedLevelDataList {
public:
    /// One world's levels. A separate class because the saved form is a list of these.
    struct Wrapper {
        std::vector<LevelData> list;

        bool operator==(const Wrapper&) const = default;
    };

    std::vector<Wrapper> levels;

    std::vector<Wrapper>& GetWorlds() { return levels; }
    const std::vector<Wrapper>& GetWorlds() const { return levels; }
    /// Removes every world.
    void Reset() { levels.clear(); }
    /// Appends a world without levels.
    void AddWorld() { levels.emplace_back(); }
    /// Appends `level` to `world`.
    void AddLevel(int world, LevelData level);
    void SetLevel(int world, int level, LevelData data);
    std::vector<LevelData>& GetLevels(int world);
    const std::vector<LevelData>& GetLevels(int world) const;
    LevelData& GetLevel(int world, int level);
    const LevelData& GetLevel(int world, int level) const;
    int GetWorldCount() const { return static_cast<int>(levels.size()); }
    /// Whether (world, level) names a stored level.
    bool Contains(int world, int level) const;

    bool operator==(const ComposedLevelDataList&) const = default;
};

}  // namespace VelmorLib::Saving
