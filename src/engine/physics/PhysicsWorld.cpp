/*
 * Binds one Box2D world to each engine and carries poses both ways between scene objects and
 * bodies. Transform writes reach an object's node, which queues itself as dirty; a flush then
 * teleports its body, records a kinematic target or rebuilds its colliders. Each step runs in
 * three phases: filters and fields are refreshed, joints and kinematic moves are prepared around
 * the solver call, then poses are written back and contact events delivered. The phases share
 * WorldState, whose raw pointers into components are cut by DetachAll before the state is
 * destroyed.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/physics/WorldInternals.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

// Each engine's world is kept with the engine, so engines on other threads never meet it.
struct InstalledWorld {
    PhysicsWorld* world = nullptr;
};

// Returned by reference so the constructor and destructor can set the same slot that Install and
// CurrentOrNull read.
PhysicsWorld*& InstalledIn(Engine& engine) {
    return engine.context().Get<InstalledWorld>().world;
}

// Owns an engine's world from its persistent scene, so the world goes when the engine tears
// that scene down: after the active scene's colliders have left it.
class PhysicsWorldHost final : public Component {
public:
    std::unique_ptr<PhysicsWorld> world;

protected:
    void OnDestroy() override { world.reset(); }
};

}  // namespace

PhysicsWorld& PhysicsWorld::Current() {
    if (PhysicsWorld* w = CurrentOrNull()) return *w;
    if (Engine* engine = Engine::CurrentOrNull()) return Install(*engine);
    // Built with a null engine, so the constructor registers it nowhere. Callers without an engine
    // all share this one instance, and the error is logged only for the first of them.
    static PhysicsWorld orphan(Token{}, nullptr);
    static bool reported = false;
    if (!reported) {
        reported = true;
        Log::Error("PhysicsWorld::Current: no engine exists; physics goes to a world that is never stepped");
    }
    return orphan;
}

PhysicsWorld* PhysicsWorld::CurrentOrNull() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? InstalledIn(*engine) : nullptr;
}

PhysicsWorld& PhysicsWorld::Install(Engine& engine) {
    if (PhysicsWorld* installed = InstalledIn(engine)) return *installed;
    // The constructor fills the engine's slot itself, so the world can already be found before the
    // holder object below exists.
    auto world = std::make_unique<PhysicsWorld>(Token{}, &engine);
    PhysicsWorld& ref = *world;
    GameObject& holder = engine.persistentScene().AddRoot(GameObject::Create("Physics World"));
    holder.AddComponent<PhysicsWorldHost>()->world = std::move(world);
    return ref;
}

PhysicsWorld::PhysicsWorld(Token, Engine* engine)
    : engine_(engine), state_(std::make_unique<detail::WorldState>(*this)) {
    if (engine_) {
        InstalledIn(*engine_) = this;
        engine_->AddSystem(this);
    }
}

PhysicsWorld::~PhysicsWorld() {
    if (engine_) {
        // The slot is emptied only while it still names this world, so another world's
        // registration is left alone.
        if (InstalledIn(*engine_) == this) InstalledIn(*engine_) = nullptr;
        engine_->RemoveSystem(this);
    }
    // Components can outlive the world; this nulls their pointers into it while the Box2D objects
    // still exist.
    state_->DetachAll();
}

Vec2 PhysicsWorld::gravity() const {
    return detail::FromB2(state_->world.GetGravity());
}

void PhysicsWorld::SetGravity(Vec2 gravity) {
    // A NaN or infinite component leaves the previous gravity in force.
    if (!detail::Finite(gravity)) return;
    state_->world.SetGravity(detail::ToB2(gravity));
}

void PhysicsWorld::SyncTransforms() {
    state_->FlushTransforms();
}

int PhysicsWorld::BodyCount() const {
    return state_->world.GetBodyCount();
}

int PhysicsWorld::TouchingPairCount() const {
    return state_->contacts.TouchingPairs();
}

void PhysicsWorld::BeforePhysicsStep() {
    detail::WorldState& s = *state_;
    // Refilter only flags a body's contacts; Box2D asks the filter again during the next world
    // step, so a matrix change takes effect there without recreating fixtures.
    if (s.layersVersion != Layers::Version()) {
        s.layersVersion = Layers::Version();
        for (b2Body* b = s.world.GetBodyList(); b; b = b->GetNext())
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
    }
    s.FlushTransforms();
    for (size_t i = 0; i < s.bodies.size(); ++i) s.ApplyBodyFields(*s.bodies[i]);
    s.RefreshMovingLayers();
}

void PhysicsWorld::PhysicsStep(float dt) {
    detail::WorldState& s = *state_;
    // Components' OnPhysicsStep ran since BeforePhysicsStep: their transform writes, joint
    // settings and kinematic velocities count for this step.
    s.FlushTransforms();
    s.StepJoints();
    // Order matters: the kinematic moves set the velocities that SyncCompanions then copies, so
    // companions travel with their owners during the step. With dt at 0 the solver is skipped and
    // pending moves become plain teleports.
    s.StartKinematicMoves(dt);
    s.SyncCompanions();
    if (dt > 0) s.world.Step(dt, velocityIterations, positionIterations);
    s.EndKinematicMoves();
}

void PhysicsWorld::AfterPhysicsStep() {
    detail::WorldState& s = *state_;
    // Poses go back first, so contact handlers read transforms that match the finished step.
    s.WriteBackPoses();
    s.contacts.ResolveEnded();
    s.contacts.Dispatch();
}

void PhysicsWorld::EndFrame() {
    // Exits of colliders disabled or destroyed during the frame.
    state_->contacts.Dispatch();
}

namespace detail {

void ObjectNode::OnTransformMoved() {
    if (world) world->MarkDirty(*this);
}

WorldState::WorldState(PhysicsWorld& owner_) : owner(owner_), world(b2Vec2(0.0f, -9.81f)) {
    world.SetContactListener(&contacts);
    world.SetContactFilter(&contacts);
    world.SetDestructionListener(&contacts);
    b2BodyDef def;
    def.type = b2_staticBody;
    ground = world.CreateBody(&def);
    // Starts at the current version, so a new world does not refilter on its first step without a
    // matrix change.
    layersVersion = Layers::Version();
}

WorldState::~WorldState() {
    world.SetContactListener(nullptr);
    world.SetDestructionListener(nullptr);
}

ObjectNode& WorldState::NodeFor(GameObject& object) {
    // Nodes are held by pointer, so their addresses stay fixed as the map grows; the object's
    // listener and the dirty list both keep such raw addresses.
    auto& slot = nodes[&object];
    if (!slot) {
        slot = std::make_unique<ObjectNode>();
        slot->world = this;
        slot->object = &object;
        object.SetTransformListener(slot.get());
    }
    return *slot;
}

ObjectNode* WorldState::FindNode(const GameObject& object) {
    auto it = nodes.find(&object);
    return it == nodes.end() ? nullptr : it->second.get();
}

void WorldState::ReleaseNode(ObjectNode& node) {
    // A node stays as long as a body, a collider or implicit scenery still uses it, so callers may
    // try a release after each removal.
    if (node.body || !node.colliders.empty() || node.scenery) return;
    if (node.object->transformListener() == &node) node.object->SetTransformListener(nullptr);
    // Entries are nulled rather than erased, which keeps the indices of a running FlushTransforms
    // valid; that loop skips nulls.
    std::replace(dirty.begin(), dirty.end(), &node, static_cast<ObjectNode*>(nullptr));
    const GameObject* key = node.object;  // the node dies inside erase
    nodes.erase(key);
}

void WorldState::MarkDirty(ObjectNode& node) {
    // The flag keeps a node in the list at most once, however many writes come before the flush.
    if (node.dirty) return;
    node.dirty = true;
    dirty.push_back(&node);
}

void WorldState::FlushTransforms() {
    // Processing never writes transforms, so nothing is added while this runs.
    for (size_t i = 0; i < dirty.size(); ++i) {
        ObjectNode* node = dirty[i];
        if (!node) continue;
        node->dirty = false;
        ProcessMoved(*node);
    }
    dirty.clear();
}

void WorldState::ProcessMoved(ObjectNode& node) {
    if (node.body) TeleportHost(*node.body->host_);
    if (node.scenery) TeleportHost(*node.scenery);
    // Reparenting can change which body a collider rides on, and a write to the transforms
    // between collider and body changes where the shape sits on it.
    for (size_t i = 0; i < node.colliders.size(); ++i) {
        Collider& c = *node.colliders[i];
        BodyHost& host = ResolveHost(c);
        if (&host != c.host_) {
            ReattachCollider(c);
            continue;
        }
        // Placement is relative to the host, so moving a body together with its colliders changes
        // nothing here and costs no rebuild. The comparison is exact: any difference rebuilds the
        // shape.
        Pose2D p = Placement(c.gameObject(), *host.object);
        if (p.origin != c.placement_.origin || p.axisX != c.placement_.axisX || p.axisY != c.placement_.axisY)
            RebuildCollider(c);
    }
}

void WorldState::TeleportHost(BodyHost& host) {
    b2Body* b = host.body;
    if (!b) return;
    const Transform& t = host.object->transform();
    Vec2 p = t.position2D();
    float degrees = t.rotation();
    if (!Finite(p) || !std::isfinite(degrees)) return;
    float angle = degrees * math::kDegToRad;
    const b2Vec2& current = b->GetPosition();
    const bool still = current.x == p.x && current.y == p.y && b->GetAngle() == angle;
    // A kinematic body that has been through a step is not teleported: the write becomes a target
    // reached by velocity during the next step, so it can push what it meets. Before its first
    // step it is placed directly.
    if (b->GetType() == b2_kinematicBody && host.stepped && b->IsEnabled()) {
        // Writing the current pose back before the step cancels a target recorded earlier.
        host.hasMoveTarget = !still;
        host.moveTarget = ToB2(p);
        host.moveAngle = angle;
        if (!still) b->SetAwake(true);
        return;
    }
    if (still) return;
    b->SetTransform(ToB2(p), angle);
    if (host.companion) host.companion->SetTransform(ToB2(p), angle);
    if (b->GetType() == b2_staticBody) {
        // Bodies resting on moved scenery must notice it.
        for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) e->other->SetAwake(true);
        // From its first move on, queries read its live boxes like a moving body's, so later
        // moves need no rebuild of the query lists.
        if (!host.movedByTransform) {
            host.movedByTransform = true;
            ProxiesChanged();
            // Scenery that has moved counts as a moving owner from now on, so its triggers may
            // need a companion body.
            RefreshCompanion(host);
        }
    } else {
        b->SetAwake(true);
    }
}

void WorldState::StartKinematicMoves(float dt) {
    for (Body* body : bodies) {
        BodyHost& host = *body->host_;
        b2Body* b = host.body;
        if (!b) continue;
        if (b->GetType() != b2_kinematicBody || !b->IsEnabled()) {
            // A body that is disabled or no longer kinematic drops its pending target, so no old
            // move fires when it returns.
            host.hasMoveTarget = host.movedLastStep = false;
            continue;
        }
        host.stepped = true;
        if (host.movedLastStep) {
            host.movedLastStep = false;
            // Its owner's velocity comes back, unless the owner set a new one since.
            if (b->GetLinearVelocity() == host.moveVelocity &&
                b->GetAngularVelocity() == host.moveAngularVelocity) {
                b->SetLinearVelocity(host.ownVelocity);
                b->SetAngularVelocity(host.ownAngularVelocity);
            }
        }
        if (!host.hasMoveTarget) continue;
        host.hasMoveTarget = false;
        // Without elapsed time no velocity can cover the distance, so the pose is set directly.
        if (!(dt > 0)) {
            b->SetTransform(host.moveTarget, host.moveAngle);
            continue;
        }
        // Read after the restore above, so a body moved on every step saves its owner's velocity
        // and not the previous move's.
        host.ownVelocity = b->GetLinearVelocity();
        host.ownAngularVelocity = b->GetAngularVelocity();
        // The short way round: a write from 359° to 1° turns 2°.
        const float turn = std::remainder(host.moveAngle - b->GetAngle(), 2 * math::kPi);
        // The velocity that covers the gap in exactly one step: from x = 2 to x = 2.1 with dt =
        // 0.02 gives 0.1 / 0.02 = 5 units per second.
        host.moveVelocity = (1 / dt) * (host.moveTarget - b->GetPosition());
        host.moveAngularVelocity = turn / dt;
        b->SetLinearVelocity(host.moveVelocity);
        b->SetAngularVelocity(host.moveAngularVelocity);
        host.movedLastStep = true;
    }
}

void WorldState::EndKinematicMoves() {
    for (Body* body : bodies) {
        BodyHost& host = *body->host_;
        // movedLastStep stays set after this, because the next StartKinematicMoves needs it to
        // give back the owner's velocity.
        if (!host.movedLastStep || !host.body) continue;
        // Integration leaves the pose a rounding error off the written one.
        host.body->SetTransform(host.moveTarget, host.moveAngle);
        if (host.companion) host.companion->SetTransform(host.moveTarget, host.moveAngle);
    }
}

void WorldState::SyncCompanions() {
    for (BodyHost* host : companions) {
        b2Body* owner_ = host->body;
        b2Body* c = host->companion;
        if (!owner_ || !c) continue;
        if (c->IsEnabled() != owner_->IsEnabled()) {
            c->SetEnabled(owner_->IsEnabled());
            ProxiesChanged();
        }
        const b2Transform& a = owner_->GetTransform();
        const b2Transform& b = c->GetTransform();
        // The pose is set only when it differs, sparing Box2D a proxy update for companions
        // already in place.
        if (a.p.x != b.p.x || a.p.y != b.p.y || owner_->GetAngle() != c->GetAngle())
            c->SetTransform(a.p, owner_->GetAngle());
        // The same velocities integrate to the same pose, so the triggers move with the owner
        // through the step instead of jumping after it.
        c->SetLinearVelocity(owner_->GetLinearVelocity());
        c->SetAngularVelocity(owner_->GetAngularVelocity());
    }
}

void WorldState::WriteBackPoses() {
    for (Body* body : bodies) {
        BodyHost& host = *body->host_;
        b2Body* b = host.body;
        if (!b || b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
        // A sleeping body is written once more, to store its resting pose, then skipped until it
        // wakes.
        if (!b->IsAwake()) {
            if (host.wroteAsleep) continue;
            host.wroteAsleep = true;
        } else {
            host.wroteAsleep = false;
        }
        body->transform().SetWorldFromSimulation(FromB2(b->GetPosition()), b->GetAngle() * math::kRadToDeg);
    }
}

void WorldState::RefreshMovingLayers() {
    // Only moving bodies' colliders are polled; scenery reads its layer when enabled.
    for (Body* body : bodies) {
        BodyHost& host = *body->host_;
        if (!host.body || host.body->GetType() == b2_staticBody) continue;
        for (Collider* c : host.colliders)
            if (ReadLayer(*c) != c->layer_) RefreshFilter(*c);
    }
}

// Colliders are reached by two routes: those on implicit scenery through the nodes, those on
// bodies through the body list. Listeners are removed before the nodes are freed, so no object is
// left calling a dead node. The Box2D bodies themselves are not destroyed here; they go with the
// world.
void WorldState::DetachAll() {
    for (auto& [object, node] : nodes) {
        if (object->transformListener() == node.get())
            const_cast<GameObject*>(object)->SetTransformListener(nullptr);
        if (node->scenery) {
            for (Collider* c : node->scenery->colliders) {
                c->world_ = nullptr;
                c->host_ = nullptr;
                c->fixtures_.clear();
                c->id_ = 0;
            }
        }
    }
    for (Body* body : bodies) {
        for (Collider* c : body->host_->colliders) {
            c->world_ = nullptr;
            c->host_ = nullptr;
            c->fixtures_.clear();
            c->id_ = 0;
        }
        *body->host_ = BodyHost{};
        body->world_ = nullptr;
    }
    for (Joint* j : joints) {
        j->world_ = nullptr;
        j->joint_ = nullptr;
    }
    contacts.Clear();
    queryProxies.clear();
    queryProxiesStale = true;
    nodes.clear();
    dirty.clear();
    bodies.clear();
    companions.clear();
    loops.clear();
    joints.clear();
}

}  // namespace detail

}  // namespace engine
