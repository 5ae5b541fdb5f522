/*
 * Turns the shapes a collider describes in local units into Box2D fixtures on a target body. The
 * public Add calls run their points through `placement_` into the body's frame, check them for
 * size and for the coordinate bound, and end in Create, which records the new fixture in the
 * collider. A part that fails is reported and answered with false, while parts already made stay.
 * Polygons are computed by MakePolygon, and AddLoop also stores the outline in the collider,
 * sorted into horizontal bands for point-inside tests.
 */
#include <algorithm>
#include <cmath>

#include "engine/content/ContentErrors.h"
#include "engine/physics/WorldInternals.h"
#include "engine/platform/Log.h"

namespace engine::detail {

namespace {

// Points closer than this count as one; it is also the smallest circle radius and the shortest
// capsule half-length that still gets a middle box.
constexpr float kWeld = 0.5f * b2_linearSlop;
// Box2D asserts on polygon areas at or below its epsilon; keep well clear of it.
constexpr float kMinArea = 1e-5f;

// Positive when the path o, a, b turns left, zero when the three lie on a line.
float Cross(Vec2 o, Vec2 a, Vec2 b) {
    return Vec2::Cross(a - o, b - o);
}

bool AllFinite(const Vec2* points, int count) {
    for (int i = 0; i < count; ++i)
        if (!Finite(points[i])) return false;
    return true;
}

}  // namespace

// Welds close points, takes their convex hull, then fills in vertices, normals and centroid
// directly. The input order does not matter, and points inside the hull vanish. `out` is written
// only after the last check, so a false result leaves it untouched.
bool MakePolygon(const Vec2* points, int count, b2PolygonShape& out) {
    if (count < 3 || count > b2_maxPolygonVertices || !AllFinite(points, count)) return false;
    Vec2 welded[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        bool unique = true;
        for (int j = 0; j < n; ++j)
            if ((points[i] - welded[j]).LengthSquared() < kWeld * kWeld) {
                unique = false;
                break;
            }
        if (unique) welded[n++] = points[i];
    }
    if (n < 3) return false;

    // Monotone chain: counter-clockwise hull without collinear points.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && (welded[j].x < welded[j - 1].x ||
                                  (welded[j].x == welded[j - 1].x && welded[j].y < welded[j - 1].y));
             --j)
            std::swap(welded[j], welded[j - 1]);
    // Holds the lower and upper chain together, hence twice the vertex limit.
    Vec2 hull[2 * b2_maxPolygonVertices];
    int m = 0;
    // The points are now sorted by x, then y, and this pass builds the lower chain from left to
    // right. Popping on zero as well as on right turns removes collinear points: for (0,0), (1,0),
    // (2,0) the cross product is 0 and the middle point goes.
    for (int i = 0; i < n; ++i) {
        while (m >= 2 && Cross(hull[m - 2], hull[m - 1], welded[i]) <= 0) --m;
        hull[m++] = welded[i];
    }
    // The upper chain runs back from the second-last point. `lower` keeps the pops from eating
    // into the finished lower chain, whose last point is the shared right end.
    for (int i = n - 2, lower = m + 1; i >= 0; --i) {
        while (m >= lower && Cross(hull[m - 2], hull[m - 1], welded[i]) <= 0) --m;
        hull[m++] = welded[i];
    }
    --m;  // the last point repeats the first
    if (m < 3 || m > b2_maxPolygonVertices) return false;

    // Sums the triangles fanned out from the first corner; working relative to it keeps float
    // error down far from the origin. For a unit square two triangles of 0.5 give area 1, and the
    // weighted sum gives the centroid (0.5, 0.5).
    float area = 0;
    Vec2 centroid{};
    Vec2 s = hull[0];
    for (int i = 0; i < m; ++i) {
        Vec2 e1 = hull[i] - s;
        Vec2 e2 = hull[(i + 1) % m] - s;
        float a = 0.5f * Vec2::Cross(e1, e2);
        area += a;
        centroid += (e1 + e2) * (a / 3.0f);
    }
    // Written as a negation so that a NaN area is refused too.
    if (!(area > kMinArea)) return false;
    for (int i = 0; i < m; ++i) {
        Vec2 edge = hull[(i + 1) % m] - hull[i];
        if (edge.LengthSquared() <= kWeld * kWeld) return false;
    }

    out.m_count = m;
    for (int i = 0; i < m; ++i) {
        out.m_vertices[i] = ToB2(hull[i]);
        Vec2 edge = hull[(i + 1) % m] - hull[i];
        // An edge turned clockwise points outward on a counter-clockwise hull: the bottom edge (1,
        // 0) gives (0, -1).
        Vec2 normal = Vec2(edge.y, -edge.x).Normalized();
        out.m_normals[i] = ToB2(normal);
    }
    // The sum was taken relative to the first corner, so that corner is added back.
    out.m_centroid = ToB2(centroid / area + s);
    out.m_radius = b2_polygonRadius;
    return true;
}

