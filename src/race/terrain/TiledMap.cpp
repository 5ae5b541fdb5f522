/*
 * Turns one named tile layer of a Tiled JSON map into a list of cell positions with tile names,
 * and hooks that into content loading. The codec at the end resolves and parses the map, then
 * hands ReadTiledLayer a callback that fetches external tilesets from the map's folder.
 * ReadTiledLayer finds the layer, loads the tilesets sorted by first id, and decodes the cells of
 * the layer or of its chunks through one shared lambda. Failures travel up as Result values that
 * say where in the data they arose, and the placements gathered so far are dropped with them.
 */
#include "race/terrain/TiledMap.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <unordered_map>

#include "engine/content/Content.h"
#include "engine/content/FieldCodecs.h"

namespace korvex {

namespace {

using engine::Failure;
using engine::Result;
using nlohmann::json;

// Far beyond any course; keeps a hostile file from asking for gigabytes of cells.
constexpr int64_t kMaxCells = 1 << 22;
// 2^24 = 16777216. Two sizes within it multiply to at most 2^48, and offsets plus a cell index
// stay far inside int64_t, so the arithmetic in ReadTiledLayer cannot overflow before its range
// checks run.
constexpr int64_t kMaxCoordinate = 1 << 24;
// The top four bits of a stored tile id are flags, the lower 28 the id itself: 0x80000005 is tile
// 5 with one flag set. The 0x0FFFFFFF limit on firstgid in ReadTileset matches this split.
constexpr uint32_t kFlipFlags = 0xF0000000u;

std::string Quote(std::string_view s) {
    std::string out = "\"";
    out += s;
    out += '"';
    return out;
}

/// An integer member in [min, max]; `fallback` when absent and one is given.
Result<int64_t> Integer(const json& object, const char* key, std::string_view where, int64_t min, int64_t max,
                        std::optional<int64_t> fallback = std::nullopt) {
    auto it = object.find(key);
    if (it == object.end()) {
        if (fallback) return *fallback;
        return Failure(std::string(where) + ": \"" + key + "\" is missing");
    }
    if (!it->is_number_integer())
        return Failure(std::string(where) + ": \"" + key + "\" must be a whole number");
    // An unsigned value above the int64_t range would turn negative in get<int64_t>. Any unsigned
    // value above max becomes max + 1 instead, which the range check below rejects, while the
    // message still prints the original through dump(). This needs max to be non-negative and
    // below the int64_t limit, as it is for the callers here.
    int64_t v = it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(max)
                    ? max + 1
                    : it->get<int64_t>();
    if (v < min || v > max)
        return Failure(std::string(where) + ": \"" + key + "\" is " + it->dump() + ", outside " +
                       std::to_string(min) + ".." + std::to_string(max));
    return v;
}

// Returns an empty string both for a missing member and for one that is not text, so callers treat
// a wrongly typed optional member as if it were absent.
std::string StringMember(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

struct Tileset {
    uint32_t firstGid = 0;
    int64_t tileCount = -1;  // unknown
    std::string name;
    json tiles;                                       // the "tiles" array, or null
    std::unordered_map<uint32_t, std::string> names;  // of the tiles placed so far
};

// Reads firstgid from the map's own entry, since that number belongs to the map, and the rest from
// body, which is either the entry itself or the external tileset it names. loaded is declared
// outside the branch because body may point to it until the function returns.
Result<Tileset> ReadTileset(const json& entry, size_t index, const TilesetLoader& loadTileset) {
    const std::string where = "tilesets[" + std::to_string(index) + "]";
    if (!entry.is_object()) return Failure(where + ": expected an object");
    auto firstGid = Integer(entry, "firstgid", where, 1, 0x0FFFFFFF);
    if (!firstGid) return Failure(firstGid.error());
    Tileset set;
    set.firstGid = static_cast<uint32_t>(firstGid.value());
    json loaded;
    const json* body = &entry;
    if (auto source = entry.find("source"); source != entry.end()) {
        if (!source->is_string()) return Failure(where + ": \"source\" must be text");
        if (!loadTileset)
            return Failure(where + ": external tileset " + source->dump() + " cannot be read here");
        auto external = loadTileset(source->get<std::string>());
        if (!external) return Failure(where + ": " + external.error());
        loaded = std::move(external.value());
        if (!loaded.is_object()) return Failure(where + ": tileset " + source->dump() + " is not an object");
        body = &loaded;
    }
    set.name = StringMember(*body, "name");
    if (body->contains("tilecount")) {
        auto count = Integer(*body, "tilecount", where, 0, 0x0FFFFFFF);
        if (!count) return Failure(count.error());
        set.tileCount = count.value();
    }
    if (auto tiles = body->find("tiles"); tiles != body->end()) {
        if (!tiles->is_array()) return Failure(where + ": \"tiles\" must be a list");
        // A copy, because loaded is destroyed on return and the tileset outlives it.
        set.tiles = *tiles;
    }
    return set;
}

std::string FileStem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

/// The name of local tile `id` of `set`, as the header above describes.
std::string TileName(const Tileset& set, uint32_t id) {
    if (set.tiles.is_array()) {
        for (const json& tile : set.tiles) {
            if (!tile.is_object()) continue;
            auto tileId = tile.find("id");
            if (tileId == tile.end() || !tileId->is_number_integer() || tileId->get<int64_t>() != id)
                continue;
            // Empty strings count as absent, so a tile with class "" and type "ice" is named ice.
            for (const char* key : {"class", "type"})
                if (std::string kind = StringMember(tile, key); !kind.empty()) return kind;
            if (auto props = tile.find("properties"); props != tile.end() && props->is_array())
                for (const json& p : *props)
                    if (p.is_object() && StringMember(p, "name") == "name")
                        if (auto v = p.find("value");
                            v != p.end() && v->is_string() && !v->get_ref<const std::string&>().empty())
                            return v->get<std::string>();
            // An image path may end in a separator and have no stem: then the default name.
            if (std::string stem = FileStem(StringMember(tile, "image")); !stem.empty()) return stem;
            // The first entry with this id decides; a later duplicate is not consulted.
            break;
        }
    }
    return set.name + ":" + std::to_string(id);
}

// Decodes Base64 text into 32-bit ids by collecting 6 bits per character and emitting three bytes
// for four characters. "AQAAAA==" gives 01 00 00 from AQAA, then 00 from the leftover AA, which is
// id 1 in little-endian order.
Result<std::vector<uint32_t>> Base64Gids(const std::string& text, std::string_view where) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0, padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int v = value(c);
        // Once a '=' has been seen, a further data character is an error, so padding can only end
        // the text.
        if (v < 0 || padding > 0) return Failure(std::string(where) + ": \"data\" is not valid Base64");
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            bytes.push_back(static_cast<uint8_t>(bits >> 16));
            bytes.push_back(static_cast<uint8_t>(bits >> 8));
            bytes.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // One leftover character carries 6 bits, too few for a byte. Padding is not required: its
    // count is only capped, and the leftover characters alone decide how many bytes follow.
    if (count == 1 || padding > 2) return Failure(std::string(where) + ": \"data\" is not valid Base64");
    if (count == 2) bytes.push_back(static_cast<uint8_t>(bits >> 4));
    if (count == 3) {
        bytes.push_back(static_cast<uint8_t>(bits >> 10));
        bytes.push_back(static_cast<uint8_t>(bits >> 2));
    }
    if (bytes.size() % 4 != 0)
        return Failure(std::string(where) + ": Base64 \"data\" holds " + std::to_string(bytes.size()) +
                       " bytes, not a whole number of 4-byte tiles");
    std::vector<uint32_t> gids(bytes.size() / 4);
    // Assembled byte by byte, so the result does not depend on the machine's byte order. Casting
    // before the shift keeps a top byte of 0x80 or more out of the sign bit of a signed int.
    for (size_t i = 0; i < gids.size(); ++i)
        gids[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                  static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                  static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    return gids;
}

/// The global tile ids of `holder` (a layer or a chunk): exactly `cells` of them.
Result<std::vector<uint32_t>> Gids(const json& holder, const std::string& encoding, int64_t cells,
                                   const std::string& where) {
    auto data = holder.find("data");
    if (data == holder.end()) return Failure(where + ": \"data\" is missing");
    std::vector<uint32_t> gids;
    if (encoding == "csv") {
        if (!data->is_array()) return Failure(where + ": \"data\" must be a list of tile ids");
        gids.reserve(std::min<size_t>(data->size(), static_cast<size_t>(kMaxCells)));
        for (size_t i = 0; i < data->size(); ++i) {
            const json& gid = (*data)[i];
            // The JSON library stores non-negative whole numbers as unsigned when parsing, so this
            // rejects negatives and fractions. The limit is the full 32 bits, since a flagged id
            // such as 2147483653 (0x80000005) is legal.
            if (!gid.is_number_unsigned() || gid.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
                return Failure(where + ": data[" + std::to_string(i) + "] is " + gid.dump() +
                               ", not a tile id");
            gids.push_back(gid.get<uint32_t>());
        }
    } else {
        if (!data->is_string()) return Failure(where + ": Base64 \"data\" must be text");
        auto decoded = Base64Gids(data->get_ref<const std::string&>(), where);
        if (!decoded) return Failure(decoded.error());
        gids = std::move(decoded.value());
    }
    // ReadTiledLayer indexes the result by cell number up to cells, so a short list must not get
    // through.
    if (static_cast<int64_t>(gids.size()) != cells)
        return Failure(where + ": " + std::to_string(gids.size()) + " tile ids for " + std::to_string(cells) +
                       " cells");
    return gids;
}

// Searches depth first in file order, so the first tile layer with the name wins even when a later
// one shares it. Names passed over are collected in seen, quoted, for the caller's error message.
// The returned pointer leads into layers, so the map JSON must outlive it.
const json* FindLayer(const json& layers, std::string_view name, std::vector<std::string>& seen, int depth) {
    // Bounds the recursion for nested groups: layers more than 32 groups down are treated as not
    // found.
    if (!layers.is_array() || depth > 32) return nullptr;
    for (const json& layer : layers) {
        if (!layer.is_object()) continue;
        std::string type = StringMember(layer, "type");
        if (type == "group") {
            if (auto inner = layer.find("layers"); inner != layer.end())
                if (const json* found = FindLayer(*inner, name, seen, depth + 1)) return found;
            continue;
        }
        if (type != "tilelayer") continue;
        std::string layerName = StringMember(layer, "name");
        if (layerName == name) return &layer;
        seen.push_back(Quote(layerName));
    }
    return nullptr;
}

}  // namespace

Result<std::vector<TilePlacement>> ReadTiledLayer(const json& map, std::string_view layerName,
                                                  const TilesetLoader& loadTileset) {
    if (!map.is_object()) return Failure("a Tiled map is a JSON object");
    if (auto type = map.find("type"); type != map.end() && *type != "map")
        return Failure("not a Tiled map (\"type\" is " + type->dump() + ")");
    if (std::string orientation = StringMember(map, "orientation");
        !orientation.empty() && orientation != "orthogonal")
        return Failure("only orthogonal maps are read, this one is " + Quote(orientation));
    auto layers = map.find("layers");
    if (layers == map.end() || !layers->is_array()) return Failure("the map has no \"layers\" list");
    bool infinite = false;
    if (auto inf = map.find("infinite"); inf != map.end()) {
        if (!inf->is_boolean()) return Failure("\"infinite\" must be true or false");
        infinite = inf->get<bool>();
    }

    std::vector<std::string> seen;
    const json* found = FindLayer(*layers, layerName, seen, 0);
    if (!found) {
        std::string list;
        for (const auto& s : seen) list += (list.empty() ? "" : ", ") + s;
        return Failure("no tile layer named " + Quote(layerName) +
                       (list.empty() ? " (the map has no tile layers)" : " (tile layers: " + list + ")"));
    }
    const json& layer = *found;
    const std::string where = "layer " + Quote(layerName);

    std::string encoding = "csv";
    if (auto enc = layer.find("encoding"); enc != layer.end()) {
        if (!enc->is_string() || (*enc != "csv" && *enc != "base64"))
            return Failure(where + ": unknown \"encoding\" " + enc->dump() + " (csv or base64)");
        encoding = enc->get<std::string>();
    }
    if (std::string compression = StringMember(layer, "compression"); !compression.empty())
        return Failure(where + ": compressed layer data (" + compression +
                       ") is not read; save the map with CSV or uncompressed Base64 tile layers");

    std::vector<Tileset> tilesets;
    if (auto sets = map.find("tilesets"); sets != map.end()) {
        if (!sets->is_array()) return Failure("\"tilesets\" must be a list");
        for (size_t i = 0; i < sets->size(); ++i) {
            auto set = ReadTileset((*sets)[i], i, loadTileset);
            if (!set) return Failure(set.error());
            tilesets.push_back(std::move(set.value()));
        }
    }
    // The lookup below finds a tile's set by binary search on firstGid, which needs this order;
    // the file's own order is not relied on.
    std::sort(tilesets.begin(), tilesets.end(),
              [](const Tileset& a, const Tileset& b) { return a.firstGid < b.firstGid; });

    auto offsetX = Integer(layer, "x", where, -kMaxCoordinate, kMaxCoordinate, 0);
    auto offsetY = Integer(layer, "y", where, -kMaxCoordinate, kMaxCoordinate, 0);
    if (!offsetX) return Failure(offsetX.error());
    if (!offsetY) return Failure(offsetY.error());

    std::vector<TilePlacement> placements;
    // Shared by the calls to place, so the cell limit holds for the layer as a whole and not for
    // one chunk at a time.
    int64_t totalCells = 0;
    // Places a block of `width` x `height` gids whose top-left cell is column x0, row y0.
    auto place = [&](const json& holder, int64_t x0, int64_t y0, const std::string& at) -> Result<void> {
        auto width = Integer(holder, "width", at, 0, kMaxCoordinate);
        auto height = Integer(holder, "height", at, 0, kMaxCoordinate);
        if (!width) return Failure(width.error());
        if (!height) return Failure(height.error());
        int64_t cells = width.value() * height.value();
        totalCells += cells;
        // Tested before the ids are decoded. Earlier calls that passed left totalCells at
        // kMaxCells or less, so the sum cannot overflow.
        if (cells > kMaxCells || totalCells > kMaxCells)
            return Failure(at + ": more than " + std::to_string(kMaxCells) + " cells");
        auto gids = Gids(holder, encoding, cells, at);
        if (!gids) return Failure(gids.error());
        for (int64_t i = 0; i < cells; ++i) {
            uint32_t gid = gids.value()[static_cast<size_t>(i)] & ~kFlipFlags;
            if (gid == 0) continue;
            // Finds the first tileset that starts after gid, then steps back one. With tilesets
            // starting at 1 and 101, gid 100 stops at the second and steps back to the first
            // (local 99), while gid 105 runs to the end and steps back to the second (local 4). A
            // gid below the first start has no set to step back to.
            auto set = std::upper_bound(tilesets.begin(), tilesets.end(), gid,
                                        [](uint32_t g, const Tileset& t) { return g < t.firstGid; });
            if (set == tilesets.begin())
                return Failure(at + ": data[" + std::to_string(i) + "] is tile " + std::to_string(gid) +
                               ", which no tileset holds");
            --set;
            uint32_t local = gid - set->firstGid;
            // Local ids count from 0, so a set of 100 tiles ends at local 99. An unknown count
            // (-1) skips the test.
            if (set->tileCount >= 0 && local >= set->tileCount)
                return Failure(at + ": data[" + std::to_string(i) + "] is tile " + std::to_string(gid) +
                               ", past the end of tileset " + Quote(set->name));
            // Cells are stored row by row: with width 5, i = 7 is column 2, row 1, and lands on
            // cell y = -2 when y0 is 0. A width of 0 makes cells 0, so the loop body does not run
            // and nothing is divided by it.
            int64_t column = x0 + i % width.value(), row = y0 + i / width.value();
            // Keeps both casts to int32_t below in range, since layer offset, chunk position and
            // index add up.
            if (std::abs(column) > kMaxCoordinate || std::abs(row) > kMaxCoordinate)
                return Failure(at + ": cells lie too far out");
            // TileName scans the tileset's list, so its result is kept for later cells with the
            // same tile.
            auto name = set->names.find(local);
            if (name == set->names.end()) name = set->names.emplace(local, TileName(*set, local)).first;
            placements.push_back(
                {{static_cast<int32_t>(column), static_cast<int32_t>(-1 - row)}, name->second});
        }
        return {};
    };

    if (infinite) {
        auto chunks = layer.find("chunks");
        if (chunks == layer.end() || !chunks->is_array())
            return Failure(where + ": an infinite map's layer needs a \"chunks\" list");
        for (size_t c = 0; c < chunks->size(); ++c) {
            const json& chunk = (*chunks)[c];
            std::string at = where + ", chunks[" + std::to_string(c) + "]";
            if (!chunk.is_object()) return Failure(at + ": expected an object");
            auto x = Integer(chunk, "x", at, -kMaxCoordinate, kMaxCoordinate);
            auto y = Integer(chunk, "y", at, -kMaxCoordinate, kMaxCoordinate);
            if (!x) return Failure(x.error());
            if (!y) return Failure(y.error());
            auto r = place(chunk, offsetX.value() + x.value(), offsetY.value() + y.value(), at);
            if (!r) return Failure(r.error());
        }
    } else {
        auto r = place(layer, offsetX.value(), offsetY.value(), where);
        if (!r) return Failure(r.error());
    }
    return placements;
}

}  // namespace korvex

namespace engine {

Result<void> FieldCodec<korvex::TiledLayerSource>::Read(const nlohmann::json& j,
                                                        korvex::TiledLayerSource& out, ReadContext& ctx) {
    if (j.is_null()) {
        out = {};
        return {};
    }
    // The contains tests come before the j[...] lookups because indexing a const JSON object with
    // a missing key is undefined behaviour. The size test rejects extra members, so they are an
    // error instead of being ignored.
    if (!j.is_object() || !j.contains("map") || !j["map"].is_string() || !j.contains("layer") ||
        !j["layer"].is_string() || j.size() != 2)
        return ctx.Fail("expected {\"map\": address, \"layer\": name}, got " + detail::JsonDescription(j));
    // Built in a local and moved to out at the end, so a failure on the way leaves out as it was.
    korvex::TiledLayerSource source;
    source.map = j["map"].get<std::string>();
    source.layer = j["layer"].get<std::string>();
    auto file = Content::Resolve(source.map);
    if (!file) return ctx.Fail(file.error());
    auto doc = Content::ReadJson(file.value());
    if (!doc) return ctx.Fail(doc.error());
    // External tilesets sit next to the map; their "source" is a file name there.
    std::string folder = file.value().address.substr(0, file.value().address.rfind('/') + 1);
    if (file.value().address.find('/') == std::string::npos) folder.clear();
    auto loadTileset = [&folder](std::string_view sourceName) -> Result<nlohmann::json> {
        std::string name(sourceName);
        if (!name.ends_with(".json"))
            return Failure("external tileset " + korvex::Quote(name) + " must be saved as .json");
        auto tileset = Content::Resolve(folder + name);
        if (!tileset) return Failure(tileset.error());
        return Content::ReadJson(tileset.value());
    };
    auto placements = korvex::ReadTiledLayer(doc.value(), source.layer, loadTileset);
    if (!placements) return ctx.Fail(file.value().display + ": " + placements.error());
    source.placements = std::move(placements.value());
    out = std::move(source);
    return {};
}

}  // namespace engine
