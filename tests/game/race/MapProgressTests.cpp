/*
 * Checks the map that turns a world position into progress along a course, from its geometry
 * helpers up to the component in a running scene. Courses are described as data: InputFor turns
 * one into the input of a bare build job, and Place lays the same one out as scene objects, so a
 * finished grid can be compared bit for bit with a slow reference build. The component keeps its
 * grid, map name and current instance in static state that outlives a scene. Tests about reuse
 * therefore clear it first, and tests with a scene enter a new one for each case.
 */
#include "race/MapProgress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/EdgeCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/render/ImageFile.h"
#include "race/Game.h"
#include "race/MapBuildJob.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"
#include "support/SnakeCourse.h"

namespace korvex::test {
namespace {

using engine::GameObject;
using engine::Vec2;
using ::testing::HasSubstr;

// --- courses ---------------------------------------------------------------------------------

/// A course as a level lays it out: line points relative to the map object, world bounds, and
/// blocking lines in world points (placed as children of a container, each at its first point).
struct CourseDef {
    Vec2 origin;
    std::vector<Vec2> line;
    Vec2 boundsMin;
    Vec2 boundsMax;
    // Where the container of the blocking lines stands. The blockers stay in world points whatever
    // this is, so a value other than zero shows that the container's own position does not shift
    // the walls.
    Vec2 blockersAt;
    std::vector<std::vector<Vec2>> blockers;
};

/// What the map should build from `course`, worked out without the component.
MapBuildInput InputFor(const CourseDef& course) {
    // Has to agree with what Place puts in the scene, since tests hold the component's grid
    // against a reference built from this input.
    MapBuildInput input;
    input.bounds = MapBounds::FromCorners(course.boundsMin, course.boundsMax);
    input.resolution = MapProgress::ResolutionFor(input.bounds.size);
    input.edges = MapProgress::MakeEdges(course.line, course.origin);
    input.blockPoints = course.blockers;
    return input;
}

// 100 units along y = 5 from x = 10, in bounds 120 x 10 (240 x 20 cells); two points on the way.
CourseDef StraightCourse() {
    // With the map object at x = 10, world x = 60 lies 50 units along the line, which is progress
    // 0.5.
    return {{10, 5}, {{0, 0}, {30, 0}, {70, 0}, {100, 0}}, {0, 0}, {120, 10}, {}, {}};
}

// Right along y = 0, up at x = 40, back left along y = 20: 100 units. The wall at y = 5 stops
// short of the turn.
const std::vector<Vec2> kUCourse{{0, 0}, {40, 0}, {40, 20}, {0, 20}};
// Leaves a gap between x = 30 and the turn at x = 40, where a cell above the wall can still reach
// the turn.
const std::vector<Vec2> kUWall{{-5, 5}, {30, 5}};
// The first point is repeated at the end to close the box, as a wall only joins consecutive
// points.
const std::vector<Vec2> kBoxAroundMiddle{{15, 5}, {25, 5}, {25, 15}, {15, 15}, {15, 5}};

CourseDef UCourse(std::vector<std::vector<Vec2>> blockers) {
    return {{0, 0}, kUCourse, {-10, -10}, {50, 30}, {-5, 0}, std::move(blockers)};
}

// A snake in a width x height box: the doubling back that blocking lines exist for.
CourseDef Snake(int arms, float width, float height, int points) {
    SnakeCourse snake(arms, width, height, points);
    return {{0, 0}, std::move(snake.line), {0, 0}, {width, height}, {0, 0}, std::move(snake.blockers)};
}

// Integer points in a 30 x 20 box, some repeated, and crossing walls: many exact distance ties
// and many blocked links, where a search that takes a shortcut goes wrong first.
CourseDef Scrambled(uint32_t seed) {
    // A small generator written out here gives the same course for a seed on every platform.
    // Unsigned arithmetic wraps, so the overflow is well defined.
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state](int range) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the remainder is taken.
        return static_cast<float>((state >> 8) % static_cast<uint32_t>(range));
    };
    CourseDef course{{0, 0}, {}, {0, 0}, {30, 20}, {0, 0}, {}};
    for (int i = 0; i < 16; ++i) {
        // Braces evaluate from left to right, so x is always drawn before y. A range of 31 yields
        // 0 to 30, which lets points lie on the edge of the box.
        Vec2 p{next(31), next(21)};
        course.line.push_back(p);
        // Doubles points 2, 7 and 12, which adds three segments of zero length and makes 19 points
        // in all.
        if (i % 5 == 2) course.line.push_back(p);
    }
    for (int w = 0; w < 4; ++w)
        course.blockers.push_back({{next(31), next(21)}, {next(31), next(21)}, {next(31), next(21)}});
    return course;
}

