/*
 * Builds triangle lists for thick lines, polygons, discs, rings and rounded rectangles, and
 * appends them to a caller's mesh. Every shape goes through Add, which stores a vertex and returns
 * its index, and Triangle, which stores three of those indices. Because indices count from the
 * start of the whole mesh, shapes that compute them record the current vertex count first. Arc
 * serves the round caps and joins of Polyline, while CircleSegments sets how finely every curve is
 * cut. Nothing clears the mesh between shapes; that is left to the caller.
 */
#include "engine/render/Tessellation.h"

#include <cmath>

namespace engine {

// All three arrays empty together, since indices and sources mean nothing without the positions
// they refer to.
void Mesh::Clear() {
    positions.clear();
    indices.clear();
    sources.clear();
}

float Mesh::Area() const {
    float area = 0;
    // Writing the test as i + 2 < size avoids unsigned wraparound on an empty mesh and ignores an
    // incomplete last triple.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vec2 a = positions[indices[i]];
        Vec2 b = positions[indices[i + 1]];
        Vec2 c = positions[indices[i + 2]];
        // The absolute value makes triangles of either winding count as positive, so they cannot
        // cancel each other.
        area += std::fabs(Vec2::Cross(b - a, c - a)) * 0.5f;
    }
    return area;
}

namespace tessellate {
namespace {

// Points closer than this, in the units of the input, count as one. Polyline divides by segment
// lengths, so merging such neighbours first also keeps those divisions away from zero.
constexpr float kSamePoint = 1e-4f;

// Positions and sources grow by one entry each, which keeps them parallel. The returned index
// stays valid as the mesh grows, unlike a reference into the vector.
int Add(Mesh& out, Vec2 p, int source = 0) {
    out.positions.push_back(p);
    out.sources.push_back(source);
    return static_cast<int>(out.positions.size()) - 1;
}

// Winding is whatever the caller passes. Polygon's ears keep the winding of the outline, and the
// bevel triangles in Polyline flip with the side the line turns to, so a mesh can hold both.
void Triangle(Mesh& out, int a, int b, int c) {
    out.indices.push_back(a);
    out.indices.push_back(b);
    out.indices.push_back(c);
}

// Fan around `centre` (already in the mesh) through the arc from angle a0 sweeping `sweep`
// radians; the arc's end points are `first` and `last` when given, so joins share vertices.
void Arc(Mesh& out, int centre, Vec2 c, float radius, float a0, float sweep, int first, int last,
         int source) {
    // The arc gets its share of a full circle's segments, rounded up. At radius 100 a circle has
    // 45, so a quarter turn takes ceil(11.25) = 12 steps. At least one step is kept so that first
    // and last are always joined.
    int steps =
        std::max(1, static_cast<int>(std::ceil(CircleSegments(radius) * std::fabs(sweep) / (2 * math::kPi))));
    // A negative index means the caller has no vertex for this end, so one is made; the same holds
    // for last.
    int prev = first >= 0 ? first : Add(out, c + Vec2{std::cos(a0), std::sin(a0)} * radius, source);
    for (int k = 1; k <= steps; ++k) {
        int next;
        if (k == steps && last >= 0) {
            next = last;
        } else {
            float a = a0 + sweep * static_cast<float>(k) / static_cast<float>(steps);
            next = Add(out, c + Vec2{std::cos(a), std::sin(a)} * radius, source);
        }
        Triangle(out, centre, prev, next);
        prev = next;
    }
}

// Shoelace sum over the ring, closing from the last vertex to the first. The sign tells the
// winding, which Polygon turns into orient.
float SignedArea(std::span<const Vec2> p, const std::vector<int>& ring) {
    float twice = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        Vec2 a = p[ring[i]];
        Vec2 b = p[ring[(i + 1) % ring.size()]];
        twice += Vec2::Cross(a, b);
    }
    return twice * 0.5f;
}

// Inclusive, so a vertex touching the candidate ear's edge blocks it.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c, float orient) {
    return Vec2::Cross(b - a, p - a) * orient >= 0 && Vec2::Cross(c - b, p - b) * orient >= 0 &&
           Vec2::Cross(a - c, p - c) * orient >= 0;
}

}  // namespace

// A chord spanning twice the angle `half` strays from the arc by radius * (1 - cos(half)); setting
// that to the tolerance and solving gives `half`. For radius 100, acos(0.9975) is about 0.0707,
// and pi / 0.0707 rounds up to 45.
int CircleSegments(float radius) {
    constexpr float kTolerance = 0.25f;
    // Written as a negation so that NaN also lands here. Radii up to the tolerance would put the
    // acos argument at or below zero.
    if (!(radius > kTolerance)) return 8;
    float half = std::acos(1.0f - kTolerance / radius);
    return math::Clamp(static_cast<int>(std::ceil(math::kPi / half)), 8, 256);
}

