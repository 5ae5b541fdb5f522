/*
 * Turns a level's course line and blocking lines into a grid of progress values and answers
 * lookups by world position. OnStart measures the bounds, sizes the grid and gathers the blocking
 * lines; Generate then reuses the shared grid, stores zeros or starts a build job that OnFrame
 * polls. All three ways end in Finish, which sets the world-to-cell conversion and destroys the
 * course data, while an error return leaves mapReady false, so lookups read 0. Bounds, grid and
 * scene path are shared state that outlasts the component, but resolution and conversion belong to
 * the instance and are worked out again on each start.
 */
#include "race/MapProgress.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFile.h"
#include "race/Game.h"

namespace korvex {

// mapName is the reuse key for progressionMap, so whoever replaces the grid must set the name with
// it. mapBounds is measured again on each start, even when the grid is then reused.
struct MapProgress::Statics {
    engine::Ref<MapProgress> ST;
    MapBounds mapBounds;
    ProgressGrid progressionMap;
    std::string mapName;
};

auto MapProgress::ST() -> engine::Ref<MapProgress>& {
    return engine::EngineState<Statics>().ST;
}
auto MapProgress::mapBounds() -> MapBounds& {
    return engine::EngineState<Statics>().mapBounds;
}
auto MapProgress::progressionMap() -> ProgressGrid& {
    return engine::EngineState<Statics>().progressionMap;
}
auto MapProgress::mapName() -> std::string& {
    return engine::EngineState<Statics>().mapName;
}

using engine::Vec2;

namespace {

// Levels up to this area get two cells per unit; larger ones one, to bound the build.
constexpr float kFineAreaLimit = 16384.0f;

std::string PathOf(const engine::GameObject& object) {
    std::string path = object.name();
    for (const engine::GameObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

bool Usable(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= MapProgress::kMaxCoordinate &&
           std::fabs(p.y) <= MapProgress::kMaxCoordinate;
}

// An empty list passes, so callers that need points must check the count themselves.
bool Usable(const std::vector<Vec2>& points) {
    return std::all_of(points.begin(), points.end(), [](Vec2 p) { return Usable(p); });
}

int CellsAlong(float extent, int perUnit) {
    // The fraction is dropped before multiplying: 10.7 units at two cells per unit give 20 cells,
    // not 21.
    double cells = perUnit * std::trunc(static_cast<double>(extent));
    // Written as a negation so that NaN also ends up as one cell, like extents under one unit.
    if (!(cells >= 1)) return 1;
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    return cells >= INT_MAX ? INT_MAX : static_cast<int>(cells);
}

std::optional<MapBounds> WorldBox(const engine::PolygonCollider& area) {
    if (area.points.empty()) return std::nullopt;
    const engine::Pose2D pose = area.transform().WorldPose();
    // Starts from the first point instead of zero, or a level far from the origin would get a box
    // stretched to reach it.
    Vec2 min = pose.Apply(area.points.front() + area.offset), max = min;
    for (Vec2 local : area.points) {
        Vec2 p = pose.Apply(local + area.offset);
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    if (!Usable(min) || !Usable(max)) return std::nullopt;
    return MapBounds::FromCorners(min, max);
}

// Hue at full saturation and brightness, hue 0 and 1 both red.
engine::Rgba8 HueColor(float hue) {
    // Six sectors of the colour wheel, with f the position inside one. Hue 0.25 gives h = 1.5, so
    // sector 1 and f = 0.5, which is {0.5, 1, 0}. A hue that is not finite is drawn as red.
    float h = std::isfinite(hue) ? engine::math::Clamp01(hue) * 6.0f : 0.0f;
    float sector = std::floor(h);
    float f = h - sector;
    engine::Color c;
    // Hue 1 gives sector 6, which the remainder folds back to sector 0 with f = 0, hence red
    // again.
    switch (static_cast<int>(sector) % 6) {
        case 0:
            c = {1, f, 0, 1};
            break;
        case 1:
            c = {1 - f, 1, 0, 1};
            break;
        case 2:
            c = {0, 1, f, 1};
            break;
        case 3:
            c = {0, 1 - f, 1, 1};
            break;
        case 4:
            c = {f, 0, 1, 1};
            break;
        default:
            c = {1, 0, 1 - f, 1};
            break;
    }
    return engine::ToRgba8(c);
}

// Separators in a scene name would otherwise be read as folders: "Day/Race:1" becomes
// "Day_Race_1".
std::string FileNameFor(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return ch == '/' || ch == '\\' || ch == ':'; }, '_');
    return name.empty() ? std::string("Untitled") : name;
}

}  // namespace

// The instance created last becomes the one ST() returns. A missing EdgeCollider is not reported
// here; it reaches Generate as a course line with no points.
void MapProgress::OnCreate() {
    ST() = RefTo<MapProgress>();
    if (auto* line = GetComponent<engine::EdgeCollider>()) myCollider = line->RefTo<engine::EdgeCollider>();
}

void MapProgress::OnStart() {
    const std::string where = "MapProgress on \"" + PathOf(gameObject()) + "\"";
    if (!bounds) {
        engine::Log::Warning(where + ": no bounds set, so there is no progress map (progress reads 0)");
        return;
    }
    std::optional<MapBounds> box = WorldBox(*bounds);
    if (!box) {
        engine::Log::Error(where + ": the bounds have no points or lie beyond " +
                           std::to_string(static_cast<long>(kMaxCoordinate)) +
                           " units, so there is no progress map (progress reads 0)");
        return;
    }
    // Stored before the grid can be reused or built, because the size, the build input and
    // Initialize all read the shared bounds.
    mapBounds() = *box;
    mapResolution = ResolutionFor(mapBounds().size);
    // The product is taken in double since two axes at their limit would overflow int. Both limits
    // are needed: 5000 x 5000 cells pass the axis check but exceed 16777216 in total, while 4096 x
    // 4096 is just allowed.
    if (mapResolution.x > kMaxCellsPerAxis || mapResolution.y > kMaxCellsPerAxis ||
        static_cast<double>(mapResolution.x) * mapResolution.y > kMaxCells) {
        engine::Log::Error(where + ": bounds of " + std::to_string(mapBounds().size.x) + " x " +
                           std::to_string(mapBounds().size.y) + " units need a grid of " +
                           std::to_string(mapResolution.x) + " x " + std::to_string(mapResolution.y) +
                           " cells, too large; there is no progress map (progress reads 0)");
        return;
    }

    std::vector<std::vector<Vec2>> blockPoints;
    // Without a container the map is simply built with no blocking lines.
    if (engine::GameObject* container = blockingPoints.Get()) {
        for (const auto& child : container->children()) {
            auto* line = child->GetComponent<engine::EdgeCollider>();
            if (!line) {
                engine::Log::Warning(where + ": blocking line \"" + PathOf(*child) +
                                     "\" has no EdgeCollider; skipped");
                continue;
            }
            // Line points are moved by the child's position alone; its rotation and scale play no
            // part, unlike the bounds, which go through the whole world pose. Point (1, 2) on a
            // child at (10, 0) becomes (11, 2).
            const Vec2 at = child->transform().position2D();
            std::vector<Vec2> points;
            points.reserve(line->points.size());
            for (Vec2 p : line->points) points.push_back(p + at);
            // One bad blocking line costs only that line, whereas a bad course line in Generate
            // stops the whole map.
            if (Usable(points))
                blockPoints.push_back(std::move(points));
            else
                engine::Log::Error(where + ": blocking line \"" + PathOf(*child) +
                                   "\" has points that are not numbers or out of range; skipped");
            // The points were copied above, so the collider can go whether or not the line was
            // accepted.
            engine::Destroy(line);
        }
    }
    Generate(std::move(blockPoints));
}

void MapProgress::Generate(std::vector<std::vector<Vec2>> blockPoints) {
    const std::string key = SceneKey();
    // A scene without a path has an empty key and is never matched, so it is built each time. The
    // resolution is compared too, because a grid of another size would not fit the conversion
    // computed from mapResolution.
    if (!key.empty() && mapName() == key && !progressionMap().empty() &&
        progressionMap().resolution == mapResolution) {
        Finish();
        return;
    }

    const std::string where = "MapProgress on \"" + PathOf(gameObject()) + "\"";
    std::vector<Edge> edges;
    if (engine::EdgeCollider* line = myCollider.Get()) {
        if (!Usable(line->points) || !Usable(transform().position2D())) {
            engine::Log::Error(where +
                               ": the course line has points that are not numbers or out of range, "
                               "so there is no progress map (progress reads 0)");
            return;
        }
        // Left empty when there is no collider, which the size check below handles together with a
        // line of one point.
        edges = MakeEdges(line->points, transform().position2D());
    }
    if (edges.size() < 2) {
        engine::Log::Warning(where + ": the course line has " + std::to_string(edges.size()) +
                             " points, at least 2 are needed; progress reads 0 on the whole map");
        // The zero grid is stored under the scene's key like a built one, so replaying the scene
        // can take the reuse path above.
        progressionMap() = ProgressGrid::Zeros(mapResolution);
        mapName() = key;
        Finish();
        return;
    }

    // The job gets its own copy of the bounds and takes over the edges and blocking points, so it
    // does not depend on colliders or shared state while it runs.
    job_ = std::make_unique<MapBuildJob>(
        MapBuildInput{mapBounds(), mapResolution, std::move(edges), std::move(blockPoints)});
    job_->Start();
}

void MapProgress::OnFrame() {
    // Runs before the early return, so jobs retired by earlier scenes are still reaped when this
    // map has nothing to build.
    MapBuildJob::ReapRetired();
    if (!job_ || !job_->IsDone()) return;
    // The grid must be taken before the job is released, and the key is set only after the new
    // grid is in place.
    progressionMap() = job_->TakeGrid();
    job_.reset();
    mapName() = SceneKey();
    Finish();
}

void MapProgress::OnDestroy() {
    // Leaving the scene mid-build: the job's own cells go with it, nothing reaches the shared grid.
    if (job_) MapBuildJob::Retire(std::move(job_));
}

void MapProgress::Finish() {
    Initialize();
    if (engine::EdgeCollider* line = myCollider.Get()) engine::Destroy(line);
    if (engine::GameObject* container = blockingPoints.Get()) engine::Destroy(container);
}

// Offset and scale map the box onto the grid. With min (-20, -5), size 40 x 10 and 80 x 20 cells,
// the offset is (20, 5) and the scale 2, so world (0, 0) falls on cell (40, 10). Using the real
// cell count keeps a truncated grid stretched over the whole box: 20 cells over 10.7 units scale
// by about 1.87.
void MapProgress::Initialize() {
    const Vec2 min = mapBounds().min();
    conversionOffset = {-min.x, -min.y};
    conversionScale = {static_cast<float>(mapResolution.x) / mapBounds().size.x,
                       static_cast<float>(mapResolution.y) / mapBounds().size.y};
    mapReady = true;
}

std::string MapProgress::SceneKey() const {
    const engine::Scene* scene = gameObject().scene();
    return scene ? scene->path() : std::string();
}

float MapProgress::GetProgress(float x, float y) const {
    if (!mapReady) return 0;
    // nearbyint in the default rounding mode: halves go to the even cell.
    const float cx = std::nearbyint((x + conversionOffset.x) * conversionScale.x);
    const float cy = std::nearbyint((y + conversionOffset.y) * conversionScale.y);
    const GridSize size = progressionMap().resolution;
    // Compared as floats before any cast, so far positions never overflow int. NaN fails the test
    // and reads 1, like any position outside; -0.5 rounds to zero and still counts as cell 0.
    if (!(cx >= 0 && cx < static_cast<float>(size.x) && cy >= 0 && cy < static_cast<float>(size.y))) return 1;
    return progressionMap().At(static_cast<int>(cx), static_cast<int>(cy));
}

float MapProgress::GetProgress(float x, float y, bool key, int laps, bool force0) const {
    // With the key held, force0 therefore yields 1, since the way back ends at the start.
    const float p = force0 ? 0.0f : GetProgress(x, y);
    const Game* game = Game::ST().Get();
    return RaceProgress(p, key, laps, game ? game->totalLaps : 0);
}

float MapProgress::RaceProgress(float p, bool key, int laps, int totalLaps) {
    // The key takes precedence and laps are ignored: p = 1 gives 0.5, p = 0.25 gives 0.875 and p =
    // 0 gives 1.
    if (key) return ((1 - p) + 1) * 0.5f;
    if (totalLaps <= 0) return p;
    // Halfway round the second of three laps is (0.5 + 1) / 3 = 0.5. The check above keeps the
    // divisor positive.
    return (p + static_cast<float>(laps)) / static_cast<float>(totalLaps);
}

GridSize MapProgress::ResolutionFor(Vec2 size) {
    // The limit equals 128 x 128 units, which gives 256 x 256 cells; 200 x 100 units lie above it
    // and give 200 x 100 cells.
    const int perUnit = size.x * size.y <= kFineAreaLimit ? 2 : 1;
    return {CellsAlong(size.x, perUnit), CellsAlong(size.y, perUnit)};
}

// Two passes, because progress needs the total length, known only after the first. Points (0, 0),
// (3, 4), (3, 10) lie at distances 0, 5 and 11, so the middle one has progress 5/11. Width is the
// length of the segment that follows a point; the last point has none and keeps its default.
std::vector<Edge> MapProgress::MakeEdges(const std::vector<Vec2>& points, Vec2 origin) {
    std::vector<Edge> edges(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        edges[i].pos = points[i] + origin;
        if (i > 0) edges[i].distance = edges[i - 1].distance + (edges[i].pos - edges[i - 1].pos).Length();
    }
    if (edges.empty()) return edges;
    const float total = edges.back().distance;
    for (size_t i = 0; i < edges.size(); ++i) {
        // A line of repeated points has no length to divide by: it is all start.
        edges[i].progress = total > 0 ? edges[i].distance / total : 0.0f;
        if (i + 1 < edges.size()) edges[i].width = edges[i + 1].distance - edges[i].distance;
    }
    return edges;
}

// Draws one pixel per cell and casts one ray for each, all within the call, so a large grid takes
// correspondingly long.
engine::Result<std::string> MapProgress::GenerateMapPreview() const {
    if (progressionMap().empty())
        return engine::Failure("progress map preview: there is no progress map yet");
    const GridSize size = progressionMap().resolution;
    engine::Image image(size.x, size.y);
    engine::PhysicsWorld& world = engine::PhysicsWorld::Current();
    const uint32_t scenario = engine::LayerMask::Layer(engine::Layers::NameToLayer("Scenario"));
    const Vec2 min = mapBounds().min();
    for (int x = 0; x < size.x; ++x) {
        for (int y = 0; y < size.y; ++y) {
            // The inverse of the lookup conversion: cell 40 of 80 over a box from -20 with width
            // 40 is world x = 0.
            const Vec2 p{min.x + (static_cast<float>(x) / static_cast<float>(size.x)) * mapBounds().size.x,
                         min.y + (static_cast<float>(y) / static_cast<float>(size.y)) * mapBounds().size.y};
            // A ray this short serves as a test of whether there is geometry at the point itself.
            const bool solid = world.RayCastFirst(p, {0, 1}, 0.001f, scenario).has_value();
            // Image rows run top down, world y up.
            image.Set(x, size.y - 1 - y,
                      solid ? engine::Rgba8{0, 0, 0, 255} : HueColor(progressionMap().At(x, y)));
        }
    }
    const engine::Scene* scene = gameObject().scene();
    const std::filesystem::path file = engine::DataFolder() / "Debug" / "Progress Maps" /
                                       (FileNameFor(scene ? scene->name() : std::string()) + ".png");
    std::error_code error;
    // The error_code form reports failure without throwing, and a folder that already exists is
    // not an error.
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return engine::Failure("progress map preview: cannot make folder \"" + file.parent_path().string() +
                               "\": " + error.message());
    engine::Result<void> written = engine::WritePng(image, file);
    if (!written) return engine::Failure(written.error());
    return file.string();
}

void RegisterMapProgress(engine::ComponentRegistry& registry) {
    registry.Register<MapProgress>("MapProgress");
}

}  // namespace korvex
