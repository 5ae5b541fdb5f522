/*
 * Checks the triangle meshes built for polygons, strokes, discs, rings and rounded rectangles
 * without drawing them. Most tests compare the mesh's total area with one worked out by hand,
 * which exposes gaps and overlaps together. Others look at triangle centroids, vertex positions,
 * source indices or segment counts, where area would not show the mistake. The builders append to
 * the mesh they are given, so a test that wants one shape's area starts from an empty mesh.
 */
#include "engine/render/Tessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::LineCap;
using engine::LineJoin;
using engine::Mesh;
using engine::Rect;
using engine::Stroke;
using engine::Vec2;
namespace tessellate = engine::tessellate;
constexpr float kPi = engine::math::kPi;

// Sums the cross products of neighbouring points, wrapping from last to first, and halves the
// result. The sign depends on the winding, so it is dropped: a 10 by 10 square gives 200 / 2 = 100
// either way round.
float ShoelaceArea(const std::vector<Vec2>& p) {
    float twice = 0;
    for (size_t i = 0; i < p.size(); ++i) twice += Vec2::Cross(p[i], p[(i + 1) % p.size()]);
    return std::fabs(twice) * 0.5f;
}

// Casts a ray from q towards larger x and flips the answer at each edge it crosses, so an odd
// count means inside. Comparing both ends with the same strict test counts a shared corner once
// and skips horizontal edges, which would otherwise divide by zero.
bool InsidePolygon(Vec2 q, const std::vector<Vec2>& p) {
    bool inside = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i].y > q.y) != (p[j].y > q.y) &&
            q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            inside = !inside;
    }
    return inside;
}

struct PolygonCase {
    std::string name;
    std::vector<Vec2> points;
};

TEST(RenderTessellationTest, PolygonCoversExactlyTheOutline) {
    const PolygonCase cases[] = {
        {"square ccw", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"square cw", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
        {"L shape", {{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}}},
        {"U shape", {{0, 0}, {9, 0}, {9, 9}, {6, 9}, {6, 3}, {3, 3}, {3, 9}, {0, 9}}},
        {"star", {{0, 10}, {2, 3}, {9, 3}, {3, -1}, {6, -8}, {0, -3}, {-6, -8}, {-3, -1}, {-9, 3}, {-2, 3}}},
        {"collinear edge points", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}},
        {"repeated points", {{0, 0}, {0, 0}, {8, 0}, {8, 6}, {8, 6}, {0, 6}, {0, 0}}},
    };
    for (const auto& c : cases) {
        Mesh mesh;
        // Area alone could match if a gap were balanced by a triangle outside the outline, so the
        // centroids are checked too.
        EXPECT_TRUE(tessellate::Polygon(c.points, mesh)) << c.name;
        EXPECT_NEAR(mesh.Area(), ShoelaceArea(c.points), 1e-3f) << c.name;
        // A concave outline filled as a fan would put triangles outside it.
        for (size_t i = 0; i < mesh.indices.size(); i += 3) {
            Vec2 centroid = (mesh.positions[mesh.indices[i]] + mesh.positions[mesh.indices[i + 1]] +
                             mesh.positions[mesh.indices[i + 2]]) /
                            3.0f;
            EXPECT_TRUE(InsidePolygon(centroid, c.points)) << c.name << " triangle " << i / 3;
        }
    }
}

TEST(RenderTessellationTest, PolygonRejectsDegenerateOutlines) {
    // All three have zero signed area: too few points, points on one line, and a bow tie whose
    // halves, -100 and +100 in the cross sum, cancel out.
    const std::vector<Vec2> cases[] = {
        {{0, 0}, {1, 1}}, {{0, 0}, {5, 0}, {10, 0}}, {{0, 0}, {10, 10}, {10, 0}, {0, 10}},  // bow tie
    };
    for (const auto& points : cases) {
        Mesh mesh;
        EXPECT_FALSE(tessellate::Polygon(points, mesh)) << points.size() << " points";
    }
}

struct StrokeCase {
    std::string name;
    std::vector<Vec2> points;
    Stroke stroke;
    float area;
};

TEST(RenderTessellationTest, StrokeAreaMatchesTheShapeWithoutOverlaps) {
    // An L of two 100-long arms, 20 wide: 4000 with a sharp corner, less the cut for bevel/round.
    const std::vector<Vec2> corner = {{0, 0}, {100, 0}, {100, 100}};
    // Square caps add two 20x10 blocks, round caps one full disc of radius 10. At the corner the
    // arms share a 10x10 square that counts once, leaving 3900; the outer corner then adds 100 for
    // a miter, 50 for a bevel or 25 pi for a round join. The closed square is 120 * 120 - 80 * 80
    // = 8000.
    const StrokeCase cases[] = {
        {"butt", {{0, 0}, {100, 0}}, {20, LineJoin::Miter, LineCap::Butt}, 2000},
        {"square cap", {{0, 0}, {100, 0}}, {20, LineJoin::Miter, LineCap::Square}, 2400},
        {"round cap", {{0, 0}, {100, 0}}, {20, LineJoin::Miter, LineCap::Round}, 2000 + 100 * kPi},
        {"straight joint", {{0, 0}, {40, 0}, {100, 0}}, {20}, 2000},
        {"miter", corner, {20, LineJoin::Miter}, 4000},
        {"bevel", corner, {20, LineJoin::Bevel}, 3950},
        {"round", corner, {20, LineJoin::Round}, 3900 + 25 * kPi},
        {"closed square",
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
         {20, LineJoin::Miter, LineCap::Butt, true},
         8000},
        // Back over itself: both arms count, plus a half disc at the turn and nothing sticking out.
        {"turning back", {{0, 0}, {100, 0}, {0, 0.001f}}, {20, LineJoin::Round}, 4000 + 50 * kPi},
    };
    for (const auto& c : cases) {
        Mesh mesh;
        tessellate::Polyline(c.points, c.stroke, mesh);
        // Arcs are polygons within a quarter unit of the circle, so a little short of it.
        EXPECT_LE(mesh.Area(), c.area * 1.0001f) << c.name;
        // The two limits catch opposite faults: covering the inner corner twice would give 4100
        // for the miter and break the upper one, while a missing join falls below this one.
        EXPECT_GE(mesh.Area(), c.area * 0.995f) << c.name;
    }
}