FixtureSink::FixtureSink(Collider& collider, b2Body* target, const Pose2D& placement)
    : collider_(collider), target_(target), placement_(placement) {}

void FixtureSink::Fail(const char* what) {
    Log::Warning(collider_.Describe() + ": " + what + "; that part of the shape is left out");
}

// Takes points relative to the body and adds its position before testing, so a body far out fails
// even with a small shape. The content error is reported only while `faultReported_` is unset;
// further parts are then dropped without another message.
bool FixtureSink::Beyond(const Vec2* points, int count) {
    const Vec2 body = FromB2(target_->GetPosition());
    bool beyond = !WithinBound(body);
    for (int i = 0; i < count && !beyond; ++i) beyond = !WithinBound(points[i] + body);
    if (!beyond) return false;
    // Box2D's time of impact asserts on such shapes; no course comes near the bound.
    if (!collider_.faultReported_)
        ReportContentError(collider_.Describe() +
                           ": its shape lies beyond the coordinate bound of 1e6 (object "
                           "position or scale); the part is left out");
    collider_.faultReported_ = true;
    return true;
}

// CreateFixture clones the shape, so callers can pass one from their stack.
void FixtureSink::Create(const b2Shape& shape) {
    b2FixtureDef def;
    def.shape = &shape;
    // Box2D mixes friction as the square root of a product, so a negative value could turn into
    // NaN; negative and non-finite values become 0.
    def.friction = std::isfinite(collider_.friction) ? std::max(collider_.friction, 0.0f) : 0.0f;
    def.restitution = std::isfinite(collider_.bounciness) ? std::max(collider_.bounciness, 0.0f) : 0.0f;
    def.isSensor = collider_.isTrigger;
    // Sensors carry no mass; solid parts start at unit density and the body scales them to its mass.
    def.density = collider_.isTrigger ? 0.0f : 1.0f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&collider_);
    collider_.fixtures_.push_back(target_->CreateFixture(&def));
}

bool FixtureSink::AddBodyPolygon(const Vec2* points, int count) {
    // Comes before MakePolygon so that a far or non-finite point is reported as such and not as a
    // polygon without area.
    if (Beyond(points, count)) return false;
    b2PolygonShape shape;
    if (!MakePolygon(points, count, shape)) {
        Fail("a polygon has no area (points too close, in a line, or scaled to nothing)");
        return false;
    }
    Create(shape);
    return true;
}

bool FixtureSink::AddBodyCircle(Vec2 center, float radius) {
    if (!Finite(center) || !std::isfinite(radius) || radius < kWeld) {
        Fail("a circle has no size");
        return false;
    }
    // Tests the corners of the circle's bounding box, so a huge radius is caught even when the
    // centre is near.
    const Vec2 extent[2] = {center - Vec2(radius, radius), center + Vec2(radius, radius)};
    if (Beyond(extent, 2)) return false;
    b2CircleShape shape;
    shape.m_p = ToB2(center);
    shape.m_radius = radius;
    Create(shape);
    return true;
}

bool FixtureSink::AddPolygon(const Vec2* points, int count) {
    // Also protects the fixed-size `placed` array below.
    if (count < 3 || count > b2_maxPolygonVertices) {
        Fail("a polygon needs 3 to 8 points");
        return false;
    }
    Vec2 placed[b2_maxPolygonVertices];
    for (int i = 0; i < count; ++i) placed[i] = placement_.Apply(points[i]);
    return AddBodyPolygon(placed, count);
}

bool FixtureSink::AddCircle(Vec2 center, float radius) {
    // With axis lengths 2 and 3, a radius of 0.5 becomes 1.5.
    float scale = std::max(placement_.axisX.Length(), placement_.axisY.Length());
    return AddBodyCircle(placement_.Apply(center), std::fabs(radius) * scale);
}

// Builds a capsule from up to three fixtures: a circle at each end and a box between them. At
// scale 1, a vertical capsule of size (1, 3) has radius 0.5 and half-length 1, so the circles sit
// 1 above and below the centre and the box is 1 by 2.
bool FixtureSink::AddCapsule(Vec2 center, Vec2 size, bool vertical) {
    // Scale the size first, then round the ends: under uneven scale a capsule stays a capsule.
    Vec2 scaled(std::fabs(size.x) * placement_.axisX.Length(), std::fabs(size.y) * placement_.axisY.Length());
    Vec2 c = placement_.Apply(center);
    Vec2 along = placement_.axisX.Normalized();
    // A zero x scale leaves no direction to normalize, so the capsule falls back to the body's own
    // x axis.
    if (along == Vec2{}) along = Vec2(1, 0);
    // Taken at a right angle to `along`, not from axisY, so the middle box stays a rectangle under
    // a skewed placement.
    Vec2 across(-along.y, along.x);
    Vec2 axis = vertical ? across : along;
    Vec2 side = vertical ? along : across;
    float radius = 0.5f * (vertical ? scaled.x : scaled.y);
    float half = std::max(0.5f * (vertical ? scaled.y : scaled.x) - radius, 0.0f);
    // When the chosen axis is not the longer one, `half` is clamped to 0 and a single circle
    // remains: vertical with size (2, 1) gives one of radius 1.
    if (half < kWeld) return AddBodyCircle(c, radius);
    bool ok = AddBodyCircle(c + axis * half, radius);
    // The call stands before `&& ok` so the second end is made even if the first failed.
    ok = AddBodyCircle(c - axis * half, radius) && ok;
    Vec2 box[4] = {c + axis * half + side * radius, c + axis * half - side * radius,
                   c - axis * half - side * radius, c - axis * half + side * radius};
    return AddBodyPolygon(box, 4) && ok;
}

