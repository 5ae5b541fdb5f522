#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "persistence/settings/ContentAddress.h"

namespace korvex {

/// Freeze: the competitors start frozen in ice. Recover: the runner's recover multiplier
/// becomes `parameter`. Boost: its speed multiplier becomes `parameter`.
ENGINE_ENUM(PowerupType, Freeze, Recover, Boost)

/// A pre-race powerup, an inventory item the player spends before a race.
struct PowerupSO {
    PowerupType powerupType = PowerupType::Freeze;
    /// The inventory item id; the player owns as many as its inventory amount.
    std::string powerupId;
    std::string displayName;
    std::string infoText;
    SpriteAddress icon;
    float parameter = 0;
    /// Relative chance when powerups are drawn at random.
    float weight = 1;
    ENGINE_FIELDS(PowerupSO, powerupType, powerupId, displayName, infoText, icon, parameter, weight)
};

}  // namespace korvex