// --- comparison ------------------------------------------------------------------------------

::testing::AssertionResult SameBits(const ProgressGrid& actual, const ProgressGrid& expected) {
    // The sizes are compared before the cells, so the loop below never reads outside either grid.
    if (!(actual.resolution == expected.resolution))
        return ::testing::AssertionFailure()
               << "grid " << actual.resolution.x << " x " << actual.resolution.y << ", expected "
               << expected.resolution.x << " x " << expected.resolution.y;
    if (actual.cells.size() != expected.cells.size())
        return ::testing::AssertionFailure()
               << actual.cells.size() << " cells, expected " << expected.cells.size();
    // Compares bit patterns, not values, so even a difference in the last digit or in the sign of
    // a zero fails. The first differing cell is reported.
    for (int x = 0; x < actual.resolution.x; ++x)
        for (int y = 0; y < actual.resolution.y; ++y)
            if (std::bit_cast<uint32_t>(actual.At(x, y)) != std::bit_cast<uint32_t>(expected.At(x, y)))
                return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ") is "
                                                     << actual.At(x, y) << ", expected " << expected.At(x, y);
    return ::testing::AssertionSuccess();
}

// Runs the build on worker threads and takes the grid only once the job reports that it is done.
ProgressGrid RunJob(const MapBuildInput& input) {
    MapBuildJob job(input);
    job.Start();
    while (!job.IsDone()) std::this_thread::yield();
    return job.TakeGrid();
}

// --- fixture ---------------------------------------------------------------------------------

class MapProgressTest : public EngineFixture {
protected:
    /// As a fresh engine would start: no map kept from an earlier build.
    static void Forget() {
        // These three have to be cleared together: a kept grid and its map name decide whether the
        // next scene with the same path builds at all.
        MapProgress::ST().Reset();
        MapProgress::progressionMap() = {};
        MapProgress::mapName().clear();
    }

    void EnterScene(const std::string& name, const std::string& path = {}) {
        // Replaces the active scene, so references to objects of the old one must not be used
        // afterwards. With no path given, the scene counts as built in code.
        engine().SetActiveScene(std::make_unique<engine::Scene>(name, path));
    }

    // Returns the component before any frame has run, so a test can still change its references,
    // as the case without bounds does.
    MapProgress& Place(const CourseDef& course) {
        GameObject& area = Spawn("Bounds");
        auto* polygon = area.AddComponent<engine::PolygonCollider>();
        polygon->isTrigger = true;
        polygon->SetPoints({course.boundsMin,
                            {course.boundsMax.x, course.boundsMin.y},
                            course.boundsMax,
                            {course.boundsMin.x, course.boundsMax.y}});

        GameObject& walls = Spawn("Blocking");
        walls.transform().SetPosition(course.blockersAt);
        for (const auto& wall : course.blockers) {
            GameObject& child = Spawn("Wall", &walls);
            // Collider points are relative to their object, so the wall's first point becomes the
            // position and is taken off each point. A wall from (15, 5) to (25, 5) is stored as
            // (0, 0) to (10, 0). A wall must have at least one point, as front() needs it.
            child.transform().SetPosition(wall.front());
            auto* edge = child.AddComponent<engine::EdgeCollider>();
            edge->isTrigger = true;
            std::vector<Vec2> local;
            for (Vec2 p : wall) local.push_back(p - wall.front());
            edge->SetPoints(local);
        }

        GameObject& owner = Spawn("Course");
        owner.transform().SetPosition(course.origin);
        auto* line = owner.AddComponent<engine::EdgeCollider>();
        line->isTrigger = true;
        // No subtraction here: the course line is already given relative to the map object.
        line->SetPoints(course.line);
        auto* map = owner.AddComponent<MapProgress>();
        map->bounds = polygon->RefTo<engine::PolygonCollider>();
        map->blockingPoints = walls.RefTo();
        return *map;
    }

