// Load-time cost of tile terrain for a 400-column hilly course with caves (about 4 800 cells):
// deciding every cell (the Standard stage, then the two Force passes of a forcing terrain), and
// merging the solid cells into chain outlines. Also the per-frame band of an open sprite shape
// of 200 points, which is rebuilt every frame while its collider updates.
// Aim: a whole course's terrain decided and outlined in well under a frame (16 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "race/TileMap.h"
#include "race/terrain/OmniTerrain.h"
#include "race/terrain/SpriteShapeOpenCollider.h"
#include "race/terrain/TileOutline.h"

namespace {

using VelmorLib::Utils::OmniTerrain;

constexpr int kWidth = 400;

int Surface(int x) {
    return 12 + static_cast<int>(std::lround(6 * std::sin(x * 0.07) + 3 * std::sin(x * 0.23)));
}

std::vector<korvex::TilePlacement> Hills() {
    std::vector<korvex::TilePlacement> cells;
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < Surface(x); ++y)
            // A cave every 40 columns, so the outline has holes too.
            if (!(x % 40 > 15 && x % 40 < 22 && y > 3 && y < 7)) cells.push_back({{x, y}, "terrain/bench"});
    return cells;
}

OmniTerrain Terrain(bool force) {
    OmniTerrain terrain;
    terrain.tiles.resize(OmniTerrain::kTileCount);
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22})
        terrain.tiles[static_cast<size_t>(id)].sprite = std::to_string(id);
    terrain.tiles[2].variations = {{"tufts", 30}};
    if (force) {
        terrain.fallbackForce = VelmorLib::Utils::FallbackForce::Both;
        terrain.forceHorizontal = terrain.forceVertical = true;
    }
    return terrain;
}

void DecideEveryCell(benchmark::State& state) {
    const OmniTerrain terrain = Terrain(state.range(0) != 0);
    auto object = engine::GameObject::Create("Terrain");
    auto* map = object->AddComponent<korvex::TileMap>();
    map->terrains = {engine::AssetRef<OmniTerrain>("terrain/bench", &terrain)};
    map->tiles = Hills();
    for (auto _ : state) {
        map->RefreshAllTiles();
        benchmark::DoNotOptimize(map->GetTileData({10, 3}));
    }
    state.counters["cells"] = static_cast<double>(map->tiles.size());
}
BENCHMARK(DecideEveryCell)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void OutlineEveryCell(benchmark::State& state) {
    std::vector<korvex::TileCell> cells;
    for (const auto& p : Hills()) cells.push_back({p.cell[0], p.cell[1]});
    size_t loops = 0;
    for (auto _ : state) {
        auto outlines = korvex::TileOutlines(cells, 1);
        loops = outlines.size();
        benchmark::DoNotOptimize(outlines);
    }
    state.counters["loops"] = static_cast<double>(loops);
}
BENCHMARK(OutlineEveryCell)->Unit(benchmark::kMillisecond);

void OpenShapeBand(benchmark::State& state) {
    std::vector<engine::Vec2> path;
    for (int i = 0; i < 200; ++i) path.push_back({i * 0.5f, std::sin(i * 0.3f) * 2});
    for (auto _ : state) benchmark::DoNotOptimize(korvex::OpenPathBand(path, 0.1f, 0.2f));
}
BENCHMARK(OpenShapeBand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
