/*
 * Connects colliders to Box2D fixtures through a host: the nearest Body at or above the collider's
 * object, or an implicit static body on that object when there is none. Attaching resolves the
 * host, builds the fixtures and spreads the host's mass again; detaching takes the same links
 * apart. Rebuilding replaces the fixtures on the same host, while reattaching also picks the host
 * anew. A collider has a host_ only while it is attached, and the rebuild and filter calls do
 * nothing without it.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/content/ContentErrors.h"
#include "engine/core/ComponentType.h"
#include "engine/physics/WorldInternals.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

// Removes every entry equal to the pointer and does nothing if there is none; the object itself is
// not deleted.
template <typename T>
void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Climbs from the object to the root and puts each parent's name in front, giving for example
// "Level/Door/Handle".
std::string PathOf(const GameObject& object) {
    std::string path = object.name();
    for (const GameObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

}  // namespace

Collider::Collider() = default;

Collider::~Collider() {
    if (world_ && host_) world_->state().DetachCollider(*this);
}

void Collider::OnEnable() {
    PhysicsWorld::Current().state().AttachCollider(*this);
}

void Collider::OnDisable() {
    if (world_) world_->state().DetachCollider(*this);
}

// A full rebuild is needed because being a trigger decides which Box2D body carries the fixtures
// and whether they count towards the mass.
void Collider::SetTrigger(bool trigger) {
    if (isTrigger == trigger) return;
    isTrigger = trigger;
    Rebuild();
}

// Box2D stores a mixed friction in each contact when it is made, so contacts that already exist
// must be reset to feel the change. The body's contact list also holds contacts of its other
// fixtures, hence the test on both sides.
void Collider::SetFriction(float value) {
    friction = value;
    for (b2Fixture* f : fixtures_) {
        f->SetFriction(std::isfinite(value) ? std::max(value, 0.0f) : 0.0f);
        for (b2ContactEdge* e = f->GetBody()->GetContactList(); e; e = e->next)
            if (e->contact->GetFixtureA() == f || e->contact->GetFixtureB() == f) e->contact->ResetFriction();
    }
}

// Existing contacts keep their mixed restitution until reset, just as with friction.
void Collider::SetBounciness(float value) {
    bounciness = value;
    for (b2Fixture* f : fixtures_) {
        f->SetRestitution(std::isfinite(value) ? std::max(value, 0.0f) : 0.0f);
        for (b2ContactEdge* e = f->GetBody()->GetContactList(); e; e = e->next)
            if (e->contact->GetFixtureA() == f || e->contact->GetFixtureB() == f)
                e->contact->ResetRestitution();
    }
}

void Collider::SetOffset(Vec2 value) {
    offset = value;
    Rebuild();
}

void Collider::Rebuild() {
    if (world_ && host_) world_->state().RebuildCollider(*this);
}

void Collider::RefreshFilter() {
    if (world_ && host_) world_->state().RefreshFilter(*this);
}

// Null both for a detached collider and for one carried by scenery, whose host has no component.
Body* Collider::attachedBody() const {
    return host_ ? host_->component : nullptr;
}

namespace detail {

// NaN fails the comparisons, so it counts as out of bounds.
bool WithinBound(Vec2 v) {
    return std::fabs(v.x) <= Collider::kMaxCoordinate && std::fabs(v.y) <= Collider::kMaxCoordinate;
}

std::string FieldFaultText(std::string_view field, Vec2 value, std::string_view what) {
    std::ostringstream out;
    out << "field \"" << field << "\": [" << value.x << ", " << value.y << "] " << what;
    return out.str();
}

// Reports the first point out of bounds, otherwise too few different points. Repeats count once:
// (0,0), (1,0), (0,0) has 2 distinct points and fails when 3 are needed. Empty text means no
// fault.
std::string PointsFault(const std::vector<Vec2>& points, size_t needed) {
    size_t distinct = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const std::string field = "points[" + std::to_string(i) + "]";
        if (!WithinBound(points[i])) return FieldFaultText(field, points[i], kBeyondBound);
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j) seen = points[j] == points[i];
        if (!seen) ++distinct;
    }
    if (distinct < needed)
        return "field \"points\": " + std::to_string(distinct) + " distinct points, at least " +
               std::to_string(needed) + " are needed";
    return {};
}

}  // namespace detail

// The shape classes call this after their own checks, so a fault in their fields is reported
// before one in the offset.
std::string Collider::FieldFault() const {
    if (!detail::WithinBound(offset)) return detail::FieldFaultText("offset", offset, detail::kBeyondBound);
    return {};
}

std::string Collider::Describe() const {
    std::string type = Type() ? Type()->name : detail::DemangledName(typeid(*this));
    return type + " on \"" + PathOf(gameObject()) + "\"";
}

namespace detail {

int WorldState::ReadLayer(const Collider& collider) const {
    int layer = collider.gameObject().layer();
    if (layer >= 0 && layer < Layers::kMaxLayers) return layer;
    Log::Warning(collider.Describe() + ": layer " + std::to_string(layer) + " does not exist; using layer 0");
    return 0;
}

void WorldState::RefreshFilter(Collider& collider) {
    const int layer = ReadLayer(collider);
    // Compared before the new layer is stored, as the change could not be seen afterwards.
    if (layer != collider.layer_) ProxiesChanged();
    collider.layer_ = layer;
    for (b2Fixture* f : collider.fixtures_) f->Refilter();
}

// Gives the collider's pose relative to the body, with the body's scale included but not its
// position or rotation, which the Box2D body supplies. With body scale (2,2), a child at (1,0)
// scaled (3,3) lands at (2,0) with axes of length 6. For a collider on the body's own object the
// chain is empty and only the scale remains.
Pose2D WorldState::Placement(const GameObject& colliderObject, const GameObject& bodyObject) {
    // Composed from local transforms only: a body moving through the world leaves this
    // bit-for-bit unchanged, so a moving body never rebuilds its colliders.
    Vec2 s = bodyObject.transform().lossyScale();
    Pose2D rel;
    rel.axisX = Vec2(s.x, 0);
    rel.axisY = Vec2(0, s.y);
    const GameObject* chain[64];
    int depth = 0;
    for (const GameObject* o = &colliderObject; o && o != &bodyObject && depth < 64; o = o->parent())
        chain[depth++] = o;
    // The chain was gathered from the collider upwards, so it is applied backwards, from the
    // body's child down to the collider.
    for (int i = depth - 1; i >= 0; --i) {
        const Transform& t = chain[i]->transform();
        Vec2 rx = math::Direction(t.localRotation());
        Vec2 ry(-rx.y, rx.x);
        Vec2 ax = rx * t.localScale().x;
        Vec2 ay = ry * t.localScale().y;
        Pose2D next;
        next.origin = rel.Apply(t.localPosition().xy());
        next.axisX = rel.ApplyDirection(ax);
        next.axisY = rel.ApplyDirection(ay);
        next.rotation = rel.rotation + t.localRotation();
        rel = next;
    }
    return rel;
}

// A Body whose Box2D body does not exist is passed over and the search goes on upwards. This is
// why AttachBody and DetachBody update the node before they move colliders.
BodyHost& WorldState::ResolveHost(Collider& collider) {
    for (const GameObject* o = &collider.gameObject(); o; o = o->parent()) {
        ObjectNode* node = FindNode(*o);
        if (node && node->body && node->body->host_->body) return *node->body->host_;
    }
    ObjectNode& node = NodeFor(collider.gameObject());
    // One scenery host serves all colliders of the object that find no body, and it is made when
    // the first of them asks.
    if (!node.scenery) {
        auto host = std::make_unique<BodyHost>();
        host->object = node.object;
        const Transform& t = node.object->transform();
        b2BodyDef def;
        def.type = b2_staticBody;
        Vec2 p = t.position2D();
        float degrees = t.rotation();
        if (Finite(p)) def.position = ToB2(p);
        if (std::isfinite(degrees)) def.angle = degrees * math::kDegToRad;
        host->body = world.CreateBody(&def);
        node.scenery = std::move(host);
    }
    return *node.scenery;
}

void WorldState::AttachCollider(Collider& collider) {
    if (collider.host_) return;
    collider.world_ = &owner;
    // Each attachment gets a new id, and DetachCollider sets it back to 0.
    collider.id_ = nextColliderId++;
    collider.layer_ = ReadLayer(collider);
    ObjectNode& node = NodeFor(collider.gameObject());
    node.colliders.push_back(&collider);
    BodyHost& host = ResolveHost(collider);
    host.colliders.push_back(&collider);
    // Must be set before BuildFixtures, which reads the host from the collider.
    collider.host_ = &host;
    BuildFixtures(collider);
    RefreshMass(host);
}

void WorldState::DetachCollider(Collider& collider) {
    if (!collider.host_) {
        collider.world_ = nullptr;
        return;
    }
    // Destroying the fixtures first lets their contact ends reach the tracker before ColliderGone
    // drops what is left of this collider.
    DestroyFixtures(collider);
    contacts.ColliderGone(collider);
    BodyHost* host = collider.host_;
    Erase(host->colliders, &collider);
    collider.host_ = nullptr;
    // May free a scenery host that has become empty, so host must not be used after this call.
    HostLostCollider(*host);
    // Looked up again, because the call above may have released the node.
    if (ObjectNode* node = FindNode(collider.gameObject())) {
        Erase(node->colliders, &collider);
        ReleaseNode(*node);
    }
    collider.world_ = nullptr;
    collider.id_ = 0;
}

// Moves a collider to whichever host it resolves to now. Unlike a detach and attach, it keeps its
// id and its place in the node.
void WorldState::ReattachCollider(Collider& collider) {
    DestroyFixtures(collider);
    BodyHost* old = collider.host_;
    Erase(old->colliders, &collider);
    collider.host_ = nullptr;
    BodyHost& host = ResolveHost(collider);
    host.colliders.push_back(&collider);
    collider.host_ = &host;
    BuildFixtures(collider);
    RefreshMass(host);
    // The old host is handled last, and only if it differs: it may be freed here, which must not
    // happen to the host just chosen.
    if (old != &host) HostLostCollider(*old);
}

void WorldState::RebuildCollider(Collider& collider) {
    if (!collider.host_) return;
    DestroyFixtures(collider);
    BuildFixtures(collider);
    RefreshMass(*collider.host_);
    // After a switch from trigger to solid, the fixtures may have left the companion with nothing
    // on it.
    DropCompanionIfUnused(*collider.host_);
}

// A host with a Body component stays even with no colliders, with its mass spread over those that
// remain. A scenery host lasts only as long as it has colliders.
void WorldState::HostLostCollider(BodyHost& host) {
    if (host.component) {
        RefreshMass(host);
        DropCompanionIfUnused(host);
        return;
    }
    if (!host.colliders.empty()) {
        DropCompanionIfUnused(host);
        return;
    }
    // Scenery without colliders: its implicit body goes.
    ObjectNode* node = FindNode(*host.object);
    if (host.companion) {
        Erase(companions, &host);
        world.DestroyBody(host.companion);
    }
    world.DestroyBody(host.body);
    ProxiesChanged();
    if (node && node->scenery.get() == &host) {
        // The node owns the host, so this frees it and the host reference is dead from here on.
        node->scenery.reset();
        ReleaseNode(*node);
    }
}

// Expects the old fixtures to be gone already. A collider with a field fault stays attached to its
// host without a shape, so a later rebuild can still give it one.
void WorldState::BuildFixtures(Collider& collider) {
    BodyHost& host = *collider.host_;
    bool onCompanion = collider.isTrigger && host.WantsCompanion();
    b2Body* target = onCompanion ? EnsureCompanion(host) : host.body;
    collider.onCompanion_ = onCompanion;
    collider.placement_ = Placement(collider.gameObject(), *host.object);
    collider.loopPoints_.clear();
    if (std::string fault = collider.FieldFault(); !fault.empty()) {
        // Rebuilt whenever its object moves: told once.
        if (!collider.faultReported_)
            ReportContentError(collider.Describe() + ": " + fault + "; the collider makes no shape");
        collider.faultReported_ = true;
        return;
    }
    FixtureSink sink(collider, target, collider.placement_);
    collider.BuildShapes(sink);
    ProxiesChanged();
    // The points were cleared above, so any found here come from this build. DestroyFixtures takes
    // the entry out again, which keeps the collider in the list once.
    if (!collider.loopPoints_.empty()) loops.push_back(&collider);
}

void WorldState::DestroyFixtures(Collider& collider) {
    // Box2D ends the touching contacts of a destroyed fixture through EndContact, which the
    // tracker counts like any other end.
    for (b2Fixture* f : collider.fixtures_) f->GetBody()->DestroyFixture(f);
    // Tested before the list is cleared, so that destroying nothing does not signal a change.
    if (!collider.fixtures_.empty()) ProxiesChanged();
    collider.fixtures_.clear();
    if (!collider.loopPoints_.empty()) {
        Erase(loops, &collider);
        collider.loopPoints_.clear();
    }
}

}  // namespace detail

}  // namespace engine
