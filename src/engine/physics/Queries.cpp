#include "engine/physics/Queries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WorldInternals.h"

namespace engine {

namespace {

using detail::ColliderOf;
using detail::FromB2;
using detail::ToB2;

// Ray hits kept nearest first, one per collider, in a caller's fixed buffer.
struct HitList {
    RayHit* out;
    int capacity;
    int count = 0;

    static bool Before(float fa, const Collider* a, float fb, const Collider* b) {
        return fa < fb || (fa == fb && a->id() < b->id());
    }
    bool Full() const { return count == capacity; }
    void Offer(const RayHit& hit) {
        for (int i = 0; i < count; ++i) {
            if (out[i].collider != hit.collider) continue;
            if (!Before(hit.fraction, hit.collider, out[i].fraction, out[i].collider)) return;
            for (int k = i; k + 1 < count; ++k) out[k] = out[k + 1];
            --count;
            break;
        }
        if (Full() && !Before(hit.fraction, hit.collider, out[count - 1].fraction, out[count - 1].collider))
            return;
        int at = Full() ? count - 1 : count++;
        while (at > 0 && Before(hit.fraction, hit.collider, out[at - 1].fraction, out[at - 1].collider)) {
            out[at] = out[at - 1];
            --at;
        }
        out[at] = hit;
    }
};

// Colliders kept in enable order, one entry each, in a caller's fixed buffer.
struct ColliderList {
    Collider** out;
    int capacity;
    int count = 0;

    void Offer(Collider* c) {
        for (int i = 0; i < count; ++i)
            if (out[i] == c) return;
        if (count == capacity && c->id() > out[count - 1]->id()) return;
        int at = count == capacity ? count - 1 : count++;
        while (at > 0 && c->id() < out[at - 1]->id()) {
            out[at] = out[at - 1];
            --at;
        }
        out[at] = c;
    }
};

// Visits the fixture proxies whose boxes overlap `box`, with the child index that
// b2World::QueryAABB leaves out (a chain's edges are children of one fixture).
template <typename F>
struct ProxyVisitor {
    const b2BroadPhase& broadPhase;
    F& visit;
    bool QueryCallback(int32 proxyId) {
        auto* proxy = static_cast<const b2FixtureProxy*>(broadPhase.GetUserData(proxyId));
        visit(proxy->fixture, proxy->childIndex);
        return true;
    }
};

template <typename F>
void VisitProxies(const b2World& world, const b2AABB& box, F&& visit) {
    const b2BroadPhase& bp = world.GetContactManager().m_broadPhase;
    ProxyVisitor<F> visitor{bp, visit};
    bp.Query(&visitor, box);
}

bool FiniteVec(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

class RayCollector final : public b2RayCastCallback {
public:
    RayCollector(detail::WorldState& state, uint32_t mask, HitList& hits, float distance)
        : state_(state), mask_(mask), hits_(hits), distance_(distance) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
        Collider* c = ColliderOf(fixture);
        if (!c || !state_.PassesQuery(*c, mask_)) return -1.0f;
        hits_.Offer(RayHit{c, FromB2(point), FromB2(normal), fraction * distance_, fraction});
        // A full buffer only takes nearer hits: let Box2D cut the ray there.
        if (hits_.Full()) return std::max(hits_.out[hits_.count - 1].fraction, 1e-7f);
        return 1.0f;
    }

private:
    detail::WorldState& state_;
    uint32_t mask_;
    HitList& hits_;
    float distance_;
};

// The ray's visit to one proxy that may lie on it; also records the colliders holding its
// origin (distance 0 hits). Gives the fraction the ray may be cut to.
struct InsideAndRay {
    detail::WorldState& s;
    uint32_t mask;
    HitList& hits;
    float distance;
    Vec2 origin;
    Vec2 inward;

