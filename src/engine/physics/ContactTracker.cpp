/*
 * Turns Box2D's contact callbacks, which come per fixture, into enter and exit events per pair of
 * colliders. BeginContact and EndContact count touching fixtures in pairs_; a count that falls to
 * zero only notes the key in ended_, and ResolveEnded later decides whether the pair has really
 * parted. The callbacks themselves just count and queue: component hooks run from Dispatch, on
 * events that share ownership of their colliders and objects.
 */
#include <algorithm>

#include "engine/physics/ContactDispatch.h"
#include "engine/physics/Layers.h"
#include "engine/physics/WorldInternals.h"

namespace engine::detail {

namespace {

template <typename T>
std::shared_ptr<T> Share(T& object) {
    return std::static_pointer_cast<T>(object.weak_from_this().lock());
}

std::shared_ptr<Collider> ShareCollider(Collider& c) {
    return std::static_pointer_cast<Collider>(c.weak_from_this().lock());
}

Vec2 VelocityAt(const b2Body* body, Vec2 point, bool usePoint) {
    return usePoint ? FromB2(body->GetLinearVelocityFromWorldPoint(ToB2(point)))
                    : FromB2(body->GetLinearVelocity());
}

// The receiving side's object must still be in play, and so must each component it calls.
template <typename F>
void SendTo(GameObject* object, F&& call) {
    if (!object || !object->activeInHierarchy() || object->IsPendingDestroy()) return;
    // Indexed, with the size read again on each pass, because a handler may add or remove
    // components; keep holds the current one alive during its own call.
    for (size_t i = 0; i < object->components().size(); ++i) {
        std::shared_ptr<Component> keep = object->components()[i];
        if (!keep->isActiveAndEnabled()) continue;
        call(*keep);
        if (!object->activeInHierarchy() || object->IsPendingDestroy()) return;
    }
}

}  // namespace

bool ContactTracker::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const Collider* a = ColliderOf(fixtureA);
    const Collider* b = ColliderOf(fixtureB);
    if (!a || !b) return true;
    // A companion's triggers never report the body they stand in for.
    if (a->host_ == b->host_) return false;
    return Layers::Collides(a->layer_, b->layer_);
}

void ContactTracker::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider* a = ColliderOf(fa);
    Collider* b = ColliderOf(fb);
    if (!a || !b || a == b) return;
    bool sensor = fa->IsSensor() || fb->IsSensor();
    int count = 0;
    Vec2 point{}, normal{};
    if (!sensor) {
        count = contact->GetManifold()->pointCount;
        if (count > 0) {
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            for (int i = 0; i < count; ++i) point += FromB2(wm.points[i]);
            point = point / static_cast<float>(count);
            normal = FromB2(wm.normal);
        }
    }
    // The lower id becomes side a, matching the order in Key. Box2D's normal points from fixture A
    // to B, so a swap must negate it, and the fixtures swap too or the relative velocity would
    // have the wrong sign.
    if (a->id_ > b->id_) {
        std::swap(a, b);
        std::swap(fa, fb);
        normal = -normal;
    }
    Vec2 relative = VelocityAt(fa->GetBody(), point, count > 0) - VelocityAt(fb->GetBody(), point, count > 0);
    Pair& p = pairs_[Key{a->id_, b->id_}];
    p.a = a;
    p.b = b;
    // Counts fixture contacts, not colliders: an edge collider touched on two segments reaches 2
    // but raises one enter.
    ++p.touching;
    if (!p.entered) {
        p.entered = true;
        p.trigger = sensor;
        Queue(sensor ? ContactEvent::Kind::TriggerEnter : ContactEvent::Kind::CollisionEnter, p, point,
              normal, relative, count);
    } else if (p.trigger != sensor) {
        // One side switched between trigger and solid: the old kind of contact ends.
        Queue(p.trigger ? ContactEvent::Kind::TriggerExit : ContactEvent::Kind::CollisionExit, p, {}, {},
              relative, 0);
        p.trigger = sensor;
        Queue(sensor ? ContactEvent::Kind::TriggerEnter : ContactEvent::Kind::CollisionEnter, p, point,
              normal, relative, count);
    }
}

// The exit is deferred, not queued here. If a rebuild drops touching from 1 to 0 and the new
// fixture brings it back to 1 before ResolveEnded, the pair carries on unbroken.
void ContactTracker::EndContact(b2Contact* contact) {
    const Collider* a = ColliderOf(contact->GetFixtureA());
    const Collider* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b || a == b) return;
    Key key = a->id_ < b->id_ ? Key{a->id_, b->id_} : Key{b->id_, a->id_};
    auto it = pairs_.find(key);
    if (it == pairs_.end()) return;
    if (--it->second.touching <= 0) {
        it->second.touching = 0;
        ended_.push_back(key);
    }
}

void ContactTracker::SayGoodbye(b2Joint* joint) {
    // Box2D drops the joints of a destroyed body; the component waits to be connected again.
    if (auto* j = reinterpret_cast<Joint*>(joint->GetUserData().pointer)) j->joint_ = nullptr;
}

// Box2D calls this for fixtures destroyed along with their body; without it fixtures_ would keep
// dangling pointers.
void ContactTracker::SayGoodbye(b2Fixture* fixture) {
    if (Collider* c = ColliderOf(fixture)) {
        auto& list = c->fixtures_;
        list.erase(std::remove(list.begin(), list.end(), fixture), list.end());
    }
}

