#include "race/MapBuildJob.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>

#include "engine/platform/Log.h"
#include "race/MapProgress.h"

namespace korvex {

using engine::Vec2;

namespace {

// What a rejected segment's distance becomes, so the next choice passes it over.
constexpr float kRejected = std::numeric_limits<float>::max();
// Consecutive segments boxed together for the search; a course point every unit or so makes a
// box a few units wide, small enough to rule out most of the course with one test.
constexpr int kSegmentsPerBox = 8;

struct SegmentBox {
    Vec2 min;
    Vec2 max;
    int first = 0;
    int end = 0;
};

// Interpolates by distance along the segment, with the start edge's width as its length: progress
// 0.2 to 0.4, width 4 and a closest point 1 unit along give 0.25.
float CellValue(const std::vector<Edge>& edges, int segment, Vec2 closest) {
    const Edge& from = edges[static_cast<size_t>(segment)];
    const Edge& to = edges[static_cast<size_t>(segment) + 1];
    // A zero-length segment (a repeated point) has nowhere to interpolate.
    if (!(from.width > 0)) return from.progress;
    return engine::math::Lerp(from.progress, to.progress, (closest - from.pos).Length() / from.width);
}

// Samples a cell at its lower corner, not its centre: with 100 cells over 50 units, x = 10 lies 5
// units from min.x and the last column half a unit short of the far side.
Vec2 CellPoint(const MapBuildInput& input, Vec2 min, int x, int y) {
    return {min.x + (static_cast<float>(x) / static_cast<float>(input.resolution.x)) * input.bounds.size.x,
            min.y + (static_cast<float>(y) / static_cast<float>(input.resolution.y)) * input.bounds.size.y};
}

// N points make N - 1 segments; testing the size first keeps an empty list from giving -1.
int SegmentCount(const MapBuildInput& input) {
    return input.edges.size() < 2 ? 0 : static_cast<int>(input.edges.size()) - 1;
}

}  // namespace

/// The course prepared for the search: segment frames and boxes of consecutive segments.
struct MapBuildJob::Course {
    // Keeps a reference to the input, which must therefore outlive the Course and stay unchanged.
    explicit Course(const MapBuildInput& in) : input(in), min(in.bounds.min()) {
        int segments = SegmentCount(in);
        frames.reserve(static_cast<size_t>(segments));
        // Cell points lie inside the bounds, so the corners count towards the largest coordinate
        // along with the course points. An extent of 999 gives a margin of 0.01.
        float extent = std::max(
            {std::fabs(min.x), std::fabs(min.y), std::fabs(in.bounds.max().x), std::fabs(in.bounds.max().y)});
        for (int s = 0; s < segments; ++s) {
            const Vec2 a = in.edges[static_cast<size_t>(s)].pos, b = in.edges[static_cast<size_t>(s) + 1].pos;
            frames.push_back(SegmentFrame::Of(a, b));
            extent = std::max({extent, std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
        }
        // The last box may be short: 20 segments give [0, 8), [8, 16) and [16, 20).
        for (int first = 0; first < segments; first += kSegmentsPerBox) {
            // Both corners start at a real point of the box; starting from zero would stretch
            // every box to the origin.
            SegmentBox box{frames[static_cast<size_t>(first)].p1, frames[static_cast<size_t>(first)].p1,
                           first, std::min(first + kSegmentsPerBox, segments)};
            for (int s = first; s < box.end; ++s) {
                for (Vec2 p : {frames[static_cast<size_t>(s)].p1, frames[static_cast<size_t>(s)].p2}) {
                    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
                    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
                }
            }
            boxes.push_back(box);
        }
        // A box's distance must never exceed the float distance of a segment inside it, or the
        // search could skip the one the plain search picks. Float error in both is a few ulps
        // of the largest coordinate; this leaves a wide berth.
        margin = 1e-5f * (extent + 1.0f);
    }

    const MapBuildInput& input;
    Vec2 min;
    std::vector<SegmentFrame> frames;
    std::vector<SegmentBox> boxes;
    float margin = 0;
};

namespace {

/// One worker's search: finds the segments in order of (distance, index), the order the plain
/// search picks them in, measuring only those near enough to be next.
class Search {
public:
    explicit Search(const MapBuildJob::Course& course)
        : course_(course), boxDistance_(course.boxes.size()), boxOpen_(course.boxes.size()) {
        found_.reserve(4 * kSegmentsPerBox);
    }

    // Returns 0 for a course without segments. The scratch lists are refilled for each cell but
    // keep their capacity, so a Search must not be shared between threads.
    float Cell(Vec2 p) {
        const int segments = static_cast<int>(course_.frames.size());
        if (segments == 0) return 0;
        found_.clear();
        for (size_t k = 0; k < course_.boxes.size(); ++k) {
            const SegmentBox& box = course_.boxes[k];
            // Per axis the gap is 0 while p is within the box's span: for a span of 2 to 5, p at 1
            // gives 1, p at 3 gives 0 and p at 7 gives 2.
            float dx = std::max({box.min.x - p.x, 0.0f, p.x - box.max.x});
            float dy = std::max({box.min.y - p.y, 0.0f, p.y - box.max.y});
            // May turn negative when p is in or near the box; it is only compared as a lower
            // bound, so that does no harm.
            boxDistance_[k] = std::sqrt(dx * dx + dy * dy) - course_.margin;
            boxOpen_[k] = 1;
        }
        int chosen = -1;
        // Each round rejects at most one segment, so Next still has one to return in every round.
        // If all links are blocked, the last one tried, the farthest, supplies the value.
        for (int choice = 0; choice < segments; ++choice) {
            chosen = Next(p);
            if (!MapProgress::LinkBlocked(course_.input.blockPoints,
                                          found_[static_cast<size_t>(chosen)].closest, p))
                break;
            found_[static_cast<size_t>(chosen)].rejected = true;
        }
        const Candidate& c = found_[static_cast<size_t>(chosen)];
        return CellValue(course_.input.edges, c.segment, c.closest);
    }

private:
    struct Candidate {
        Vec2 closest;
        float distance = 0;
        int segment = 0;
        bool rejected = false;
    };

    // The first unrejected segment by (distance, index). A measured one is known to be first once
    // it is nearer than every box not yet opened; otherwise the nearest box is opened.
    int Next(Vec2 p) {
        for (;;) {
            int best = -1;
            for (size_t i = 0; i < found_.size(); ++i) {
                const Candidate& c = found_[i];
                if (c.rejected) continue;
                if (best < 0) {
                    best = static_cast<int>(i);
                    continue;
                }
                const Candidate& b = found_[static_cast<size_t>(best)];
                // Candidates stand in the order their boxes were opened, not in course order, so
                // equal distances need the explicit index test to match the plain search.
                if (c.distance < b.distance || (c.distance == b.distance && c.segment < b.segment))
                    best = static_cast<int>(i);
            }
            int nearest = -1;
            for (size_t k = 0; k < boxDistance_.size(); ++k)
                if (boxOpen_[k] &&
                    (nearest < 0 || boxDistance_[k] < boxDistance_[static_cast<size_t>(nearest)]))
                    nearest = static_cast<int>(k);
            // With every box opened, all segments are measured and the best candidate needs no
            // further proof.
            if (nearest < 0) return best;
            // The comparison is strict: a box whose bound equals the best distance could still
            // hold an equally near segment with a lower index, so it is opened first.
            if (best >= 0 &&
                found_[static_cast<size_t>(best)].distance < boxDistance_[static_cast<size_t>(nearest)])
                return best;
            Open(static_cast<size_t>(nearest), p);
        }
    }

    // Closing the box first means its segments are measured once per cell, however many choices
    // get rejected.
    void Open(size_t k, Vec2 p) {
        boxOpen_[k] = 0;
        const SegmentBox& box = course_.boxes[k];
        for (int s = box.first; s < box.end; ++s) {
            Vec2 closest = course_.frames[static_cast<size_t>(s)].Closest(p);
            found_.push_back({closest, (closest - p).Length(), s, false});
        }
    }

    const MapBuildJob::Course& course_;
    std::vector<float> boxDistance_;
    std::vector<unsigned char> boxOpen_;
    std::vector<Candidate> found_;
};

/// The plain search, kept as written so the fast one has something to be checked against.
class ReferenceSearch {
public:
    explicit ReferenceSearch(const MapBuildInput& input)
        : input_(input), closest_(static_cast<size_t>(SegmentCount(input))), distance_(closest_.size()) {}

    float Cell(Vec2 p) {
        const int segments = SegmentCount(input_);
        if (segments == 0) return 0;
        for (int s = 0; s < segments; ++s) {
            const size_t i = static_cast<size_t>(s);
            closest_[i] = MapProgress::GetPositionOnSegment(input_.edges[i].pos, input_.edges[i + 1].pos, p);
            distance_[i] = (closest_[i] - p).Length();
        }
        int chosen = 0;
        for (int choice = 0; choice < segments; ++choice) {
            chosen = 0;
            // Strict less-than keeps the lowest index among equal distances, the tie rule
            // Search::Next follows.
            for (int s = 1; s < segments; ++s)
                if (distance_[static_cast<size_t>(s)] < distance_[static_cast<size_t>(chosen)]) chosen = s;
            if (!MapProgress::LinkBlocked(input_.blockPoints, closest_[static_cast<size_t>(chosen)], p))
                break;
            distance_[static_cast<size_t>(chosen)] = kRejected;
        }
        return CellValue(input_.edges, chosen, closest_[static_cast<size_t>(chosen)]);
    }

private:
    const MapBuildInput& input_;
    std::vector<Vec2> closest_;
    std::vector<float> distance_;
};

// Cancellation is looked at once per column, so a stop can come as late as one column's work; a
// null flag means the fill always runs through.
template <typename S>
void FillArea(S& search, const MapBuildInput& input, MapArea area, ProgressGrid& grid,
              const std::atomic<bool>* cancelled) {
    const Vec2 min = input.bounds.min();
    for (int x = area.x0; x < area.x1; ++x) {
        if (cancelled && cancelled->load(std::memory_order_relaxed)) return;
        for (int y = area.y0; y < area.y1; ++y)
            grid.cells[grid.Index(x, y)] = search.Cell(CellPoint(input, min, x, y));
    }
}

// Races on several threads retire their jobs into one list.
struct RetiredJobs {
    std::mutex mutex;
    std::vector<std::unique_ptr<MapBuildJob>> jobs;
    // Every race looks every frame, and the list is nearly always empty: the look must not
    // take a lock that the threads of a batch pass between them.
    std::atomic<size_t> parked{0};
};

RetiredJobs& Retired() {
    static RetiredJobs retired;
    return retired;
}

}  // namespace

// The Course refers to input_, so input_ has to stay declared before course_; the job cannot be
// copied or moved, which keeps that reference valid.
MapBuildJob::MapBuildJob(MapBuildInput input)
    : input_(std::move(input)),
      course_(std::make_unique<Course>(input_)),
      grid_(ProgressGrid::Zeros(input_.resolution)) {}

// Workers use the job's members through this, so they must be joined before any member is
// destroyed.
MapBuildJob::~MapBuildJob() {
    Cancel();
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
}

namespace {
thread_local bool t_workersOnThisThread = false;
}  // namespace

MapBuildJob::WorkersOnThisThread::WorkersOnThisThread() : outer_(t_workersOnThisThread) {
    t_workersOnThisThread = true;
}
MapBuildJob::WorkersOnThisThread::~WorkersOnThisThread() {
    t_workersOnThisThread = outer_;
}

void MapBuildJob::Start() {
    if (started_) return;
    started_ = true;
    openThreads_.store(kWorkers, std::memory_order_relaxed);
    if (t_workersOnThisThread) {
        for (const MapArea& area : Tiles(input_.resolution)) GenerateArea(area);
        return;
    }
    workers_.reserve(kWorkers);
    for (const MapArea& area : Tiles(input_.resolution)) {
        try {
            workers_.emplace_back([this, area] { GenerateArea(area); });
        } catch (const std::system_error& e) {
            // Out of threads: the map still has to be right, so this tile is done here.
            engine::Log::Error(std::string("progress map: could not start a worker (") + e.what() +
                               "), building its share on the main thread");
            GenerateArea(area);
        }
    }
}

// Needs no lock: the tiles do not overlap, the Course is only read, and the search's scratch lists
// are local.
void MapBuildJob::GenerateArea(MapArea area) {
    Search search(*course_);
    FillArea(search, input_, area, grid_, &cancelled_);
    // Reached after a cancelled fill too. The release half pairs with the acquire load in
    // OpenThreads, which makes the written cells visible to whoever reads 0.
    openThreads_.fetch_sub(1, std::memory_order_acq_rel);
}

ProgressGrid MapBuildJob::TakeGrid() {
    if (!IsDone() || IsCancelled()) return {};
    return std::move(grid_);
}

// Neighbouring tiles use the same cut value, so no cell between them is skipped or filled twice. A
// resolution of 10 cuts at 0, 3, 6 and 10, giving widths of 3, 3 and 4.
std::array<MapArea, MapBuildJob::kWorkers> MapBuildJob::Tiles(GridSize resolution) {
    const float thirdX = static_cast<float>(resolution.x) / 3.0f;
    const float thirdY = static_cast<float>(resolution.y) / 3.0f;
    auto cut = [](float third, int i) { return static_cast<int>(std::floor(third * static_cast<float>(i))); };
    std::array<MapArea, kWorkers> tiles;
    size_t n = 0;
    for (int bx = 0; bx < 3; ++bx)
        for (int by = 0; by < 3; ++by)
            tiles[n++] = {cut(thirdX, bx), cut(thirdY, by), cut(thirdX, bx + 1), cut(thirdY, by + 1)};
    return tiles;
}

// Walking the workers' own tiles covers exactly the cells they would fill; a cell's value depends
// on its point alone, not on the order of filling.
ProgressGrid MapBuildJob::BuildOnThisThread(const MapBuildInput& input) {
    ProgressGrid grid = ProgressGrid::Zeros(input.resolution);
    Course course(input);
    Search search(course);
    for (const MapArea& area : Tiles(input.resolution)) FillArea(search, input, area, grid, nullptr);
    return grid;
}

ProgressGrid MapBuildJob::BuildReference(const MapBuildInput& input) {
    ProgressGrid grid = ProgressGrid::Zeros(input.resolution);
    ReferenceSearch search(input);
    for (const MapArea& area : Tiles(input.resolution)) FillArea(search, input, area, grid, nullptr);
    return grid;
}

void MapBuildJob::Retire(std::unique_ptr<MapBuildJob> job) {
    if (!job) return;
    job->Cancel();
    {
        std::lock_guard lock(Retired().mutex);
        Retired().jobs.push_back(std::move(job));
        Retired().parked.store(Retired().jobs.size(), std::memory_order_release);
    }
    ReapRetired();
}

size_t MapBuildJob::ReapRetired() {
    RetiredJobs& retired = Retired();
    if (retired.parked.load(std::memory_order_acquire) == 0) return 0;
    // Finished jobs are freed outside the lock: joining their workers may take a moment.
    std::vector<std::unique_ptr<MapBuildJob>> done;
    std::lock_guard lock(retired.mutex);
    for (auto& job : retired.jobs)
        if (!job->started_ || job->IsDone()) done.push_back(std::move(job));
    std::erase(retired.jobs, nullptr);
    retired.parked.store(retired.jobs.size(), std::memory_order_release);
    return retired.jobs.size();
}

}  // namespace korvex