bool Polygon(std::span<const Vec2> points, Mesh& out) {
    // Indices into points of the vertices not yet clipped, in outline order.
    std::vector<int> ring;
    ring.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        if (!ring.empty() && Vec2::Distance(points[ring.back()], points[i]) < kSamePoint) continue;
        ring.push_back(static_cast<int>(i));
    }
    while (ring.size() > 1 && Vec2::Distance(points[ring.front()], points[ring.back()]) < kSamePoint)
        ring.pop_back();
    // Both early exits come before anything is appended, so a degenerate outline leaves the mesh
    // untouched.
    if (ring.size() < 3) return false;
    float area = SignedArea(points, ring);
    if (std::fabs(area) < 1e-8f) return false;
    const float orient = area > 0 ? 1.0f : -1.0f;

    const int base = static_cast<int>(out.positions.size());
    // Every input point is added, even those left out of the ring, so that base + i is the vertex
    // of points[i].
    for (size_t i = 0; i < points.size(); ++i) Add(out, points[i], static_cast<int>(i));

    bool clean = true;
    // Each pass removes one vertex or returns, so the loop ends. For the square (0,0), (1,0),
    // (1,1), (0,1), the first pass clips vertex 0 as triangle 3, 0, 1 and leaves 1, 2, 3 for the
    // final triangle.
    while (ring.size() > 3) {
        const size_t n = ring.size();
        bool clipped = false;
        for (size_t i = 0; i < n && !clipped; ++i) {
            int ia = ring[(i + n - 1) % n];
            int ib = ring[i];
            int ic = ring[(i + 1) % n];
            Vec2 a = points[ia];
            Vec2 b = points[ib];
            Vec2 c = points[ic];
            float turn = Vec2::Cross(b - a, c - b) * orient;
            // A reflex or straight corner cannot be an ear.
            if (turn <= 0) continue;
            bool blocked = false;
            for (size_t j = 0; j < n && !blocked; ++j) {
                int ij = ring[j];
                if (ij == ia || ij == ib || ij == ic) continue;
                Vec2 p = points[ij];
                // Bridged holes repeat positions; a copy of a corner does not block its own ear.
                if (Vec2::Distance(p, a) < kSamePoint || Vec2::Distance(p, b) < kSamePoint ||
                    Vec2::Distance(p, c) < kSamePoint)
                    continue;
                blocked = InTriangle(p, a, b, c, orient);
            }
            if (blocked) continue;
            Triangle(out, base + ia, base + ib, base + ic);
            // Erasing shifts the ring and makes n stale, so the scan stops here and restarts with
            // the next pass.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
        }
        if (clipped) continue;
        // No ear: drop a straight (collinear) vertex if there is one, else the outline crosses itself.
        bool dropped = false;
        for (size_t i = 0; i < n && !dropped; ++i) {
            Vec2 a = points[ring[(i + n - 1) % n]];
            Vec2 b = points[ring[i]];
            Vec2 c = points[ring[(i + 1) % n]];
            if (std::fabs(Vec2::Cross(b - a, c - b)) < 1e-6f) {
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
                dropped = true;
            }
        }
        if (dropped) continue;
        clean = false;
        // With no ear and no straight vertex left, a plain fan covers what it can and the result
        // is false.
        for (size_t i = 1; i + 1 < ring.size(); ++i)
            Triangle(out, base + ring[0], base + ring[i], base + ring[i + 1]);
        return clean;
    }
    // The last three vertices may be collinear; a triangle without area is skipped, and this does
    // not change the result.
    if (std::fabs(Vec2::Cross(points[ring[1]] - points[ring[0]], points[ring[2]] - points[ring[0]])) > 1e-8f)
        Triangle(out, base + ring[0], base + ring[1], base + ring[2]);
    return clean;
}