    /// Steps frames until the map is ready; the workers get the time they need, nothing is timed.
    void Ready(const MapProgress& map) {
        // The frame limit turns a build that never ends into a failure. With the sleep of 200
        // microseconds per pass it allows at least 10 seconds.
        for (int frame = 0; frame < 50000 && !map.mapReady; ++frame) {
            engine().StepFrames(1);
            if (!map.mapReady) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // ASSERT leaves only this helper, so the calling test carries on after a failure here.
        ASSERT_TRUE(map.mapReady);
    }

    MapProgress& Built(const CourseDef& course) {
        MapProgress& map = Place(course);
        Ready(map);
        return map;
    }
};

// --- geometry --------------------------------------------------------------------------------

TEST(MapProgressGeometry, PositionOnSegmentClampsToTheEnds) {
    // On the slope the direction is (3, 4) and the offset (3, 0), so the fraction is 9 / 25 = 0.36
    // and the point (1 + 1.08, 1 + 1.44). The zero length case guards against dividing by a
    // squared length of zero.
    struct Case {
        const char* name;
        Vec2 p1, p2, pos, expected;
    } cases[] = {
        {"before the start", {0, 0}, {10, 0}, {-3, 4}, {0, 0}},
        {"past the end", {0, 0}, {10, 0}, {12, -1}, {10, 0}},
        {"beside the middle", {0, 0}, {10, 0}, {4, 7}, {4, 0}},
        {"on a slope", {1, 1}, {4, 5}, {4, 1}, {2.08f, 2.44f}},
        {"zero length", {3, 3}, {3, 3}, {9, 9}, {3, 3}},
    };
    for (const Case& c : cases) {
        Vec2 got = MapProgress::GetPositionOnSegment(c.p1, c.p2, c.pos);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f) << c.name;
    }
}

