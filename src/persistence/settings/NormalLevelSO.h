#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "persistence/settings/ContentAddress.h"

namespace korvex {

ENGINE_ENUM(LevelType, Circuit, Lap, Key)

/// A level looked up by id: the daily challenge and the level roulette.
struct NormalLevelSO {
    /// Scene path handed to the scene transition.
    std::string scene;
    SpriteAddress icon;
    std::string levelName;
    LevelType levelType = LevelType::Circuit;
    /// Unique. Also the inventory item that unlocks the level and the prefix of its player-data
    /// keys ("best_" + id, id + "_runs").
    std::string levelId;
    /// Open from the first start of the game without owning its item.
    bool freeFromStart = true;
    ENGINE_FIELDS(NormalLevelSO, scene, icon, levelName, levelType, levelId, freeFromStart)

    /// "Circuito", "Voltas" or "Chave"; a value outside the enum gives its number.
    std::string GetTypeDisplayName() const;
};

}  // namespace korvex
