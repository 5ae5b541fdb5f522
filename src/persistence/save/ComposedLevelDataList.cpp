/*
 * Gives bounds-checked access to levels by world and level number. Both lookups go through
 * GetLevels, so a bad world throws before the level index is looked at.
 */
#include "persistence/save/ComposedLevelDataList.h"

#include <cstddef>

namespace VelmorLib::Saving {
namespace {

// Negative indices become huge ones, so at() rejects them as well.
std::size_t Index(int i) {
    return static_cast<std::size_t>(static_cast<long long>(i));
}

}  // namespace

void ComposedLevelDataList::AddLevel(int world, LevelData level) {
    // Growth may reallocate, which invalidates references GetLevel gave earlier for this world.
    GetLevels(world).push_back(std::move(level));
}

void ComposedLevelDataList::SetLevel(int world, int level, LevelData data) {
    GetLevel(world, level) = std::move(data);
}

std::vector<LevelData>& ComposedLevelDataList::GetLevels(int world) {
    return levels.at(Index(world)).list;
}

const std::vector<LevelData>& ComposedLevelDataList::GetLevels(int world) const {
    return levels.at(Index(world)).list;
}

LevelData& ComposedLevelDataList::GetLevel(int world, int level) {
    return GetLevels(world).at(Index(level));
}

const LevelData& ComposedLevelDataList::GetLevel(int world, int level) const {
    return GetLevels(world).at(Index(level));
}

// The sign and world tests must come first: levels[...] is unchecked, and short-circuiting keeps a
// bad world from reaching it.
bool ComposedLevelDataList::Contains(int world, int level) const {
    return world >= 0 && level >= 0 && Index(world) < levels.size() &&
           Index(level) < levels[Index(world)].list.size();
}

}  // namespace VelmorLib::Saving
