/*
 * Walks the Box2D world of the current PhysicsWorld, body by body and fixture by fixture, and
 * reports the shapes as points in world units. The corners are stored relative to the body, so
 * they pass through its transform before the visitor sees them. The visitor runs in the middle of
 * the walk over Box2D's linked lists, so it must not create or destroy bodies or fixtures.
 */
#include "engine/physics/DebugShapes.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WorldInternals.h"

namespace engine {

namespace {
Vec2 ToVec(const b2Vec2& v) {
    return {v.x, v.y};
}
}  // namespace

void ForEachDebugShape(const std::function<void(const DebugShape&)>& visit) {
    PhysicsWorld* world = PhysicsWorld::CurrentOrNull();
    // Without a current world there is nothing to visit, and `visit` is not called.
    if (!world) return;
    // Refilled for each fixture so the point buffer is reused: a visitor that wants to keep a
    // shape must copy it.
    DebugShape shape;
    for (b2Body* body = world->state().world.GetBodyList(); body; body = body->GetNext()) {
        const b2Transform& xf = body->GetTransform();
        bool moving = body->GetType() == b2_dynamicBody && body->IsAwake();
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            shape.points.clear();
            shape.radius = 0;
            // FixtureSink::Create put the collider's address into the user data as an integer.
            shape.collider = reinterpret_cast<const Collider*>(f->GetUserData().pointer);
            shape.isTrigger = f->IsSensor();
            shape.moving = moving;
            const b2Shape* s = f->GetShape();
            switch (s->GetType()) {
                case b2Shape::e_polygon: {
                    auto* p = static_cast<const b2PolygonShape*>(s);
                    shape.kind = DebugShape::Kind::Polygon;
                    for (int i = 0; i < p->m_count; ++i)
                        shape.points.push_back(ToVec(b2Mul(xf, p->m_vertices[i])));
                    break;
                }
                case b2Shape::e_circle: {
                    auto* c = static_cast<const b2CircleShape*>(s);
                    shape.kind = DebugShape::Kind::Circle;
                    // A body transform only rotates and moves, so the radius needs no conversion.
                    shape.points.push_back(ToVec(b2Mul(xf, c->m_p)));
                    shape.radius = c->m_radius;
                    break;
                }
                case b2Shape::e_edge: {
                    auto* e = static_cast<const b2EdgeShape*>(s);
                    shape.kind = DebugShape::Kind::Polyline;
                    shape.points.push_back(ToVec(b2Mul(xf, e->m_vertex1)));
                    shape.points.push_back(ToVec(b2Mul(xf, e->m_vertex2)));
                    break;
                }
                case b2Shape::e_chain: {
                    auto* c = static_cast<const b2ChainShape*>(s);
                    // Box2D stores loops with the first vertex repeated at the end.
                    bool loop = c->m_count > 2 && c->m_vertices[0] == c->m_vertices[c->m_count - 1];
                    shape.kind = loop ? DebugShape::Kind::Loop : DebugShape::Kind::Polyline;
                    // A square loop is stored as five vertices and reported as four points;
                    // Kind::Loop tells the visitor to close it.
                    int n = loop ? c->m_count - 1 : c->m_count;
                    for (int i = 0; i < n; ++i) shape.points.push_back(ToVec(b2Mul(xf, c->m_vertices[i])));
                    break;
                }
                default:
                    // This continues the fixture loop, so `visit` does not get a shape without
                    // points that still carries the previous fixture's kind.
                    continue;
            }
            visit(shape);
        }
    }
}

}  // namespace engine