bool FixtureSink::AddEdge(Vec2 a, Vec2 b) {
    Vec2 pa = placement_.Apply(a);
    Vec2 pb = placement_.Apply(b);
    if (!Finite(pa) || !Finite(pb) || (pb - pa).LengthSquared() <= b2_linearSlop * b2_linearSlop) {
        Fail("an edge segment has no length");
        return false;
    }
    const Vec2 ends[2] = {pa, pb};
    if (Beyond(ends, 2)) return false;
    b2EdgeShape shape;
    shape.SetTwoSided(ToB2(pa), ToB2(pb));
    Create(shape);
    return true;
}

bool FixtureSink::AddLoop(const Vec2* points, int count) {
    // Box2D aborts on neighbours closer than its slop; designers often repeat the first point at
    // the end, so near neighbours are welded instead of refused.
    constexpr float kMinGap = 2.0f * b2_linearSlop;
    std::vector<b2Vec2> placed;
    placed.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        Vec2 p = placement_.Apply(points[i]);
        if (!Finite(p)) {
            Fail("a chain point is not a number");
            return false;
        }
        if (!placed.empty() && (p - FromB2(placed.back())).LengthSquared() < kMinGap * kMinGap) continue;
        placed.push_back(ToB2(p));
    }
    // The closing edge joins the last point to the first, so points too near the start are taken
    // off the end.
    while (placed.size() > 1 &&
           (FromB2(placed.back()) - FromB2(placed.front())).LengthSquared() < kMinGap * kMinGap)
        placed.pop_back();
    if (placed.size() < 3) {
        Fail("a closed chain needs 3 points that are apart");
        return false;
    }
    for (const b2Vec2& p : placed) {
        const Vec2 point = FromB2(p);
        if (Beyond(&point, 1)) return false;
    }
    b2ChainShape shape;
    shape.CreateLoop(placed.data(), static_cast<int32>(placed.size()));
    Create(shape);

    // Accumulates twice the signed area, positive for counter-clockwise loops; only its sign is
    // used.
    float area2 = 0;
    Vec2 lo = FromB2(placed[0]), hi = lo;
    // The collider holds one outline: another AddLoop during the same build replaces this data,
    // while both fixtures remain.
    collider_.loopPoints_.clear();
    for (size_t i = 0; i < placed.size(); ++i) {
        Vec2 p = FromB2(placed[i]);
        Vec2 q = FromB2(placed[(i + 1) % placed.size()]);
        area2 += Vec2::Cross(p, q);
        lo = Vec2(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = Vec2(std::max(hi.x, p.x), std::max(hi.y, p.y));
        collider_.loopPoints_.push_back(p);
    }
    collider_.loopMin_ = lo;
    collider_.loopMax_ = hi;
    const auto& v = collider_.loopPoints_;
    // About four edges per band, within 1 to 256 bands: 100 points give 25.
    size_t bands = std::clamp<size_t>(v.size() / 4, 1, 256);
    float height = (hi.y - lo.y) / static_cast<float>(bands);
    // A loop without height would make the band lookup divide by zero, so it gets a single band.
    if (!(height > 0)) {
        bands = 1;
        height = 1;
    }
    collider_.loopBandHeight_ = height;
    collider_.loopBands_.assign(bands, {});
    // The topmost point computes to index `bands`, one past the end, and is pulled back into the
    // last band.
    auto band = [&](float y) {
        return std::min(static_cast<size_t>(std::max((y - lo.y) / height, 0.0f)), bands - 1);
    };
    // `j` trails `i`, so edge 0 is the closing one from the last point. An edge is listed in each
    // band it crosses: with bands 1 high from y = 0, one from 0.5 to 2.2 goes into bands 0, 1 and
    // 2.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        size_t b0 = band(std::min(v[i].y, v[j].y));
        size_t b1 = band(std::max(v[i].y, v[j].y));
        for (size_t b = b0; b <= b1; ++b) collider_.loopBands_[b].push_back(static_cast<uint32_t>(i));
    }
    // Box2D chains collide on the right of each edge: counter-clockwise loops are solid inside.
    collider_.loopSolid_ = area2 > 0;
    return true;
}

}  // namespace engine::detail
