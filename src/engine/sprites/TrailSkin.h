#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Math.h"

namespace engine {

/// Where the trail looks live: content/skins/trails.json.
inline constexpr std::string_view kTrailSkinsAddress = "skins/trails";
/// The trail every runner wears unless the save says otherwise.
inline constexpr std::string_view kDefaultTrailId = "default_trail";

/// The colours of one equipable trail: the speed trail fades from `headColor` at the runner to
/// `tailColor` at its end; its particles (when the trail has some) take `sparkColor`.
struct TrailSkin {
    /// Catalogue item id ("default_trail", "fire_trail").
    std::string id;
    Color headColor{1, 1, 1, 0.8f};
    Color tailColor{1, 1, 1, 0};
    /// World units at the runner.
    float width = 0.35f;
    /// Alpha 0: the trail emits no particles.
    Color sparkColor{0, 0, 0, 0};
    ENGINE_FIELDS(TrailSkin, id, headColor, tailColor, width, sparkColor)
};

/// The content asset holding every trail look.
struct TrailSkinSet {
    std::vector<TrailSkin> trails;
    ENGINE_FIELDS(TrailSkinSet, trails)

    /// nullptr when no trail has that id.
    const TrailSkin* Find(std::string_view id) const;
};

/// The look of trail `id` from kTrailSkinsAddress. An unknown id gets the default trail, with one
/// warning per id; missing content gets a plain white trail, with one error.
const TrailSkin& FindTrailSkin(std::string_view id);

}  // namespace engine
