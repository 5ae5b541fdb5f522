#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/content/Result.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/EdgeCollider.h"
#include "engine/physics/PolygonCollider.h"
#include "race/Edge.h"
#include "race/MapBuildJob.h"

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// How far along the course any world position is, 0 at the start and 1 at the finish: a grid
/// over the level where each cell holds the progress of the nearest point of the course line
/// that it can see past the blocking lines. Built once per level scene on worker threads and
/// kept while the same scene is replayed; runners read it every frame.
///
/// The course line is an EdgeCollider on the same object; it and the blocking lines are map
/// data only and are destroyed once the map is built (make them triggers that touch nothing).
class MapProgress : public engine::Component {
public:
    /// The map of the current level scene.
    static engine::Ref<MapProgress>& ST();

    /// Container whose children each carry one blocking polyline as an EdgeCollider.
    engine::Ref<engine::GameObject> blockingPoints;
    /// Area covering the playable level; only its world bounding box is used.
    engine::Ref<engine::PolygonCollider> bounds;
    ENGINE_FIELDS(MapProgress, blockingPoints, bounds)

    /// The course line, start to finish, taken from this object when it is created.
    engine::Ref<engine::EdgeCollider> myCollider;
    /// Grid size in cells.
    GridSize mapResolution;
    /// World to cell: cell = (world + offset) * scale, rounded.
    engine::Vec2 conversionOffset;
    engine::Vec2 conversionScale;
    /// The grid may be read; until then every query reads 0.
    bool mapReady = false;

    // Shared by every instance and kept across scenes: replaying a level skips the build.
    /// Bounds of the map last set up.
    static MapBounds& mapBounds();
    /// The last grid built, or reused.
    static ProgressGrid& progressionMap();
    /// Path of the scene `progressionMap` was built for; empty when it may not be reused.
    static std::string& mapName();

    /// Grids larger than this are refused: a course file must not be able to exhaust memory.
    static constexpr double kMaxCells = 1 << 24;
    static constexpr int kMaxCellsPerAxis = 1 << 16;
    /// Course coordinates beyond this are refused, which keeps every distance finite.
    static constexpr float kMaxCoordinate = 1e6f;

    /// The grid value at a world position: 0 before the map is ready, 1 outside the grid.
    float GetProgress(float x, float y) const;
    /// Race progress of a runner at a world position in the current race (laps from Game::ST(), none
    /// without one): carrying the key, the way back counts from 0.5 to 1; with laps, completed
    /// laps count whole. `force0` measures as if at the start.
    float GetProgress(float x, float y, bool key, int laps, bool force0) const;
    /// The race progress formula on a map value `p`.
    static float RaceProgress(float p, bool key, int laps, int totalLaps);

    /// Sets up the world-to-cell conversion and lets the grid be read.
    void Initialize();
    /// Writes the grid as a picture to <data folder>/Debug/Progress Maps/<scene name>.png, hue by
    /// progress and black where "Scenario" geometry is; returns the file written.
    engine::Result<std::string> GenerateMapPreview() const;

    /// A build is running for this map.
    bool IsGenerating() const { return job_ != nullptr; }

    /// Grid size for bounds of `size`: two cells per unit on small levels, one on large ones,
    /// never below one cell.
    static GridSize ResolutionFor(engine::Vec2 size);
    /// The course points placed at `origin`, measured along the line.
    static std::vector<Edge> MakeEdges(const std::vector<engine::Vec2>& points, engine::Vec2 origin);

    /// The point of segment p1-p2 nearest to `pos`.
    static engine::Vec2 GetPositionOnSegment(engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 pos) {
        return SegmentFrame::Of(p1, p2).Closest(pos);
    }
    /// Whether segments a and b cross, by orientation tests; collinear ones never do, and one
    /// that ends on the other counts only when it comes from the left of it.
    static bool LineSegmentsIntersect(engine::Vec2 a1, engine::Vec2 a2, engine::Vec2 b1, engine::Vec2 b2) {
        return Left(a1, b1, b2) != Left(a2, b1, b2) && Left(a1, a2, b1) != Left(a1, a2, b2);
    }
    /// Whether the link a-b crosses any segment of the blocking polylines.
    static bool LinkBlocked(const std::vector<std::vector<engine::Vec2>>& blockPoints, engine::Vec2 a,
                            engine::Vec2 b) {
        for (const auto& line : blockPoints)
            for (size_t i = 1; i < line.size(); ++i)
                if (LineSegmentsIntersect(a, b, line[i - 1], line[i])) return true;
        return false;
    }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    static bool Left(engine::Vec2 p, engine::Vec2 q, engine::Vec2 r) {
        return (q.x - p.x) * (r.y - p.y) > (q.y - p.y) * (r.x - p.x);
    }

    /// Starts the build, or finishes at once when the grid can be reused or needs none.
    void Generate(std::vector<std::vector<engine::Vec2>> blockPoints);
    /// The map is built: make it readable and drop the course data.
    void Finish();
    std::string SceneKey() const;

    std::unique_ptr<MapBuildJob> job_;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

/// Registers MapProgress with the content registry.
void RegisterMapProgress(engine::ComponentRegistry& registry);

}  // namespace korvex
