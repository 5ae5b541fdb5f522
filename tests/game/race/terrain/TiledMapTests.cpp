/*
 * Feeds ReadTiledLayer small Tiled maps written as JSON and compares the placements it returns, or
 * the text of its error. Good maps come from SmallMap or are written inside the test; bad ones are
 * SmallMap with a merge patch laid over it, so each error case differs from a readable map in one
 * place. The last fixture goes in through FieldCodec instead, with real files in a temporary
 * content folder, to check how a map and its tilesets are found by address. In every expected
 * list, the map row r counted downward becomes cell y = -1 - r, and cells with id 0 are absent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "race/TileMap.h"
#include "race/terrain/TiledMap.h"
#include "support/TempFolder.h"

namespace korvex::test {
namespace {

using nlohmann::json;

// The defaulted equality compares cell and name together, which lets whole lists be checked with
// one EXPECT_EQ.
struct Placed {
    int x, y;
    std::string name;
    bool operator==(const Placed&) const = default;
};

// Keeps the reader's order, so the comparisons also fix the order of placements: row by row from
// the top, left to right within a row.
std::vector<Placed> Flat(const std::vector<TilePlacement>& placements) {
    std::vector<Placed> out;
    for (const auto& p : placements) out.push_back({p.cell[0], p.cell[1], p.name});
    return out;
}

/// A 3 x 2 map as the editor saves it: one inline tileset whose tiles are named every way a
/// tile can be, one of them stored flipped.
json SmallMap() {
    // Ids are global: subtracting the tileset's firstgid gives the tile's own id, so 2 - 1 = 1 is
    // the tile typed metal_xMG. The value 2147483652 is 2^31 + 4, a flip flag in the top bit over
    // id 4, and must read as tile 3, the ice image. Id 5 becomes tile 4, which has no entry in
    // "tiles" although it lies inside the tilecount of 8. The Ground layer sits inside a group, so
    // the reader has to descend to find it.
    return json::parse(R"({
      "type": "map", "version": "1.10", "orientation": "orthogonal", "renderorder": "right-down",
      "width": 3, "height": 2, "tilewidth": 32, "tileheight": 32, "infinite": false,
      "layers": [
        { "type": "objectgroup", "name": "Spawns", "objects": [] },
        { "type": "group", "name": "Course", "layers": [
          { "type": "tilelayer", "name": "Ground", "width": 3, "height": 2, "x": 0, "y": 0,
            "data": [1, 0, 2, 3, 2147483652, 5] } ] },
        { "type": "tilelayer", "name": "Back", "width": 1, "height": 1, "data": [0] }
      ],
      "tilesets": [
        { "firstgid": 1, "name": "ground", "tilecount": 8, "columns": 4,
          "tiles": [
            { "id": 0, "class": "terrain/grass" },
            { "id": 1, "type": "metal_xMG" },
            { "id": 2, "properties": [ { "name": "name", "type": "string", "value": "brick_xWJ" } ] },
            { "id": 3, "image": "art/tiles/ice.png" } ] }
      ]
    })");
}

// Six cells give five placements, since the second cell holds 0. The names come, in order, from
// the class, the type, the "name" property, the image's file name without folder and extension,
// and the fallback of tileset name, colon and tile id.
const std::vector<Placed> kSmallMapTiles = {{0, -1, "terrain/grass"},
                                            {2, -1, "metal_xMG"},
                                            {0, -2, "brick_xWJ"},
                                            {1, -2, "ice"},
                                            {2, -2, "ground:4"}};

TEST(TiledMap, ReadsTheNamedLayerFromGroupsWithEveryWayOfNamingATile) {
    auto read = ReadTiledLayer(SmallMap(), "Ground", nullptr);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(Flat(read.value()), kSmallMapTiles);
}

// Found by fuzzing: an image path with no file name gave the tile an empty name.
TEST(TiledMap, AnImagePathWithoutAFileNameGivesTheDefaultName) {
    // Only the image of tile 3 changes; the flipped id 2147483652 still leads to it.
    json map = SmallMap();
    map["tilesets"][0]["tiles"][3]["image"] = "art/tiles/";
    auto read = ReadTiledLayer(map, "Ground", nullptr);
    ASSERT_TRUE(read) << read.error();
    // Index 3 is the fourth placement, not the fourth cell, because the empty cell in the top row
    // leaves no entry.
    EXPECT_EQ(Flat(read.value())[3], (Placed{1, -2, "ground:3"}));
}

TEST(TiledMap, Base64DataReadsLikeCsv) {
    json map = SmallMap();
    // A reference, so the edits below land in the map itself; the indexes lead to Ground inside
    // the Course group.
    json& layer = map["layers"][1]["layers"][0];
    layer["encoding"] = "base64";
    // The same six ids, little-endian: 1 0 2 3 (4 flipped) 5.
    layer["data"] = "AQAAAAAAAAACAAAAAwAAAAQAAIAFAAAA";
    auto read = ReadTiledLayer(map, "Ground", nullptr);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(Flat(read.value()), kSmallMapTiles);
}

TEST(TiledMap, InfiniteMapsPlaceTheirChunksAndExternalTilesetsAreLoaded) {
    // A chunk's x and y are added to the position inside it before the flip to upward y. The first
    // id sits at row -1, giving y = -1 - (-1) = 0. In the second chunk, id 11 is one row below the
    // chunk's top at 3, so row 4 gives y = -5.
    json map = json::parse(R"({
      "type": "map", "orientation": "orthogonal", "infinite": true,
      "layers": [ { "type": "tilelayer", "name": "Ground", "chunks": [
        { "x": -2, "y": -1, "width": 2, "height": 1, "data": [10, 0] },
        { "x": 0, "y": 3, "width": 1, "height": 2, "data": [0, 11] } ] } ],
      "tilesets": [ { "firstgid": 10, "source": "rock.json" } ]
    })");
    std::vector<std::string> asked;
    // Records each source it is asked for, so the test can check both the text passed on and the
    // number of loads.
    auto loader = [&](std::string_view source) -> engine::Result<json> {
        asked.emplace_back(source);
        return json::parse(
            R"({ "name": "rock", "tilecount": 2, "tiles": [ { "id": 1, "class": "rock_top" } ] })");
    };
    auto read = ReadTiledLayer(map, "Ground", loader);
    ASSERT_TRUE(read) << read.error();
    // With firstgid 10, id 10 is tile 0, which has no entry and falls back to "rock:0", while id
    // 11 is tile 1 with a class.
    EXPECT_EQ(Flat(read.value()), (std::vector<Placed>{{-2, 0, "rock:0"}, {0, -5, "rock_top"}}));
    EXPECT_EQ(asked, std::vector<std::string>{"rock.json"});
}

// One failing map. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores; the error is a fragment that the message must contain.
struct BadMap {
    const char* name;
    std::string patch;  // JSON merge patch over SmallMap(); "!" + text replaces the whole map
    const char* error;
};

class TiledMapErrors : public ::testing::TestWithParam<BadMap> {};

// Each case asks for "Ground", so a patch has to keep a readable layer of that name unless the
// layer itself is what is wrong.
TEST_P(TiledMapErrors, NameWhatIsWrongAndReadNothing) {
    const BadMap& c = GetParam();
    json map = SmallMap();
    // In a merge patch a null removes the key and an array replaces the old one whole. That is how
    // the NoLayers case drops "layers", and why a patch to "tilesets" leaves nothing of the
    // original tileset. A patch cannot turn the map into a top-level array, hence the "!" form.
    if (c.patch.starts_with("!"))
        map = json::parse(c.patch.substr(1));
    else
        map.merge_patch(json::parse(c.patch));
    // Always fails, which matters just to the case with an external source: its message must be
    // carried on behind the "tilesets[0]:" prefix.
    auto loader = [](std::string_view source) -> engine::Result<json> {
        return engine::Failure("no tileset \"" + std::string(source) + "\"");
    };
    auto read = ReadTiledLayer(map, "Ground", loader);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
}

// Layer patches rebuild the Ground layer inside its group.
std::string Ground(const std::string& members) {
    // Takes the members that follow the layer's name, without braces. Since the patch replaces the
    // whole "layers" array, nothing of the old layer, such as its data or size, is left over.
    return R"({"layers": [{"type": "group", "name": "Course", "layers": [{"type": "tilelayer", "name": "Ground", )" +
           members + "}]}]}";
}

// The numbers in the messages follow from the input: 3 x 2 needs 6 ids and gets 2; a tileset
// starting at 3 cannot hold id 1; one starting at 1 with 4 tiles ends at id 4, so 5 is past it;
// "AQA=" decodes to 2 bytes, less than one 4-byte id. The Huge case asks for 10^10 cells, more
// than a 32-bit count can hold, and must be refused by its size.
INSTANTIATE_TEST_SUITE_P(
    , TiledMapErrors,
    ::testing::Values(
        BadMap{"NotAnObject", "![1, 2]", "a Tiled map is a JSON object"},
        BadMap{"NotAMap", R"({"type": "tileset"})", "not a Tiled map"},
        BadMap{"Isometric", R"({"orientation": "isometric"})", "only orthogonal maps"},
        BadMap{"NoLayers", R"({"layers": null})", "no \"layers\" list"},
        BadMap{"NoSuchLayer",
               R"({"layers": [{"type": "tilelayer", "name": "Back", "width": 1, "height": 1, "data": [0]}]})",
               "no tile layer named \"Ground\" (tile layers: \"Back\")"},
        BadMap{"Compressed",
               Ground(R"("width": 1, "height": 1, "encoding": "base64", "compression": "zlib", "data": "")"),
               "compressed layer data (zlib) is not read"},
        BadMap{"UnknownEncoding", Ground(R"("width": 1, "height": 1, "encoding": "hex", "data": "00")"),
               "unknown \"encoding\""},
        BadMap{"TooFewIds", Ground(R"("width": 3, "height": 2, "data": [1, 2])"), "2 tile ids for 6 cells"},
        BadMap{"NegativeId", Ground(R"("width": 1, "height": 1, "data": [-1])"),
               "data[0] is -1, not a tile id"},
        BadMap{"TextId", Ground(R"("width": 1, "height": 1, "data": ["1"])"),
               "data[0] is \"1\", not a tile id"},
        BadMap{"NoWidth", Ground(R"("height": 1, "data": [1])"), "\"width\" is missing"},
        BadMap{"NegativeHeight", Ground(R"("width": 1, "height": -4, "data": [1])"), "\"height\" is -4"},
        BadMap{"Huge", Ground(R"("width": 100000, "height": 100000, "data": [])"), "more than"},
        BadMap{"NoTilesetHoldsIt", R"({"tilesets": [{"firstgid": 3, "name": "late", "tilecount": 8}]})",
               "is tile 1, which no tileset holds"},
        BadMap{"PastTheTileset", R"({"tilesets": [{"firstgid": 1, "name": "tiny", "tilecount": 4}]})",
               "is tile 5, past the end of tileset \"tiny\""},
        BadMap{"NoFirstGid", R"({"tilesets": [{"name": "ground"}]})", "tilesets[0]: \"firstgid\" is missing"},
        BadMap{"ExternalMissing", R"({"tilesets": [{"firstgid": 1, "source": "gone.json"}]})",
               "tilesets[0]: no tileset \"gone.json\""},
        BadMap{"BadBase64", Ground(R"("width": 1, "height": 1, "encoding": "base64", "data": "A*AA")"),
               "not valid Base64"},
        BadMap{"Base64Short", Ground(R"("width": 1, "height": 1, "encoding": "base64", "data": "AQA=")"),
               "not a whole number of 4-byte tiles"},
        BadMap{"InfiniteWithoutChunks", R"({"infinite": true})", "needs a \"chunks\" list"},
        BadMap{"InfiniteNotBool", R"({"infinite": "yes"})", "\"infinite\" must be true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

/// The content side: a TileMap field naming a map file, read when content loads.
class TiledLayerSourceTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Content::SetRoot(folder_.path()); }
    // The content root is shared by the process, so it is put back before the temporary folder
    // goes.
    void TearDown() override { engine::Content::SetRoot(KORVEX_CONTENT_DIR); }
    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((folder_ / relative).parent_path());
        std::ofstream(folder_ / relative) << text;
    }
    // Stands in for the scene loader by filling the context that error messages quote; the error
    // test looks for ctx.file in them.
    engine::Result<void> Read(const json& value, TiledLayerSource& out) {
        engine::ReadContext ctx;
        ctx.file = "content/levels/a.scene.json";
        ctx.objectPath = "Terrain";
        ctx.component = "TileMap";
        ctx.field = "tiled";
        return engine::FieldCodec<TiledLayerSource>::Read(value, out, ctx);
    }
    TempFolder folder_;
};

// The map's address is relative to the content root and has no extension, while the tileset's
// source is relative to the map's own folder and keeps its .json.
TEST_F(TiledLayerSourceTest, LoadsTheMapAndTilesetsBesideIt) {
    Write("levels/maps/five.json", R"({"type": "map", "orientation": "orthogonal", "width": 2, "height": 1,
        "layers": [{"type": "tilelayer", "name": "Ground", "width": 2, "height": 1, "data": [1, 2]}],
        "tilesets": [{"firstgid": 1, "source": "ground.json"}]})");
    Write("levels/maps/ground.json",
          R"({"name": "ground", "tilecount": 2, "tiles": [{"id": 1, "class": "ice"}]})");
    TiledLayerSource source;
    auto read = Read(json{{"map", "levels/maps/five"}, {"layer", "Ground"}}, source);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(Flat(source.placements), (std::vector<Placed>{{0, -1, "ground:0"}, {1, -1, "ice"}}));
}

TEST_F(TiledLayerSourceTest, ErrorsNameTheContentAndTheMapFile) {
    const std::string kOneCell =
        R"({"type": "tilelayer", "name": "Ground", "width": 1, "height": 1, "data": [1]})";
    // Each of these maps can be found, so the error has to come from resolving its tileset source:
    // one climbs out of the map's folder with "..", the other names a .tsx file.
    Write("levels/maps/bad.json", R"({"type": "map", "layers": [)" + kOneCell +
                                      R"(], "tilesets": [{"firstgid": 1, "source": "../../secret.json"}]})");
    Write("levels/maps/tsx.json", R"({"type": "map", "layers": [)" + kOneCell +
                                      R"(], "tilesets": [{"firstgid": 1, "source": "ground.tsx"}]})");
    struct Case {
        json value;
        std::string error;
    } cases[] = {
        {json{{"map", "levels/maps/missing"}, {"layer", "Ground"}},
         "no content at address \"levels/maps/missing\""},
        {json{{"map", "levels/maps/bad"}}, "expected {\"map\": address, \"layer\": name}"},
        {json{{"map", "levels/maps/bad"}, {"layer", "Ground"}}, "is not a content address"},
        {json{{"map", "levels/maps/tsx"}, {"layer", "Ground"}}, "must be saved as .json"},
    };
    // Each message must carry two things: the content file that holds the field, and the reason.
    for (const Case& c : cases) {
        TiledLayerSource source;
        auto read = Read(c.value, source);
        ASSERT_FALSE(read) << c.value.dump();
        EXPECT_NE(read.error().find("content/levels/a.scene.json"), std::string::npos) << read.error();
        EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
}

}  // namespace
}  // namespace korvex::test