void Polyline(std::span<const Vec2> points, const Stroke& stroke, Mesh& out, std::span<const float> widths) {
    struct Point {
        Vec2 p;
        float half;
        int source;
    };
    // A widths span of any other length is ignored as a whole and stroke.width applies throughout.
    const bool perPoint = widths.size() == points.size();
    std::vector<Point> pts;
    pts.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        float half = std::max(0.0f, (perPoint ? widths[i] : stroke.width) * 0.5f);
        // The first point of a run of duplicates wins, along with its width and source index.
        if (!pts.empty() && Vec2::Distance(pts.back().p, points[i]) < kSamePoint) continue;
        pts.push_back({points[i], half, static_cast<int>(i)});
    }
    bool closed = stroke.closed;
    if (closed && pts.size() > 1 && Vec2::Distance(pts.front().p, pts.back().p) < kSamePoint) pts.pop_back();
    if (pts.size() < 2) return;
    // Two points cannot enclose anything, so a closed line of two is drawn open and gets caps.
    if (pts.size() < 3) closed = false;

    const size_t n = pts.size();
    // Segment s runs from point s to s + 1; a closed line has one more, leading from the last
    // point back to the first.
    const size_t segments = closed ? n : n - 1;
    std::vector<Vec2> dir(segments);
    std::vector<float> length(segments);
    for (size_t s = 0; s < segments; ++s) {
        Vec2 d = pts[(s + 1) % n].p - pts[s].p;
        length[s] = d.Length();
        dir[s] = d / length[s];
    }
    auto normal = [](Vec2 d) { return Vec2{-d.y, d.x}; };

    // Left/right vertex of each point where the segment arriving at it ends, and where the one
    // leaving it starts; they differ only at bevelled and rounded corners.
    struct Pair {
        int left;
        int right;
    };
    // An open line fills only starts at its first point and only ends at its last, which are the
    // only entries the strip loop reads there.
    std::vector<Pair> ends(n);
    std::vector<Pair> starts(n);

    for (size_t i = 0; i < n; ++i) {
        const Point& pt = pts[i];
        const float hw = pt.half;
        const bool first = i == 0 && !closed;
        const bool last = i == n - 1 && !closed;
        if (first || last) {
            Vec2 d = dir[first ? 0 : segments - 1];
            Vec2 nn = normal(d);
            // A square cap moves both corners outward along the line. With half width 5 and a line
            // leaving (0,0) along +x, they land at (-5,5) and (-5,-5).
            Vec2 shift = stroke.cap == LineCap::Square ? d * (first ? -hw : hw) : Vec2{};
            Pair pair{Add(out, pt.p + nn * hw + shift, pt.source),
                      Add(out, pt.p - nn * hw + shift, pt.source)};
            (first ? starts[i] : ends[i]) = pair;
            if (stroke.cap == LineCap::Round) {
                int centre = Add(out, pt.p, pt.source);
                // Starting from the left side at the first point, or the right side at the last,
                // makes a positive half turn pass outside the line instead of back over it.
                float a0 = math::Angle(first ? nn : -nn) * math::kDegToRad;
                int from = first ? pair.left : pair.right;
                int to = first ? pair.right : pair.left;
                Arc(out, centre, pt.p, hw, a0, math::kPi, from, to, pt.source);
            }
            continue;
        }
        // The modulo matters for a closed line, where the segment arriving at point 0 is the last
        // one.
        const Vec2 d0 = dir[(i + segments - 1) % segments];
        const Vec2 d1 = dir[i % segments];
        const Vec2 n0 = normal(d0);
        const Vec2 n1 = normal(d1);
        const float cross = Vec2::Cross(d0, d1);
        // Nearly straight on, so one pair of vertices serves both segments. The dot product keeps
        // out a line that folds back on itself, whose cross product is also near zero.
        if (std::fabs(cross) < 1e-4f && Vec2::Dot(d0, d1) > 0) {
            Pair pair{Add(out, pt.p + n0 * hw, pt.source), Add(out, pt.p - n0 * hw, pt.source)};
            ends[i] = starts[i] = pair;
            continue;
        }
        // s: the side the line turns toward, where the two edges cross (the inner side).
        const float s = cross > 0 ? 1.0f : -1.0f;
        const Vec2 m = (n0 + n1).Normalized();
        const float cosHalf = Vec2::Dot(m, n0);
        const float miter = cosHalf > 1e-3f ? hw / cosHalf : 1e9f;
        const float reach = std::sqrt(std::max(0.0f, miter * miter - hw * hw));
        const float shorter = std::min(length[(i + segments - 1) % segments], length[i % segments]);

        int innerEnd;
        int innerStart;
        if (reach <= shorter) {
            innerEnd = innerStart = Add(out, pt.p + m * (s * miter), pt.source);
        } else {
            // Edges too short for the inner corner: overlap a little rather than fold over.
            innerEnd = Add(out, pt.p + n0 * (s * hw), pt.source);
            innerStart = Add(out, pt.p + n1 * (s * hw), pt.source);
            Triangle(out, Add(out, pt.p, pt.source), innerEnd, innerStart);
        }
        // A positive s is a turn to the left, so the inner vertex is then the left one.
        auto pairOf = [s](int inner, int outer) { return s > 0 ? Pair{inner, outer} : Pair{outer, inner}; };

        if (stroke.join == LineJoin::Miter && miter <= stroke.miterLimit * hw) {
            int outer = Add(out, pt.p - m * (s * miter), pt.source);
            ends[i] = pairOf(innerEnd, outer);
            starts[i] = pairOf(innerStart, outer);
            continue;
        }
        int outerEnd = Add(out, pt.p - n0 * (s * hw), pt.source);
        int outerStart = Add(out, pt.p - n1 * (s * hw), pt.source);
        ends[i] = pairOf(innerEnd, outerEnd);
        starts[i] = pairOf(innerStart, outerStart);
        if (stroke.join == LineJoin::Round) {
            int centre = Add(out, pt.p, pt.source);
            // These two triangles fill the area between the ends of the two strips and the point
            // itself; the arc then adds the rounded part outside them.
            Triangle(out, innerEnd, outerEnd, centre);
            Triangle(out, innerStart, centre, outerStart);
            float a0 = math::Angle(n0 * -s) * math::kDegToRad;
            // Turning straight back the short way is ambiguous: go round the front of the line.
            float sweep = cosHalf > 1e-3f
                              ? math::DeltaAngle(math::Angle(n0 * -s), math::Angle(n1 * -s)) * math::kDegToRad
                              : s * math::kPi;
            Arc(out, centre, pt.p, hw, a0, sweep, outerEnd, outerStart, pt.source);
        } else {
            Triangle(out, innerEnd, outerEnd, outerStart);
        }
    }

    // Each segment is a quad between the leaving side of its start and the arriving side of its
    // end, split along one diagonal. It has to follow the point loop, which creates those
    // vertices.
    for (size_t seg = 0; seg < segments; ++seg) {
        const Pair a = starts[seg];
        const Pair b = ends[(seg + 1) % n];
        Triangle(out, a.left, a.right, b.right);
        Triangle(out, a.left, b.right, b.left);
    }
}