TEST(RenderTessellationTest, MiterLimitBoundsSharpCorners) {
    // Nearly turning back: an unbounded miter would spike some 40 units past the corner.
    const std::vector<Vec2> points = {{0, 0}, {20, 0}, {0, 1}};
    Stroke stroke{2, LineJoin::Miter};
    Mesh mesh;
    tessellate::Polyline(points, stroke, mesh);
    // Half the width is 1, so no vertex may lie further past the corner at x 20 than the miter
    // limit times 1.
    for (Vec2 p : mesh.positions) EXPECT_LE(p.x, 20 + stroke.miterLimit * 1.0f + 1e-3f);
}

TEST(RenderTessellationTest, PerPointWidthsTaperAndSourcesNameThePoint) {
    const std::vector<Vec2> points = {{0, 0}, {10, 0}};
    // These replace the stroke's own width of 1. The result is a trapezoid of (2 + 6) / 2 * 10 =
    // 40, where the plain stroke would cover 10.
    const std::vector<float> widths = {2, 6};
    Mesh mesh;
    tessellate::Polyline(points, {1}, mesh, widths);
    EXPECT_NEAR(mesh.Area(), 40, 1e-3f);
    ASSERT_EQ(mesh.sources.size(), mesh.positions.size());
    // Each vertex carries the index of the input point it was made from. The points are at x 0 and
    // 10, so 5 separates their vertices.
    for (size_t i = 0; i < mesh.positions.size(); ++i)
        EXPECT_EQ(mesh.sources[i], mesh.positions[i].x > 5 ? 1 : 0) << "vertex " << i;
}

TEST(RenderTessellationTest, MeshesAppend) {
    Mesh mesh;
    tessellate::Disc({0, 0}, 50, mesh);
    // Taken before the second shape is added, so this is the index of that shape's first vertex.
    const size_t first = mesh.positions.size();
    const float disc = mesh.Area();
    tessellate::RoundedRect({200, 0, 4, 4}, 0, mesh);
    EXPECT_NEAR(mesh.Area(), disc + 16, 1e-2f);
    // The last six indices are the small rectangle's two triangles. They must be offset by the
    // vertices already present, or they would refer to the disc.
    for (size_t i = mesh.indices.size() - 6; i < mesh.indices.size(); ++i)
        EXPECT_GE(static_cast<size_t>(mesh.indices[i]), first);
}

TEST(RenderTessellationTest, RoundShapesHaveTheirArea) {
    struct Case {
        std::string name;
        float expected;
        float area;
    };
    // Builds into a fresh mesh each time, since areas would otherwise add up from case to case.
    auto areaOf = [](auto build) {
        Mesh m;
        build(m);
        return m.Area();
    };
    // Expected areas are exact. The ring of radius 20 and width 80 has no room for a hole, so it
    // is a disc of radius 60. Rounding four corners removes (4 - pi) * r * r, and a radius of 500
    // is cut to 50, half the short side.
    const Case cases[] = {
        {"disc", 2500 * kPi, areaOf([](Mesh& m) {
             tessellate::Disc({3, 4}, 50, m);
         })},
        {"large disc", 40000 * kPi, areaOf([](Mesh& m) {
             tessellate::Disc({0, 0}, 200, m);
         })},
        {"ring", kPi * (110 * 110 - 90 * 90), areaOf([](Mesh& m) {
             tessellate::Ring({0, 0}, 100, 20, m);
         })},
        {"ring thicker than radius", kPi * 3600, areaOf([](Mesh& m) {
             tessellate::Ring({0, 0}, 20, 80, m);
         })},
        {"rounded rect", 20000 - (4 - kPi) * 900, areaOf([](Mesh& m) {
             tessellate::RoundedRect({0, 0, 200, 100}, 30, m);
         })},
        {"radius clamped to half the short side", 20000 - (4 - kPi) * 2500, areaOf([](Mesh& m) {
             tessellate::RoundedRect({0, 0, 200, 100}, 500, m);
         })},
        {"zero radius", 20000, areaOf([](Mesh& m) {
             tessellate::RoundedRect({0, 0, 200, 100}, 0, m);
         })},
    };
    // Compared as a ratio, so one percent of slack for flattened arcs applies equally to small and
    // large shapes.
    for (const auto& c : cases) EXPECT_NEAR(c.area / c.expected, 1.0f, 0.01f) << c.name;
}

TEST(RenderTessellationTest, CircleSegmentsGrowWithRadiusWithinBounds) {
    int previous = 0;
    // The radii must stay in ascending order, because each count is compared with the one before.
    // Radius zero still has to give at least 8 segments.
    for (float r : {0.0f, 0.5f, 4.0f, 16.0f, 64.0f, 256.0f, 4096.0f}) {
        int n = tessellate::CircleSegments(r);
        EXPECT_GE(n, previous) << r;
        EXPECT_GE(n, 8) << r;
        EXPECT_LE(n, 256) << r;
        previous = n;
    }
}

}  // namespace