    // `c` is the fixture's collider, already found to pass the query.
    float Visit(Collider* c, b2Fixture* f, int32 childIndex, const b2RayCastInput& input) {
        // Edges and chains hold no area, so no origin lies inside them.
        const b2Shape::Type type = f->GetType();
        if ((type == b2Shape::e_polygon || type == b2Shape::e_circle) && f->TestPoint(input.p1))
            hits.Offer(RayHit{c, origin, inward, 0.0f, 0.0f});
        b2RayCastOutput output;
        if (!f->RayCast(&output, input, childIndex)) return input.maxFraction;
        float fraction = output.fraction;
        b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
        hits.Offer(RayHit{c, FromB2(point), FromB2(output.normal), fraction * distance, fraction});
        if (hits.Full()) return std::max(hits.out[hits.count - 1].fraction, 1e-7f);
        return 1.0f;
    }
};

// Tree walk along a ray, for worlds too big to scan.
struct TreeRay {
    InsideAndRay& visit;
    const b2BroadPhase& broadPhase;

    float RayCastCallback(const b2RayCastInput& input, int32 proxyId) {
        auto* proxy = static_cast<const b2FixtureProxy*>(broadPhase.GetUserData(proxyId));
        Collider* c = ColliderOf(proxy->fixture);
        if (!c || !visit.s.PassesQuery(*c, visit.mask)) return input.maxFraction;
        return visit.Visit(c, proxy->fixture, proxy->childIndex, input);
    }
};

// Up to this many proxies a scan of their boxes beats the tree walk, whose every step costs
// several box tests; the courses hold a few dozen.
constexpr size_t kScanLimit = 256;

// A fixture's own box holds its shape wherever Box2D last put it; the slop keeps a point on
// the very edge of a shape in.
bool Holds(const b2AABB& box, b2Vec2 p) {
    return p.x >= box.lowerBound.x - b2_linearSlop && p.y >= box.lowerBound.y - b2_linearSlop &&
           p.x <= box.upperBound.x + b2_linearSlop && p.y <= box.upperBound.y + b2_linearSlop;
}
bool Touches(const b2AABB& box, const b2AABB& segment) {
    return segment.lowerBound.x <= box.upperBound.x + b2_linearSlop &&
           segment.lowerBound.y <= box.upperBound.y + b2_linearSlop &&
           segment.upperBound.x >= box.lowerBound.x - b2_linearSlop &&
           segment.upperBound.y >= box.lowerBound.y - b2_linearSlop;
}

// Columns about a stride of a course wide; a world too wide for this many gets wider ones.
constexpr float kColumnWidth = 2;
constexpr size_t kMaxColumns = 4096;

size_t ColumnOf(const detail::ProxyColumns& pc, float x) {
    // Monotonic in x, and the same function places the proxies: a box holding x lies in x's column.
    const float at = std::floor((x - pc.originX) * pc.perWidth);
    const size_t last = pc.columns.size() - 1;
    if (!(at > 0)) return 0;
    return at >= static_cast<float>(last) ? last : static_cast<size_t>(at);
}

void BuildColumns(detail::WorldState& s) {
    detail::ProxyColumns& pc = s.proxyColumns;
    const auto& proxies = s.queryProxies;
    pc.columns.clear();
    pc.moving.clear();
    pc.movingLayers = 0;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const detail::QueryProxy& q : proxies) {
        if (q.moving) continue;
        lo = std::min(lo, q.box.lowerBound.x - b2_linearSlop);
        hi = std::max(hi, q.box.upperBound.x + b2_linearSlop);
    }
    const bool placed = lo <= hi && std::isfinite(hi - lo);
    if (placed) {
        pc.originX = lo;
        pc.width = std::max(kColumnWidth, (hi - lo) / static_cast<float>(kMaxColumns - 1));
        pc.perWidth = 1 / pc.width;
        pc.columns.resize(std::min(kMaxColumns, static_cast<size_t>((hi - lo) / pc.width) + 1));
    }
    for (uint32_t i = 0; i < proxies.size(); ++i) {
        const detail::QueryProxy& q = proxies[i];
        if (q.moving || !placed) {
            pc.moving.push_back(i);
            pc.movingLayers |= q.layerBit;
            continue;
        }
        const size_t first = ColumnOf(pc, q.box.lowerBound.x - b2_linearSlop);
        const size_t last = ColumnOf(pc, q.box.upperBound.x + b2_linearSlop);
        for (size_t c = first; c <= last; ++c) pc.columns[c].push_back({q.box, q.layerBit, i});
    }
    pc.seen.assign(proxies.size(), 0);
    pc.query = 0;
}

// Calls `visit(proxy, box)` with every proxy on a layer of `mask` that may reach into x0..x1:
// the moving ones, and the static ones of the columns that range touches.
template <typename F>
void ForEachNear(detail::WorldState& s, float x0, float x1, uint32_t mask, F&& visit) {
    const auto& proxies = s.queryProxies;
    detail::ProxyColumns& pc = s.proxyColumns;
    if (mask & pc.movingLayers)
        for (uint32_t i : pc.moving)
            if (mask & proxies[i].layerBit) visit(proxies[i], proxies[i].Box());
    if (pc.columns.empty()) return;
    const float end = pc.originX + pc.width * static_cast<float>(pc.columns.size());
    if (!(x1 >= pc.originX && x0 <= end)) return;
    const size_t first = ColumnOf(pc, x0), last = ColumnOf(pc, x1);
    if (first == last) {
        for (const detail::ColumnEntry& e : pc.columns[first])
            if (mask & e.layerBit) visit(proxies[e.proxy], e.box);
        return;
    }
    if (++pc.query == 0) {
        std::fill(pc.seen.begin(), pc.seen.end(), 0);
        pc.query = 1;
    }
    for (size_t c = first; c <= last; ++c)
        for (const detail::ColumnEntry& e : pc.columns[c])
            if ((mask & e.layerBit) && pc.seen[e.proxy] != pc.query) {
                pc.seen[e.proxy] = pc.query;
                visit(proxies[e.proxy], e.box);
            }
}

// Visits the fixture children whose boxes may hold `point`, layer-filtered first; the visit
// does the exact test. Which fixtures are visited, and in what order, changes no result: the
// callers keep their hits ordered by distance and collider id.
template <typename F>
void VisitAt(detail::WorldState& s, b2Vec2 point, uint32_t mask, F&& visit) {
    const auto& proxies = s.QueryProxies();
    if (proxies.size() <= kScanLimit) {
        ForEachNear(s, point.x, point.x, mask, [&](const detail::QueryProxy& q, const b2AABB& box) {
            if (Holds(box, point) && s.PassesQuery(*q.collider, mask)) visit(q.fixture, q.child);
        });
        return;
    }
    b2AABB box;
    box.lowerBound = point - b2Vec2(b2_linearSlop, b2_linearSlop);
    box.upperBound = point + b2Vec2(b2_linearSlop, b2_linearSlop);
    VisitProxies(s.world, box, [&](b2Fixture* f, int32 child) {
        Collider* c = ColliderOf(f);
        if (c && s.PassesQuery(*c, mask)) visit(f, child);
    });
}

void CastAlong(detail::WorldState& s, InsideAndRay& walk, b2RayCastInput input) {
    const auto& proxies = s.QueryProxies();
    if (proxies.size() > kScanLimit) {
        TreeRay tree{walk, s.world.GetContactManager().m_broadPhase};
        tree.broadPhase.RayCast(&tree, input);
        return;
    }
    // The same cut of the ray as the tree walk makes: a full hit list only takes nearer hits.
    b2AABB segment;
    auto cut = [&] {
        b2Vec2 end = input.p1 + input.maxFraction * (input.p2 - input.p1);
        segment.lowerBound = b2Min(input.p1, end);
        segment.upperBound = b2Max(input.p1, end);
    };
    cut();
    ForEachNear(s, segment.lowerBound.x, segment.upperBound.x, walk.mask,
                [&](const detail::QueryProxy& q, const b2AABB& box) {
                    if (!Touches(box, segment) || !s.PassesQuery(*q.collider, walk.mask)) return;
                    float fraction = walk.Visit(q.collider, q.fixture, q.child, input);
                    if (fraction != input.maxFraction) {
                        input.maxFraction = fraction;
                        cut();
                    }
                });
}

// The solid loops that hold `point`, in loop order.
template <typename F>
void LoopsHolding(detail::WorldState& s, Vec2 point, uint32_t mask, F&& found) {
    s.QueryProxies();
    for (size_t i = 0; i < s.loops.size(); ++i) {
        Collider* c = s.loops[i];
        const detail::LoopBox& box = s.loopBoxes[i];
        if (box.fixed && !Holds(box.box, ToB2(point))) continue;
        if (s.PassesQuery(*c, mask) && s.PointInLoop(*c, point)) found(c);
    }
}

b2AABB Union(const b2AABB& a, const b2AABB& b) {
    b2AABB u;
    u.Combine(a, b);
    return u;
}

}  // namespace