TEST(MapProgressGeometry, SegmentsIntersectOnlyWhenTheyCross) {
    // Parallel and collinear pairs must report no crossing even where they overlap, and neither
    // may two segments that only share an end.
    struct Case {
        const char* name;
        Vec2 a1, a2, b1, b2;
        bool expected;
    } cases[] = {
        {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true},
        {"crossing, either order", {4, 0}, {0, 4}, {4, 4}, {0, 0}, true},
        {"apart", {0, 0}, {1, 1}, {3, 0}, {4, 1}, false},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false},
        {"collinear, overlapping", {0, 0}, {4, 0}, {2, 0}, {6, 0}, false},
        {"sharing an end", {0, 0}, {1, 1}, {1, 1}, {2, 0}, false},
        {"past the end of the other", {0, 0}, {1, 1}, {3, 0}, {3, 5}, false},
        // An end resting on the other segment: the orientation rule counts it from one side only.
        {"ending on it from the left", {0, 1}, {0, 0}, {-1, 0}, {1, 0}, true},
        {"ending on it from the right", {0, -1}, {0, 0}, {-1, 0}, {1, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapProgress::LineSegmentsIntersect(c.a1, c.a2, c.b1, c.b2), c.expected) << c.name;
}

TEST(MapProgressGeometry, LinkIsBlockedByAnySegmentOfAnyLine) {
    // The first wall is upright at x = 10 and ends at y = 5, so a link at y = 6 clears it. The
    // second is a corner whose upright part at x = 5 is the one that the link at y = 15 hits.
    const std::vector<std::vector<Vec2>> walls{{{10, -5}, {10, 5}}, {{0, 10}, {5, 10}, {5, 20}}};
    EXPECT_FALSE(MapProgress::LinkBlocked({}, {0, 0}, {20, 0})) << "no walls";
    EXPECT_TRUE(MapProgress::LinkBlocked(walls, {0, 0}, {20, 0})) << "first wall";
    EXPECT_TRUE(MapProgress::LinkBlocked(walls, {0, 15}, {8, 15})) << "second segment of the second wall";
    EXPECT_FALSE(MapProgress::LinkBlocked(walls, {0, 6}, {20, 6})) << "passes over the first wall";
    EXPECT_FALSE(MapProgress::LinkBlocked({{{1, -1}}}, {0, 0}, {2, 0})) << "a one-point line has no segment";
}

TEST(MapProgressEdges, MeasureAlongTheLineFromTheObject) {
    // The steps measure 5, 0 and 6, a total of 11. A point's width is the length of the step that
    // follows it, so the last point has 0, and a repeated point keeps the distance of the one
    // before.
    auto edges = MapProgress::MakeEdges({{0, 0}, {3, 4}, {3, 4}, {3, 10}}, {1, 2});
    ASSERT_EQ(edges.size(), 4u);
    const float distance[] = {0, 5, 5, 11}, width[] = {5, 0, 6, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(edges[i].distance, distance[i]) << i;
        EXPECT_FLOAT_EQ(edges[i].progress, distance[i] / 11) << i;
        EXPECT_FLOAT_EQ(edges[i].width, width[i]) << i;
    }
    // Positions are in world space: the point (3, 10) plus the object's (1, 2).
    EXPECT_EQ(edges[3].pos, Vec2(4, 12));

    auto still = MapProgress::MakeEdges({{2, 2}, {2, 2}}, {});
    EXPECT_EQ(still[1].progress, 0) << "a line without length is all start, not NaN";
}

TEST(MapProgressResolution, TwoCellsPerUnitUpToTheAreaLimit) {
    // A size of 128 x 128 still gets two cells per unit, while a hair more area drops to one.
    // Sizes are rounded down before doubling, so 10.7 gives 20 and not 21, and each axis keeps at
    // least one cell, even for empty bounds.
    struct Case {
        Vec2 size;
        GridSize expected;
    } cases[] = {
        {{100, 100}, {200, 200}},     {{200, 100}, {200, 100}}, {{128, 128}, {256, 256}},
        {{128, 128.01f}, {128, 128}}, {{10.7f, 3.2f}, {20, 6}}, {{1000, 0.5f}, {2000, 1}},
        {{0.3f, 0.2f}, {1, 1}},       {{0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        GridSize got = MapProgress::ResolutionFor(c.size);
        EXPECT_EQ(got.x, c.expected.x) << c.size.x << " x " << c.size.y;
        EXPECT_EQ(got.y, c.expected.y) << c.size.x << " x " << c.size.y;
    }
}

TEST(MapProgressTiles, NineTilesCoverEveryCellOnce) {
    // The sizes below three cells leave some of the nine tiles empty, and the others do not divide
    // evenly on both axes.
    const GridSize sizes[] = {{1, 1}, {2, 1}, {4, 5}, {7, 13}, {400, 100}, {241, 83}};
    for (GridSize size : sizes) {
        std::vector<int> covered(static_cast<size_t>(size.x * size.y), 0);
        // Counting visits finds gaps as 0 and overlaps as 2. Overlaps would have two workers
        // writing the same cell.
        for (const MapArea& a : MapBuildJob::Tiles(size))
            for (int x = a.x0; x < a.x1; ++x)
                for (int y = a.y0; y < a.y1; ++y) ++covered[static_cast<size_t>(x * size.y + y)];
        EXPECT_THAT(covered, ::testing::Each(1)) << size.x << " x " << size.y;
    }
    // Tiles run down each column first, so index 5 is 1 * 3 + 2. The columns of 7 cells split at 2
    // and 4 and the rows of 13 at 4 and 8, which gives x from 2 to 4 and y from 8 to 13, ends
    // excluded.
    EXPECT_EQ(MapBuildJob::Tiles({7, 13})[5], (MapArea{2, 8, 4, 13})) << "column 1, row 2";
}

// --- the build -------------------------------------------------------------------------------

TEST(MapProgressBuild, WorkersMatchTheReferenceOnOddSizes) {
    const CourseDef snake = Snake(5, 20, 12, 41);
    const GridSize sizes[] = {{1, 1}, {2, 1}, {7, 5}, {13, 11}, {31, 17}, {50, 3}};
    for (GridSize size : sizes) {
        MapBuildInput input = InputFor(snake);
        // Overrides the computed resolution, so the cells are no longer half a unit wide and the
        // tiles come out uneven or empty.
        input.resolution = size;
        const ProgressGrid reference = MapBuildJob::BuildReference(input);
        EXPECT_TRUE(SameBits(RunJob(input), reference)) << "nine workers, " << size.x << " x " << size.y;
        EXPECT_TRUE(SameBits(MapBuildJob::BuildOnThisThread(input), reference))
            << "one thread, " << size.x << " x " << size.y;
    }
}

TEST(MapProgressBuild, FastSearchMatchesTheReferenceWithTiesAndWalls) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const MapBuildInput input = InputFor(Scrambled(seed));
        // Both builds run from the same input, so any difference comes from the search and not
        // from the course.
        EXPECT_TRUE(SameBits(MapBuildJob::BuildOnThisThread(input), MapBuildJob::BuildReference(input)))
            << "seed " << seed;
    }
}

TEST(MapProgressBuild, RepeatedPointsChangeNothing) {
    CourseDef plain = UCourse({});
    CourseDef doubled = plain;
    // The start, the first corner and the end are doubled. The total length stays 100, so both
    // searches must give exactly the plain course's grid.
    doubled.line = {{0, 0}, {0, 0}, {40, 0}, {40, 0}, {40, 20}, {0, 20}, {0, 20}};
    const ProgressGrid expected = MapBuildJob::BuildReference(InputFor(plain));
    const ProgressGrid grid = MapBuildJob::BuildOnThisThread(InputFor(doubled));
    EXPECT_TRUE(SameBits(grid, expected));
    EXPECT_TRUE(SameBits(MapBuildJob::BuildReference(InputFor(doubled)), expected));

    CourseDef still = plain;
    // A line whose points all coincide has segments but no length, so every cell must read as the
    // start instead of dividing by zero.
    still.line = {{7, 7}, {7, 7}, {7, 7}};
    EXPECT_THAT(MapBuildJob::BuildOnThisThread(InputFor(still)).cells, ::testing::Each(0.0f));
}

TEST(MapProgressBuild, CancelledJobFinishesWithoutAGrid) {
    MapBuildJob job(InputFor(Snake(9, 60, 30, 200)));
    // Cancelled before it starts, the job must still report that it is done, or the wait below
    // would never end. An empty grid is how the taker tells a cancelled build from a finished one.
    job.Cancel();
    job.Start();
    while (!job.IsDone()) std::this_thread::yield();
    EXPECT_TRUE(job.TakeGrid().empty());
}

// --- the component ---------------------------------------------------------------------------

TEST_F(MapProgressTest, StraightLineGivesTheProjectionClamped) {
    MapProgress& map = Built(StraightCourse());
    ASSERT_EQ(map.mapResolution, (GridSize{240, 20}));
    const ProgressGrid& grid = MapProgress::progressionMap();
    ASSERT_EQ(grid.resolution, map.mapResolution);
    for (int x = 0; x < 240; ++x) {
        // A cell holds the progress at its index times half a unit: cell 120 stands for x = 60 and
        // gives 0.5. Cells left of x = 10 clamp to 0 and those right of x = 110 to 1.
        const float worldX = static_cast<float>(x) * 0.5f;
        const float expected = engine::math::Clamp01((worldX - 10) / 100);
        for (int y = 0; y < 20; ++y) ASSERT_NEAR(grid.At(x, y), expected, 1e-6f) << "cell " << x << ", " << y;
    }
    // The point lies 4 units above the line and still reads the progress of the spot straight
    // below it.
    EXPECT_NEAR(map.GetProgress(60, 9), 0.5f, 1e-6f);
    EXPECT_EQ(MapProgress::ST().Get(), &map);
}

TEST_F(MapProgressTest, QueriesReadZeroUntilReadyAndCourseDataGoesAfter) {
    MapProgress& map = Place(UCourse({kUWall}));
    EXPECT_FALSE(map.mapReady);
    EXPECT_EQ(map.GetProgress(20, 0), 0);
    EXPECT_EQ(map.GetProgress(1000, 1000), 0) << "not even outside reads 1 before the map is ready";
    Ready(map);
    // One frame past ready, by which time the objects that described the course must be gone. The
    // query after it shows that the grid alone is enough.
    engine().StepFrames(1);
    EXPECT_FALSE(map.myCollider) << "course line destroyed";
    EXPECT_EQ(engine().activeScene().Find("Blocking"), nullptr) << "blocking lines destroyed";
    EXPECT_NEAR(map.GetProgress(20, 0), 0.2f, 1e-6f);
}

TEST_F(MapProgressTest, WallSendsACellToTheArmOnItsOwnSide) {
    // The course is 100 units long. From (2, 6) the wall hides the lower arm, so the upper one is
    // used at 40 + 20 + 38 = 98. From (36, 6) the turn is nearest, at 40 + 6 = 46. Unboxed, (20,
    // 10) is equally far from both arms and the earlier one wins with 0.2; boxed in, it takes the
    // turn, 20 units away, at 40 + 10 = 50.
    struct Case {
        const char* name;
        std::vector<std::vector<Vec2>> walls;
        Vec2 at;
        float expected;
    } cases[] = {
        {"above the wall, nearer the first arm", {kUWall}, {2, 6}, 0.98f},
        {"same cell without the wall", {}, {2, 6}, 0.02f},
        {"below the wall", {kUWall}, {2, 4}, 0.02f},
        {"past the end of the wall", {kUWall}, {36, 6}, 0.46f},
        // Every link blocked: the last segment tried, the farthest one, is used.
        {"boxed in", {kBoxAroundMiddle}, {20, 10}, 0.5f},
        {"same cell unboxed", {}, {20, 10}, 0.2f},
    };
    for (const Case& c : cases) {
        // A new scene without a path, so no case sees the walls of the one before or reuses its
        // grid.
        EnterScene("U");
        MapProgress& map = Built(UCourse(c.walls));
        EXPECT_NEAR(map.GetProgress(c.at.x, c.at.y), c.expected, 1e-5f) << c.name;
    }
}

TEST_F(MapProgressTest, BuiltGridIsTheReferenceBitForBit) {
    const CourseDef course = Snake(7, 120, 40, 120);
    MapProgress& map = Built(course);
    EXPECT_EQ(map.mapResolution, (GridSize{240, 80}));
    EXPECT_TRUE(SameBits(MapProgress::progressionMap(), MapBuildJob::BuildReference(InputFor(course))));
}

TEST_F(MapProgressTest, BoundsComeFromThePlacedPolygon) {
    GameObject& area = Spawn("Bounds");
    // The polygon's points are relative to its object: -50 to 50 around (50, 20) puts the lower
    // corner at (0, -30). The map's offset is that corner negated, and its scale is 200 cells over
    // 100 units. No blocking lines are set, and the map must become ready all the same.
    area.transform().SetPosition(Vec2{50, 20});
    auto* polygon = area.AddComponent<engine::PolygonCollider>();
    polygon->SetPoints({{-50, -50}, {50, -50}, {50, 50}, {-50, 50}});
    GameObject& owner = Spawn("Course");
    owner.AddComponent<engine::EdgeCollider>()->SetPoints({{0, 0}, {100, 0}});
    auto* map = owner.AddComponent<MapProgress>();
    map->bounds = polygon->RefTo<engine::PolygonCollider>();
    Ready(*map);
    EXPECT_EQ(map->mapResolution, (GridSize{200, 200}));
    EXPECT_EQ(MapProgress::mapBounds().min(), Vec2(0, -30));
    EXPECT_EQ(map->conversionOffset, Vec2(0, 30));
    EXPECT_EQ(map->conversionScale, Vec2(2, 2));
}

TEST_F(MapProgressTest, HalfCellsRoundToEvenAndOutsideReadsOne) {
    MapProgress& map = Built(StraightCourse());
    const ProgressGrid& grid = MapProgress::progressionMap();
    // A query is scaled by 2 and then rounded: x = 0.75 gives 1.5 and cell 2, while 1.25 gives 2.5
    // and also cell 2. So -0.25 still rounds into cell 0, -0.3 rounds to -1 and is outside, and
    // 119.75 rounds to 240, one past the last cell.
    struct Case {
        Vec2 at;
        int cellX, cellY;  // -1: outside the grid
    } cases[] = {
        {{0.25f, 5}, 0, 10},    {{0.75f, 5}, 2, 10},   {{1.25f, 5}, 2, 10},    {{1.75f, 5}, 4, 10},
        {{-0.25f, 5}, 0, 10},   {{-0.3f, 5}, -1, -1},  {{119.7f, 5}, 239, 10}, {{119.75f, 5}, -1, -1},
        {{60, -0.25f}, 120, 0}, {{60, -0.3f}, -1, -1}, {{60, 9.7f}, 120, 19},  {{60, 9.75f}, -1, -1},
    };
    for (const Case& c : cases) {
        // The expected value is read from the grid itself, so only the choice of cell is tested
        // here.
        const float expected = c.cellX < 0 ? 1.0f : grid.At(c.cellX, c.cellY);
        EXPECT_EQ(map.GetProgress(c.at.x, c.at.y), expected) << c.at.x << ", " << c.at.y;
    }
}

TEST_F(MapProgressTest, CourseLineWithoutASegmentGivesAGridOfZero) {
    // No point and a single point: both are too few to form a segment.
    const std::vector<std::vector<Vec2>> lines{{}, {{5, 5}}};
    for (const auto& line : lines) {
        EnterScene("Short");
        LogCapture log;
        CourseDef course = StraightCourse();
        course.line = line;
        MapProgress& map = Place(course);
        engine().StepFrames(1);
        ASSERT_TRUE(map.mapReady) << line.size() << " points: nothing to wait for";
        // The grid has its full size although nothing was built, so queries inside read 0 and
        // those outside still read 1.
        EXPECT_EQ(MapProgress::progressionMap().resolution, map.mapResolution);
        EXPECT_THAT(MapProgress::progressionMap().cells, ::testing::Each(0.0f));
        EXPECT_EQ(map.GetProgress(50, 5), 0);
        EXPECT_EQ(map.GetProgress(500, 5), 1);
        // ElementsAre allows exactly one warning, so neither a repeat nor a second complaint
        // passes.
        EXPECT_THAT(log.Texts(engine::LogLevel::Warning),
                    ::testing::ElementsAre(HasSubstr(std::to_string(line.size()) + " points, at least 2")));
    }
}

TEST_F(MapProgressTest, BadCourseDataLeavesNoMapAndSaysWhy) {
    // One cell per unit over 60000 x 60000 would be 3.6 billion cells, more than a 32-bit int can
    // count. The far away case has a modest area but corners at large coordinates, so it has to be
    // caught by position and not by size.
    struct Case {
        const char* name;
        CourseDef course;
        bool withBounds;
        const char* message;
    } cases[] = {
        {"no bounds", StraightCourse(), false, "no bounds"},
        {"huge bounds", {{0, 0}, {{0, 0}, {10, 0}}, {0, 0}, {60000, 60000}, {}, {}}, true, "too large"},
        {"far away", {{0, 0}, {{0, 0}, {10, 0}}, {0, 0}, {2e6f, 1}, {}, {}}, true, "beyond"},
        {"course point far away",
         {{0, 0}, {{0, 0}, {3e6f, 0}}, {0, 0}, {10, 10}, {}, {}},
         true,
         "out of range"},
    };
    for (Case& c : cases) {
        EnterScene("Bad");
        LogCapture log;
        MapProgress& map = Place(c.course);
        if (!c.withBounds) map.bounds.Reset();
        // Several frames, so that a build starting late would show up as well.
        engine().StepFrames(3);
        EXPECT_FALSE(map.mapReady) << c.name;
        EXPECT_FALSE(map.IsGenerating()) << c.name;
        // Without a map, a query reads 0 just as it does before one is ready.
        EXPECT_EQ(map.GetProgress(5, 0), 0) << c.name;
        auto lines = log.Lines();
        ASSERT_FALSE(lines.empty()) << c.name;
        // Only the last line is compared, so other log lines may come before the reason.
        EXPECT_THAT(lines.back().text, HasSubstr(c.message)) << c.name;
    }
}

TEST_F(MapProgressTest, ReplayingTheScenePathReusesTheGrid) {
    const std::string pathA = "content/levels/w1/a.scene.json", pathB = "content/levels/w1/b.scene.json";
    // The scene's path decides on reuse and its name plays no part. An empty path never matches,
    // not even another empty one, so scenes built in code always build anew.
    struct Case {
        const char* name;
        std::string firstPath;
        std::string againName, againPath;
        bool reused;
    } cases[] = {
        {"same scene again", pathA, "a", pathA, true},
        {"same name, other path", pathA, "a", pathB, false},
        {"renamed, same path", pathA, "renamed", pathA, true},
        {"scenes built in code", "", "a", "", false},
    };
    for (const Case& c : cases) {
        // Starts each case without a kept grid, or the second case could reuse what the first one
        // left.
        Forget();
        EnterScene("a", c.firstPath);
        Built(StraightCourse());
        // A scene without a map comes in between, and the kept grid has to survive it.
        EnterScene("Menu", "content/menu.scene.json");
        engine().StepFrames(1);

        // The same level again, but its line now runs the other way: only a new build sees that.
        EnterScene(c.againName, c.againPath);
        CourseDef reversed = StraightCourse();
        // On the forward line x = 12 is 2 units in and reads 0.02, on the reversed one 0.98, so a
        // single query tells the old grid from a new one.
        reversed.line = {{100, 0}, {70, 0}, {30, 0}, {0, 0}};
        MapProgress& map = Place(reversed);
        engine().StepFrames(1);
        if (c.reused) {
            EXPECT_TRUE(map.mapReady) << c.name << ": usable in the first frame";
            EXPECT_FALSE(map.IsGenerating()) << c.name;
            EXPECT_NEAR(map.GetProgress(12, 5), 0.02f, 1e-6f) << c.name << ": the old grid";
        } else {
            Ready(map);
            EXPECT_NEAR(map.GetProgress(12, 5), 0.98f, 1e-6f) << c.name << ": a new grid";
        }
        EXPECT_EQ(MapProgress::mapName(), c.againPath) << c.name;
    }
}

TEST_F(MapProgressTest, LeavingMidBuildNeverTouchesTheNextMap) {
    // The first course is much the larger, so its build is likely still running when the scene
    // changes. The loop at the end of the test waits until no retired jobs are left.
    const CourseDef first = Snake(9, 150, 40, 150), second = Snake(5, 60, 20, 50);
    EnterScene("big", "content/levels/w1/big.scene.json");
    Place(first);
    // One frame is enough to start the build, and the scene is then left at once.
    engine().StepFrames(1);

    EnterScene("small", "content/levels/w1/small.scene.json");
    MapProgress& map = Place(second);
    const ProgressGrid expected = MapBuildJob::BuildReference(InputFor(second));
    // The grid is compared in the very frame in which the map turns ready, with no further steps
    // that could hide a late write from the first build.
    for (int frame = 0; frame < 50000 && !map.mapReady; ++frame) {
        engine().StepFrames(1);
        if (!map.mapReady) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(map.mapReady);
    EXPECT_TRUE(SameBits(MapProgress::progressionMap(), expected)) << "ready means this map, complete";
    EXPECT_EQ(MapProgress::mapName(), "content/levels/w1/small.scene.json");

    // Returning to the first path must trigger a full build, because the earlier one never
    // finished under that path.
    EnterScene("big", "content/levels/w1/big.scene.json");
    MapProgress& again = Built(first);
    EXPECT_TRUE(again.mapReady);
    EXPECT_TRUE(SameBits(MapProgress::progressionMap(), MapBuildJob::BuildReference(InputFor(first))))
        << "a build cut short is not reused";
    while (MapBuildJob::ReapRetired() > 0) std::this_thread::yield();
}

TEST_F(MapProgressTest, PreviewPaintsProgressAndScenery) {
    EnterScene("Preview Course");
    MapProgress& map = Built(StraightCourse());
    // Added after the map was built, so the preview has to look up the scenery when it is painted.
    GameObject& rock = Spawn("Rock");
    rock.SetLayer(engine::Layers::kScenario);
    rock.transform().SetPosition(Vec2{55, 5});
    // Centred on x = 55 and 10 wide, the rock spans x = 50 to 60, which is pixels 100 to 120
    // across the full height of the bounds.
    rock.AddComponent<engine::BoxCollider>()->SetSize({10, 20});

    auto written = map.GenerateMapPreview();
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written.value(), (temp() / "Debug" / "Progress Maps" / "Preview Course.png").string());
    auto image = engine::ReadImageFile(written.value());
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width(), 240);
    ASSERT_EQ(image->height(), 20);
    // Image rows run from the top down, so row 19 shows the lowest cells. Pixel 70 stands for x =
    // 35, which is 25 units along the line and progress 0.25.
    EXPECT_EQ(image->At(110, 10), (engine::Rgba8{0, 0, 0, 255})) << "the rock";
    EXPECT_EQ(image->At(0, 19), (engine::Rgba8{255, 0, 0, 255})) << "progress 0, bottom left";
    EXPECT_EQ(image->At(70, 0), (engine::Rgba8{128, 255, 0, 255})) << "progress 0.25";
}

