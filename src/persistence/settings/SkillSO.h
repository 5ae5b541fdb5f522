#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "persistence/settings/ContentAddress.h"

namespace korvex {

/// The in-race skills a skill box gives.
ENGINE_ENUM(PowerupSkill, Boost, Bomb, Missile, Saw, Invincible)

/// One in-race skill (a content asset of its own, e.g. "settings/skills/bomb").
struct SkillSO {
    /// Shown on the skill button.
    SpriteAddress buttonIcon;
    PowerupSkill skillType = PowerupSkill::Boost;
    /// Bomb: thrown when between 0 and 2, else dropped. Saw: lifetime in seconds.
    /// Invincible: seconds of invincibility. Boost and Missile ignore it.
    float parameter = 0;
    ENGINE_FIELDS(SkillSO, buttonIcon, skillType, parameter)
};

/// A skill and its relative chance in one rank's table.
struct SkillWeightMap {
    engine::AssetRef<SkillSO> skill;
    float weight = 0;
    ENGINE_FIELDS(SkillWeightMap, skill, weight)
};

/// The skills a box can give to a runner at one race rank.
struct SkillWeightMapList {
    std::vector<SkillWeightMap> mapping;
    ENGINE_FIELDS(SkillWeightMapList, mapping)
};

}  // namespace korvex