namespace detail {

const std::vector<QueryProxy>& WorldState::QueryProxies() {
    if (queryProxiesStale) {
        queryProxies.clear();
        // Box2D keeps proxies exactly for the fixtures of enabled bodies, one per shape child.
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            if (!b->IsEnabled()) continue;
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                Collider* c = ColliderOf(f);
                if (!c) continue;
                const bool still = b->GetType() == b2_staticBody && !(c->host_ && c->host_->movedByTransform);
                for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
                    const b2AABB& live = f->GetAABB(i);
                    queryProxies.push_back(
                        {live, still ? nullptr : &live, f, i, c, LayerMask::Layer(c->layer_)});
                }
            }
        }
        // Loops come and go with their fixtures, which marks the list stale too.
        loopBoxes.clear();
        for (const Collider* c : loops) {
            LoopBox entry;
            const b2Body* b = c->fixtures_.empty() ? nullptr : c->fixtures_.front()->GetBody();
            entry.fixed = b && b->IsEnabled() && b->GetType() == b2_staticBody &&
                          !(c->host_ && c->host_->movedByTransform);
            for (size_t k = 0; entry.fixed && k < c->fixtures_.size(); ++k) {
                const b2Fixture* f = c->fixtures_[k];
                for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i)
                    entry.box = k == 0 && i == 0 ? f->GetAABB(i) : Union(entry.box, f->GetAABB(i));
            }
            loopBoxes.push_back(entry);
        }
        BuildColumns(*this);
        queryProxiesStale = false;
    }
    return queryProxies;
}