// Ends the collider's pairs at once, whatever their touching count, because DetachCollider is
// about to clear its id and host, which later lookups and events would need.
void ContactTracker::ColliderGone(Collider& collider) {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        Pair& p = it->second;
        if (p.a != &collider && p.b != &collider) {
            ++it;
            continue;
        }
        if (p.entered)
            Queue(p.trigger ? ContactEvent::Kind::TriggerExit : ContactEvent::Kind::CollisionExit, p, {}, {},
                  {}, 0);
        it = pairs_.erase(it);
    }
}

void ContactTracker::ResolveEnded() {
    for (const Key& key : ended_) {
        auto it = pairs_.find(key);
        // A key may be listed twice, or its pair may already be gone through ColliderGone; the
        // lookup then finds nothing. A pair that touches again is kept.
        if (it == pairs_.end() || it->second.touching > 0) continue;
        Pair& p = it->second;
        if (p.entered) {
            Vec2 relative{};
            // An ended contact has no point, so the bodies' linear velocities are compared without
            // their spin.
            if (p.a->host_ && p.b->host_ && p.a->host_->body && p.b->host_->body)
                relative = FromB2(p.a->host_->body->GetLinearVelocity()) -
                           FromB2(p.b->host_->body->GetLinearVelocity());
            Queue(p.trigger ? ContactEvent::Kind::TriggerExit : ContactEvent::Kind::CollisionExit, p, {}, {},
                  relative, 0);
        }
        pairs_.erase(it);
    }
    ended_.clear();
}

void ContactTracker::Queue(ContactEvent::Kind kind, const Pair& pair, Vec2 point, Vec2 normal,
                           Vec2 relativeVelocity, int count) {
    ContactEvent e;
    e.kind = kind;
    e.a = ShareCollider(*pair.a);
    e.b = ShareCollider(*pair.b);
    // weak_from_this yields nothing once a collider is being destroyed by its last owner, so such
    // an event is dropped for both sides.
    if (!e.a || !e.b) return;
    e.objectA = Share(pair.a->gameObject());
    e.objectB = Share(pair.b->gameObject());
    // Set only when the body sits on another object, so that components on the collider's own
    // object are not called twice.
    if (pair.a->host_ && pair.a->host_->object != &pair.a->gameObject())
        e.bodyObjectA = Share(*pair.a->host_->object);
    if (pair.b->host_ && pair.b->host_->object != &pair.b->gameObject())
        e.bodyObjectB = Share(*pair.b->host_->object);
    e.point = point;
    e.normal = normal;
    e.relativeVelocity = relativeVelocity;
    e.contactCount = count;
    queue_.push_back(std::move(e));
}

void ContactTracker::Dispatch() {
    // Handlers may raise more events (a trigger that disables a collider): they follow in later
    // rounds. The bound only stops handlers that keep toggling each other forever.
    for (int round = 0; round < 64 && !queue_.empty(); ++round) {
        // Swapping leaves queue_ free for events raised by handlers, so the list being walked does
        // not change underneath. Events left after round 64 wait for the next Dispatch.
        delivering_.swap(queue_);
        for (const ContactEvent& e : delivering_) Deliver(e);
        delivering_.clear();
    }
}

void ContactTracker::Deliver(const ContactEvent& e) {
    using Kind = ContactEvent::Kind;
    Collider& a = *e.a;
    Collider& b = *e.b;
    if (e.kind == Kind::TriggerEnter || e.kind == Kind::TriggerExit) {
        bool enter = e.kind == Kind::TriggerEnter;
        auto toA = [&](Component& c) {
            enter ? ContactDispatch::TriggerEnter(c, b) : ContactDispatch::TriggerExit(c, b);
        };
        auto toB = [&](Component& c) {
            enter ? ContactDispatch::TriggerEnter(c, a) : ContactDispatch::TriggerExit(c, a);
        };
        SendTo(e.objectA.get(), toA);
        SendTo(e.bodyObjectA.get(), toA);
        SendTo(e.objectB.get(), toB);
        SendTo(e.bodyObjectB.get(), toB);
        return;
    }
    bool enter = e.kind == Kind::CollisionEnter;
    // The stored normal runs from a to b and the velocity is a's minus b's, so each side flips one
    // of them. With resting ground as a and a runner b falling at (0, -5), the stored values are
    // (0, 1) and (0, 5); the runner gets (0, 1) and (0, -5), whose dot product is -5.
    Collision forA{&b, &a, e.point, -e.normal, e.relativeVelocity, e.contactCount};
    Collision forB{&a, &b, e.point, e.normal, -e.relativeVelocity, e.contactCount};
    auto toA = [&](Component& c) {
        enter ? ContactDispatch::CollisionEnter(c, forA) : ContactDispatch::CollisionExit(c, forA);
    };
    auto toB = [&](Component& c) {
        enter ? ContactDispatch::CollisionEnter(c, forB) : ContactDispatch::CollisionExit(c, forB);
    };
    SendTo(e.objectA.get(), toA);
    SendTo(e.bodyObjectA.get(), toA);
    SendTo(e.objectB.get(), toB);
    SendTo(e.bodyObjectB.get(), toB);
}

// Discards pending events as well, so no exits are sent for pairs still touching.
void ContactTracker::Clear() {
    pairs_.clear();
    ended_.clear();
    queue_.clear();
    delivering_.clear();
}

// Pairs at zero stay in pairs_ until ResolveEnded, so the map's size could count too many.
int ContactTracker::TouchingPairs() const {
    int n = 0;
    for (const auto& [key, p] : pairs_)
        if (p.touching > 0) ++n;
    return n;
}

}  // namespace engine::detail
