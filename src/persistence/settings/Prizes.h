#pragma once

#include <cstdint>
#include <string>

#include "engine/content/Fields.h"
#include "persistence/settings/ContentAddress.h"

namespace korvex {

// Prize definitions, each a content asset of its own ("settings/prizes/cowboy_head"). They are
// polymorphic so that whoever awards one can ask what kind it is.

/// Trophies: `quantity` of them.
struct TrophyPrize {
    std::string displayName;
    SpriteAddress icon;
    int32_t quantity = 0;
    ENGINE_FIELDS(TrophyPrize, displayName, icon, quantity)

    TrophyPrize() = default;
    TrophyPrize(const TrophyPrize&) = default;
    TrophyPrize& operator=(const TrophyPrize&) = default;
    virtual ~TrophyPrize() = default;
};

/// An inventory item (a bundle id gives its contents).
struct ItemPrize : TrophyPrize {
    std::string skinId;
    ENGINE_FIELDS(ItemPrize, displayName, icon, quantity, skinId)
};

/// A level: `skinId` is a level id.
struct LevelPrize : ItemPrize {
    ENGINE_FIELDS(LevelPrize, displayName, icon, quantity, skinId)
};

namespace skin_prize {
ENGINE_ENUM(SkinType, Head, Body, Trail)
}

/// A hat, body or trail.
struct SkinPrize : ItemPrize {
    using SkinType = skin_prize::SkinType;
    SkinType skinType = SkinType::Head;
    ENGINE_FIELDS(SkinPrize, displayName, icon, quantity, skinId, skinType)
};

/// A hat and a body together.
struct SkinBundlePrize : TrophyPrize {
    engine::AssetRef<SkinPrize> headSkin;
    engine::AssetRef<SkinPrize> bodySkin;
    ENGINE_FIELDS(SkinBundlePrize, displayName, icon, quantity, headSkin, bodySkin)
};

}  // namespace korvex