bool WorldState::PassesQuery(const Collider& collider, uint32_t layerMask) const {
    if (!(layerMask & LayerMask::Layer(collider.layer_))) return false;
    if (collider.isTrigger && !owner.queriesHitTriggers) return false;
    return true;
}

bool WorldState::PointInLoop(const Collider& collider, Vec2 point) const {
    if (!collider.loopSolid_ || collider.fixtures_.empty()) return false;
    const b2Body* body = collider.fixtures_.front()->GetBody();
    if (!body->IsEnabled()) return false;
    Vec2 p = FromB2(b2MulT(body->GetTransform(), ToB2(point)));
    if (p.x < collider.loopMin_.x || p.y < collider.loopMin_.y || p.x > collider.loopMax_.x ||
        p.y > collider.loopMax_.y)
        return false;
    const auto& v = collider.loopPoints_;
    const auto& bands = collider.loopBands_;
    if (bands.empty()) return false;
    size_t b =
        std::min(static_cast<size_t>(std::max((p.y - collider.loopMin_.y) / collider.loopBandHeight_, 0.0f)),
                 bands.size() - 1);
    bool inside = false;
    // Only edges spanning p.y can cross the ray to the right; they are all in p's band.
    for (uint32_t i : bands[b]) {
        size_t j = i == 0 ? v.size() - 1 : i - 1;
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside;
}

}  // namespace detail

