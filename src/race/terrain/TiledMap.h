#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/Fields.h"
#include "engine/content/Result.h"
#include "race/TileCell.h"

namespace korvex {

/// The JSON of an external tileset a map names by its "source".
using TilesetLoader = std::function<engine::Result<nlohmann::json>(std::string_view source)>;

/// The tiles of one tile layer of a map saved by the Tiled editor as JSON (orthogonal, CSV or
/// uncompressed Base64 layer data, finite or infinite). The map's top-left corner is cell (0, -1)'s
/// top-left: row r of the map is cell y = -1 - r, so the map hangs below the TileMap's origin.
/// A tile is named by its class (older maps: type), else its string property "name", else its
/// image's file name without extension, else "<tileset name>:<local id>". Flip flags are dropped.
/// Anything malformed is an error naming the layer and the entry; nothing is read partially.
engine::Result<std::vector<TilePlacement>> ReadTiledLayer(const nlohmann::json& map,
                                                          std::string_view layerName,
                                                          const TilesetLoader& loadTileset);

/// A TileMap's tiles taken from a Tiled map in the content folder: {"map": "levels/world1/level5.tiled",
/// "layer": "Ground"}. The map (and its external tilesets, next to it) are content addresses of .json
/// files; they are read when the content holding this is loaded, and errors are load errors.
struct TiledLayerSource {
    std::string map;
    std::string layer;
    /// What the layer holds, read at load.
    std::vector<TilePlacement> placements;
};

}  // namespace korvex

namespace engine {
template <>
struct FieldCodec<korvex::TiledLayerSource> : PlainCopy<korvex::TiledLayerSource> {
    static Result<void> Read(const nlohmann::json& j, korvex::TiledLayerSource& out, ReadContext& ctx);
};
}  // namespace engine