void Disc(Vec2 centre, float radius, Mesh& out) {
    if (!(radius > 0)) return;
    int c = Add(out, centre);
    const int segments = CircleSegments(radius);
    int firstRim = Add(out, centre + Vec2{radius, 0});
    int prev = firstRim;
    for (int k = 1; k <= segments; ++k) {
        // The last step returns to the first rim vertex, so the circle closes exactly, without a
        // seam from rounding.
        int next =
            k == segments ? firstRim : Add(out, centre + math::Direction(360.0f * k / segments) * radius);
        Triangle(out, c, prev, next);
        prev = next;
    }
}

void Ring(Vec2 centre, float radius, float width, Mesh& out) {
    if (!(width > 0) || !(radius + width * 0.5f > 0)) return;
    const float inner = radius - width * 0.5f;
    const float outer = radius + width * 0.5f;
    // The band is wide enough to swallow the hole: radius 3 with width 8 becomes a disc of radius
    // 7.
    if (inner <= 0) {
        Disc(centre, outer, out);
        return;
    }
    const int segments = CircleSegments(outer);
    // Vertices alternate inner and outer, so step k owns base + 2k and base + 2k + 1. The modulo
    // below joins the last step to the first.
    const int base = static_cast<int>(out.positions.size());
    for (int k = 0; k < segments; ++k) {
        Vec2 d = math::Direction(360.0f * k / segments);
        Add(out, centre + d * inner);
        Add(out, centre + d * outer);
    }
    for (int k = 0; k < segments; ++k) {
        int i0 = base + 2 * k;
        int i1 = base + 2 * ((k + 1) % segments);
        Triangle(out, i0, i0 + 1, i1 + 1);
        Triangle(out, i0, i1 + 1, i1);
    }
}

void RoundedRect(const Rect& rect, float radius, Mesh& out) {
    if (rect.empty()) return;
    // A 100 by 20 rectangle with radius 30 gets 10, which turns its short sides into half circles.
    const float r = math::Clamp(radius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    if (r <= 0) {
        int a = Add(out, rect.min());
        int b = Add(out, {rect.x + rect.width, rect.y});
        int c = Add(out, rect.max());
        int d = Add(out, {rect.x, rect.y + rect.height});
        Triangle(out, a, b, c);
        Triangle(out, a, c, d);
        return;
    }
    // Convex, so a fan from the middle covers it.
    int centre = Add(out, rect.centre());
    // Centres of the corner arcs, ordered so that arc q starts at 90 * q degrees. Any other order
    // would make the rim cross itself.
    const Vec2 corners[4] = {{rect.x + rect.width - r, rect.y + rect.height - r},
                             {rect.x + r, rect.y + rect.height - r},
                             {rect.x + r, rect.y + r},
                             {rect.x + rect.width - r, rect.y + r}};
    const int steps = std::max(1, CircleSegments(r) / 4);
    const int first = static_cast<int>(out.positions.size());
    // Both ends of each arc are included, so the straight sides appear as the rim steps from one
    // corner to the next. With r = 100 there are 45 / 4 = 11 steps, hence 12 vertices per corner.
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k <= steps; ++k)
            Add(out, corners[q] + math::Direction(90.0f * q + 90.0f * k / steps) * r);
    const int last = static_cast<int>(out.positions.size()) - 1;
    for (int i = first; i < last; ++i) Triangle(out, centre, i, i + 1);
    Triangle(out, centre, last, first);
}

}  // namespace tessellate
}  // namespace engine