int PhysicsWorld::RayCast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask, RayHit* buffer,
                          int capacity) {
    if (!buffer || capacity <= 0 || !FiniteVec(origin) || !FiniteVec(direction) || !std::isfinite(distance) ||
        distance < 0)
        return 0;
    detail::WorldState& s = *state_;
    s.FlushTransforms();
    Vec2 dir = direction.Normalized();
    HitList hits{buffer, capacity};

    // Box2D does not report a ray that starts inside a shape; probes rely on hearing it (a ray
    // from inside a wall means "blocked").
    Vec2 inward = -dir;
    LoopsHolding(s, origin, layerMask, [&](Collider* c) { hits.Offer(RayHit{c, origin, inward, 0, 0}); });

    if (distance > 0 && dir != Vec2{}) {
        InsideAndRay walk{s, layerMask, hits, distance, origin, inward};
        b2RayCastInput input;
        input.p1 = ToB2(origin);
        input.p2 = ToB2(origin + dir * distance);
        input.maxFraction = 1.0f;
        CastAlong(s, walk, input);
    } else {
        VisitAt(s, ToB2(origin), layerMask, [&](b2Fixture* f, int32) {
            if (f->TestPoint(ToB2(origin))) hits.Offer(RayHit{ColliderOf(f), origin, inward, 0.0f, 0.0f});
        });
    }
    return hits.count;
}

std::optional<RayHit> PhysicsWorld::RayCastFirst(Vec2 origin, Vec2 direction, float distance,
                                                 uint32_t layerMask) {
    RayHit hit;
    if (RayCast(origin, direction, distance, layerMask, &hit, 1) == 0) return std::nullopt;
    return hit;
}

Collider* PhysicsWorld::OverlapPoint(Vec2 point, uint32_t layerMask) {
    Collider* found = nullptr;
    return OverlapPoint(point, layerMask, &found, 1) ? found : nullptr;
}

int PhysicsWorld::OverlapPoint(Vec2 point, uint32_t layerMask, Collider** buffer, int capacity) {
    if (!buffer || capacity <= 0 || !FiniteVec(point)) return 0;
    detail::WorldState& s = *state_;
    s.FlushTransforms();
    ColliderList found{buffer, capacity};
    VisitAt(s, ToB2(point), layerMask, [&](b2Fixture* f, int32) {
        if (f->TestPoint(ToB2(point))) found.Offer(ColliderOf(f));
    });
    LoopsHolding(s, point, layerMask, [&](Collider* c) { found.Offer(c); });
    return found.count;
}

namespace {

int OverlapShape(detail::WorldState& s, const b2Shape& shape, Vec2 center, uint32_t layerMask,
                 Collider** buffer, int capacity) {
    ColliderList found{buffer, capacity};
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    shape.ComputeAABB(&box, identity, 0);
    VisitProxies(s.world, box, [&](b2Fixture* f, int32 child) {
        Collider* c = ColliderOf(f);
        if (c && s.PassesQuery(*c, layerMask) &&
            b2TestOverlap(&shape, 0, f->GetShape(), child, identity, f->GetBody()->GetTransform()))
            found.Offer(c);
    });
    // A shape wholly inside a solid loop touches none of its edges.
    LoopsHolding(s, center, layerMask, [&](Collider* c) { found.Offer(c); });
    return found.count;
}

}  // namespace

int PhysicsWorld::OverlapCircle(Vec2 center, float radius, uint32_t layerMask, Collider** buffer,
                                int capacity) {
    if (!buffer || capacity <= 0 || !FiniteVec(center) || !std::isfinite(radius) || radius < 0) return 0;
    state_->FlushTransforms();
    b2CircleShape circle;
    circle.m_p = ToB2(center);
    circle.m_radius = std::max(radius, b2_linearSlop);
    return OverlapShape(*state_, circle, center, layerMask, buffer, capacity);
}

int PhysicsWorld::OverlapBox(Vec2 center, Vec2 size, float angle, uint32_t layerMask, Collider** buffer,
                             int capacity) {
    if (!buffer || capacity <= 0 || !FiniteVec(center) || !FiniteVec(size) || !std::isfinite(angle)) return 0;
    state_->FlushTransforms();
    b2PolygonShape box;
    box.SetAsBox(std::max(std::fabs(size.x) * 0.5f, b2_linearSlop),
                 std::max(std::fabs(size.y) * 0.5f, b2_linearSlop), ToB2(center), angle * math::kDegToRad);
    return OverlapShape(*state_, box, center, layerMask, buffer, capacity);
}

}  // namespace engine