TEST(MapProgressRegistration, DesignerFieldsAreTheBoundsAndTheBlockingLines) {
    // A registry of its own keeps the test apart from whatever else is registered.
    engine::ComponentRegistry registry;
    RegisterMapProgress(registry);
    const engine::ComponentType* type = registry.Find("MapProgress");
    ASSERT_NE(type, nullptr);
    EXPECT_NE(type->FindField("bounds"), nullptr);
    EXPECT_NE(type->FindField("blockingPoints"), nullptr);
    // The exact count makes a newly exposed field fail here until it is added on purpose.
    EXPECT_EQ(type->fields.size(), 2u);
}

TEST(MapProgressRace, KeyAndLapsShapeTheRaceProgress) {
    // With a total above 1, finished laps are added and the sum is divided: (0.3 + 1) / 2 = 0.65.
    // Totals of 1 or less leave the laps out. With the key the result is 1 - p / 2 whatever the
    // laps, so 0.2 becomes 0.9 and going back towards the start raises it from 0.5 to 1.
    struct Case {
        float p;
        bool key;
        int laps, totalLaps;
        float expected;
    } cases[] = {
        {0.3f, false, 0, 0, 0.3f},  {0.3f, false, 5, -1, 0.3f}, {0.3f, false, 0, 1, 0.3f},
        {0.3f, false, 1, 2, 0.65f}, {0.2f, true, 3, 2, 0.9f},   {1.0f, true, 0, 0, 0.5f},
        {0.0f, true, 0, 1, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MapProgress::RaceProgress(c.p, c.key, c.laps, c.totalLaps), c.expected)
            << c.p << (c.key ? " with key" : "") << ", lap " << c.laps << " of " << c.totalLaps;
}

TEST_F(MapProgressTest, RunnerProgressTakesTheLapsOfTheRace) {
    MapProgress& map = Built(StraightCourse());
    EXPECT_NEAR(map.GetProgress(60, 5, false, 3, false), 0.5f, 1e-6f) << "no race: laps do not count";

    auto game = std::make_shared<Game>();  // only its lap total is read
    game->totalLaps = 2;
    Game::ST() = game;
    // Halfway through the second of two laps: (0.5 + 1) / 2 = 0.75.
    EXPECT_NEAR(map.GetProgress(60, 5, false, 1, false), 0.75f, 1e-6f);
    // Forcing the start replaces the position's progress with 0 but keeps the lap: (0 + 1) / 2 =
    // 0.5.
    EXPECT_EQ(map.GetProgress(60, 5, false, 1, true), 0.5f) << "forced to the start";
    EXPECT_EQ(map.GetProgress(60, 5, true, 0, true), 1.0f) << "key carried back to the start";
    // Clears the static game, so later tests find no race. Only EXPECTs stand between setting it
    // and this line, so a failed check still gets here.
    Game::ST().Reset();
}

}  // namespace
}  // namespace korvex::test
