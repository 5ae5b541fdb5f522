#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Math.h"
#include "race/Edge.h"

namespace korvex {

/// Cells of a progress map along x and y.
struct GridSize {
    int x = 0;
    int y = 0;
    constexpr bool operator==(const GridSize&) const = default;
};

/// An axis-aligned box kept as centre and size; its corners are derived from those, so every
/// user of the box sees the same corner.
struct MapBounds {
    engine::Vec2 center;
    engine::Vec2 size;

    engine::Vec2 min() const { return center - size * 0.5f; }
    engine::Vec2 max() const { return center + size * 0.5f; }
    static MapBounds FromCorners(engine::Vec2 min, engine::Vec2 max) {
        return {(min + max) * 0.5f, max - min};
    }
};

/// The progress of every cell of a map, indexed [x][y].
struct ProgressGrid {
    GridSize resolution;
    /// Column after column: cell (x, y) is at x * resolution.y + y.
    std::vector<float> cells;

    bool empty() const { return cells.empty(); }
    /// @warning (x, y) must be inside the resolution.
    float At(int x, int y) const { return cells[Index(x, y)]; }
    size_t Index(int x, int y) const {
        return static_cast<size_t>(x) * static_cast<size_t>(resolution.y) + static_cast<size_t>(y);
    }
    /// A grid of `size` holding 0 everywhere.
    static ProgressGrid Zeros(GridSize size) {
        return {size, std::vector<float>(static_cast<size_t>(size.x) * static_cast<size_t>(size.y), 0.0f)};
    }
};

/// Cells [x0, x1) x [y0, y1) of a grid: the share of one worker.
struct MapArea {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    constexpr bool operator==(const MapArea&) const = default;
};

/// A course segment with its direction worked out once. Every closest-point query of the map goes
/// through Closest, so the cached direction and a fresh one give the very same bits.
struct SegmentFrame {
    engine::Vec2 p1;
    engine::Vec2 p2;
    engine::Vec2 dir;  ///< unit vector from p1 to p2; zero for a zero-length segment
    float lengthSquared = 0;

    static SegmentFrame Of(engine::Vec2 p1, engine::Vec2 p2) {
        engine::Vec2 d = p2 - p1;
        float lengthSquared = d.LengthSquared();
        float length = std::sqrt(lengthSquared);
        return {p1, p2, length > 0 ? d / length : engine::Vec2{}, lengthSquared};
    }
    /// The point of the segment nearest to `pos`; a zero-length segment is its start point.
    engine::Vec2 Closest(engine::Vec2 pos) const {
        if (lengthSquared == 0) return p1;
        float t = engine::Vec2::Dot(pos - p1, dir);
        if (t < 0) return p1;
        if (lengthSquared < t * t) return p2;
        return p1 + dir * t;
    }
};

/// Everything a build reads. It is copied into the job, so nothing the scene does afterwards
/// reaches the workers.
struct MapBuildInput {
    MapBounds bounds;
    GridSize resolution;
    std::vector<Edge> edges;
    std::vector<std::vector<engine::Vec2>> blockPoints;
};

/// One build of a progress map on nine worker threads. The job owns its cells and its counter:
/// one dropped half way (its scene was left) can never write into another map or finish it.
/// Start, poll, take and cancel from one thread (the main thread).
class MapBuildJob {
public:
    static constexpr int kWorkers = 9;

    explicit MapBuildJob(MapBuildInput input);
    /// Cancels and joins the workers: only quick once IsDone, hence Retire.
    ~MapBuildJob();
    MapBuildJob(const MapBuildJob&) = delete;
    MapBuildJob& operator=(const MapBuildJob&) = delete;

    /// Starts one worker per tile of Tiles(), in that order; on this thread instead while a
    /// WorkersOnThisThread lives here.
    void Start();
    /// While one lives, jobs started on this thread fill their tiles right there. A batch of races
    /// already runs one race a core: nine more threads a race would only contend for them.
    class WorkersOnThisThread {
    public:
        WorkersOnThisThread();
        ~WorkersOnThisThread();
        WorkersOnThisThread(const WorkersOnThisThread&) = delete;
        WorkersOnThisThread& operator=(const WorkersOnThisThread&) = delete;

    private:
        bool outer_;
    };
    /// Workers still running; kWorkers before Start.
    int OpenThreads() const { return openThreads_.load(std::memory_order_acquire); }
    /// Every worker has left; the cells they wrote are visible to the caller from here on.
    bool IsDone() const { return OpenThreads() == 0; }
    /// Makes the workers stop at their next column; the grid is then incomplete.
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool IsCancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    /// The finished grid; empty unless IsDone and not cancelled. Leaves the job without one.
    ProgressGrid TakeGrid();

    /// The nine worker tiles, three columns of three rows, the thirds computed in float.
    static std::array<MapArea, kWorkers> Tiles(GridSize resolution);
    /// The whole grid on the calling thread, with the search the workers use.
    static ProgressGrid BuildOnThisThread(const MapBuildInput& input);
    /// The whole grid on the calling thread by the plain search: every segment measured for
    /// every cell, the nearest picked again after each blocked link. What the workers must
    /// reproduce bit for bit; slow.
    static ProgressGrid BuildReference(const MapBuildInput& input);

    /// Parks a cancelled job until its workers have left, so dropping a build never waits on
    /// them. Main thread only, like ReapRetired.
    static void Retire(std::unique_ptr<MapBuildJob> job);
    /// Frees the retired jobs whose workers are done; returns how many are still parked.
    static size_t ReapRetired();

    /// The course prepared for the search (defined with it).
    struct Course;

private:
    void GenerateArea(MapArea area);

    MapBuildInput input_;
    std::unique_ptr<const Course> course_;
    ProgressGrid grid_;
    std::vector<std::thread> workers_;
    std::atomic<int> openThreads_{kWorkers};
    std::atomic<bool> cancelled_{false};
    bool started_ = false;
};

}  // namespace korvex
