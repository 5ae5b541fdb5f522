/*
 * Keeps a component's fields and a Box2D body in step, and moves colliders on and off that body as
 * it comes and goes. Enabling attaches: the Box2D body is built from the fields, the transform and
 * the pending velocities, then takes over colliders below it. While it exists, the field setters
 * pass through ApplyFields and motion calls go straight to it; without it, reads fall back to the
 * pending velocities or the transform. Disabling or destruction detaches: velocities are saved,
 * colliders are handed on, and the Box2D body is destroyed last.
 */
#include "engine/physics/Body.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/content/ContentErrors.h"
#include "engine/physics/WorldInternals.h"
#include "engine/platform/Log.h"
#include "engine/sprites/ObjectPath.h"

namespace engine {

namespace {

// Dynamic leaves the switch and shares the final return, so a value outside the enum also becomes
// a dynamic body.
b2BodyType B2Type(BodyType type) {
    switch (type) {
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

// Clamps negatives to 0 and turns NaN and both infinities into 0: -2 gives 0, 0.5 stays 0.5.
float NonNegative(float v) {
    return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f;
}
float FiniteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

// The host exists from construction on, so the methods below test host_->body and not host_
// itself.
Body::Body() : host_(std::make_unique<detail::BodyHost>()) {}

// A detached body has a null world_, so one that was disabled earlier is not detached a second
// time here.
Body::~Body() {
    if (world_) world_->state().DetachBody(*this);
}

void Body::OnEnable() {
    PhysicsWorld::Current().state().AttachBody(*this);
}

void Body::OnDisable() {
    if (world_) world_->state().DetachBody(*this);
}

void Body::SetBodyType(BodyType type) {
    bodyType = type;
    ApplyFields();
}

void Body::SetMass(float value) {
    mass = value;
    ApplyFields();
}

void Body::SetGravityScale(float value) {
    gravityScale = value;
    ApplyFields();
}

void Body::SetLinearDrag(float value) {
    linearDrag = value;
    ApplyFields();
}

void Body::SetAngularDrag(float value) {
    angularDrag = value;
    ApplyFields();
}

void Body::SetFixedRotation(bool value) {
    fixedRotation = value;
    ApplyFields();
}

void Body::SetSimulated(bool value) {
    simulated = value;
    ApplyFields();
}

void Body::SetContinuous(bool value) {
    continuous = value;
    ApplyFields();
}

void Body::SetCanSleep(bool value) {
    canSleep = value;
    ApplyFields();
}

// Each value is compared with what Box2D holds and written only when it differs, so calling this
// with unchanged fields costs little. Out of the world it does nothing; AttachBody reads the
// fields when the Box2D body is made.
void Body::ApplyFields() {
    b2Body* b = host_->body;
    if (!b) return;
    detail::WorldState& s = world_->state();
    // Box2D recomputes the mass inside SetType, and RefreshMass skips bodies that are not dynamic,
    // so a body turning dynamic needs its mass spread now. Triggers may also have to change
    // between the host's own body and its companion.
    if (b->GetType() != B2Type(bodyType)) {
        b->SetType(B2Type(bodyType));
        s.ProxiesChanged();
        s.RefreshMass(*host_);
        s.RefreshCompanion(*host_);
    }
    // The comparison uses the raw field, not the corrected mass: a field of -1 is remembered as -1
    // although the body takes 1, so the next call sees no change.
    if (mass != host_->appliedMass) s.RefreshMass(*host_);
    if (float g = FiniteOr(gravityScale, 1.0f); b->GetGravityScale() != g) b->SetGravityScale(g);
    if (float d = NonNegative(linearDrag); b->GetLinearDamping() != d) b->SetLinearDamping(d);
    if (float d = NonNegative(angularDrag); b->GetAngularDamping() != d) b->SetAngularDamping(d);
    if (b->IsFixedRotation() != fixedRotation) b->SetFixedRotation(fixedRotation);
    if (b->IsBullet() != continuous) b->SetBullet(continuous);
    if (b->IsSleepingAllowed() != canSleep) b->SetSleepingAllowed(canSleep);
    // The companion carries this body's triggers, so it has to enter and leave the simulation
    // together with it.
    if (b->IsEnabled() != simulated) {
        b->SetEnabled(simulated);
        if (host_->companion) host_->companion->SetEnabled(simulated);
        s.ProxiesChanged();
        // Leaving the simulation is leaving every contact: exits now, not after a step.
        if (!simulated)
            for (Collider* c : host_->colliders) s.contacts.ColliderGone(*c);
    }
}

Vec2 Body::velocity() const {
    return host_->body ? detail::FromB2(host_->body->GetLinearVelocity()) : pendingVelocity_;
}

// A velocity that is not finite is ignored and the old one stays. The pending copy is kept even
// while the body is in the world, but DetachBody overwrites it with the real velocity.
void Body::SetVelocity(Vec2 v) {
    if (!detail::Finite(v)) return;
    pendingVelocity_ = v;
    if (host_->body) host_->body->SetLinearVelocity(detail::ToB2(v));
}

// Box2D works in radians and this interface in degrees, so the value is converted on the way out
// and back in the setter: 180 degrees per second is stored as about 3.14. The pending value stays
// in degrees.
float Body::angularVelocity() const {
    return host_->body ? host_->body->GetAngularVelocity() * math::kRadToDeg : pendingAngularVelocity_;
}

void Body::SetAngularVelocity(float degreesPerSecond) {
    if (!std::isfinite(degreesPerSecond)) return;
    pendingAngularVelocity_ = degreesPerSecond;
    if (host_->body) host_->body->SetAngularVelocity(degreesPerSecond * math::kDegToRad);
}

// Outside the world only the pending linear velocity is returned; pending spin adds nothing,
// whatever the point.
Vec2 Body::PointVelocity(Vec2 worldPoint) const {
    if (!host_->body) return pendingVelocity_;
    return detail::FromB2(host_->body->GetLinearVelocityFromWorldPoint(detail::ToB2(worldPoint)));
}

// A force given while the body is out of the world is dropped, not kept for later as a velocity
// is. The true argument wakes a sleeping body, which would otherwise not react.
void Body::AddForce(Vec2 force, ForceMode mode) {
    b2Body* b = host_->body;
    if (!b || !detail::Finite(force)) return;
    if (mode == ForceMode::Impulse)
        b->ApplyLinearImpulseToCenter(detail::ToB2(force), true);
    else
        b->ApplyForceToCenter(detail::ToB2(force), true);
}

// Both vectors are checked, because a NaN in either one would end up in the body's velocity or
// spin.
void Body::AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode) {
    b2Body* b = host_->body;
    if (!b || !detail::Finite(force) || !detail::Finite(worldPoint)) return;
    if (mode == ForceMode::Impulse)
        b->ApplyLinearImpulse(detail::ToB2(force), detail::ToB2(worldPoint), true);
    else
        b->ApplyForce(detail::ToB2(force), detail::ToB2(worldPoint), true);
}

void Body::AddTorque(float torque, ForceMode mode) {
    b2Body* b = host_->body;
    if (!b || !std::isfinite(torque)) return;
    if (mode == ForceMode::Impulse)
        b->ApplyAngularImpulse(torque, true);
    else
        b->ApplyTorque(torque, true);
}

bool Body::IsAwake() const {
    return host_->body && host_->body->IsAwake();
}

void Body::WakeUp() {
    if (host_->body) host_->body->SetAwake(true);
}

// Box2D zeroes the velocities and pending forces of a body put to sleep this way, so velocity()
// reads zero afterwards and waking it does not bring the old motion back.
void Body::Sleep() {
    if (host_->body) host_->body->SetAwake(false);
}

Vec2 Body::position() const {
    return host_->body ? detail::FromB2(host_->body->GetPosition()) : transform().position2D();
}

float Body::rotation() const {
    return host_->body ? host_->body->GetAngle() * math::kRadToDeg : transform().rotation();
}

// Without a Box2D body there is no mass data, so the object's position stands in for the centre.
Vec2 Body::worldCenterOfMass() const {
    return host_->body ? detail::FromB2(host_->body->GetWorldCenter()) : transform().position2D();
}

bool Body::IsInWorld() const {
    return host_->body != nullptr;
}

namespace detail {

// Builds the Box2D body, registers it, and only then gathers colliders and joints, which look it
// up through the node and the host. Attaching a body already in the world does nothing.
void WorldState::AttachBody(Body& body) {
    if (body.host_->body) return;
    GameObject& object = body.gameObject();
    ObjectNode& node = NodeFor(object);
    // The first body on an object wins. The refused one keeps a null world_ and no Box2D body, so
    // disabling it later has nothing to undo.
    if (node.body && node.body != &body) {
        Log::Error("a second Body on \"" + object.name() + "\" is ignored: one object has one body");
        return;
    }
    body.world_ = &owner;
    BodyHost& host = *body.host_;
    // Clears what an earlier stay in the world left behind, such as the collider list and the
    // applied mass.
    host = BodyHost{};
    host.object = &object;
    host.component = &body;

    const Transform& t = object.transform();
    b2BodyDef def;
    def.type = B2Type(body.bodyType);
    Vec2 p = t.position2D();
    float degrees = t.rotation();
    // A position or angle that is not finite is skipped, which leaves the definition's default of
    // zero.
    if (Finite(p)) def.position = ToB2(p);
    if (std::isfinite(degrees)) def.angle = degrees * math::kDegToRad;
    // These are velocities set while out of the world or saved by DetachBody, so a body that is
    // disabled and enabled again carries on with its old motion.
    def.linearVelocity = ToB2(body.pendingVelocity_);
    def.angularVelocity = body.pendingAngularVelocity_ * math::kDegToRad;
    def.linearDamping = NonNegative(body.linearDrag);
    def.angularDamping = NonNegative(body.angularDrag);
    def.gravityScale = FiniteOr(body.gravityScale, 1.0f);
    def.fixedRotation = body.fixedRotation;
    def.bullet = body.continuous;
    def.allowSleep = body.canSleep;
    def.enabled = body.simulated;
    host.body = world.CreateBody(&def);
    // Must come before the colliders are looked at: ResolveHost finds a body through its node and
    // accepts it only when the Box2D body exists.
    node.body = &body;
    bodies.push_back(&body);

    // Colliders already on this object or below now ride on this body instead of whatever
    // carried them before (scenery, or a body further up).
    std::vector<Collider*> below;
    object.GetComponentsInChildren<Collider>(below);
    // Only colliders whose nearest body has changed are moved. One below a nearer Body still
    // resolves to that Body and is left alone, as is one that is not attached to this world.
    for (Collider* c : below)
        if (c->host_ && c->world_ == &owner && &ResolveHost(*c) != c->host_) ReattachCollider(*c);
    // Reattaching refreshes the mass too, but a body that gained no collider still needs its mass
    // set.
    RefreshMass(host);
    // Joints without a Box2D joint get another try, since this body may be the one they were
    // waiting for.
    for (Joint* j : joints)
        if (!j->joint_) TryConnect(*j);
}

// Undoes AttachBody in an order that matters: velocities are read while the Box2D body lives, the
// node forgets the body before colliders look for a new host, and the Box2D body is destroyed once
// they have left it.
void WorldState::DetachBody(Body& body) {
    BodyHost& host = *body.host_;
    if (!host.body) {
        body.world_ = nullptr;
        return;
    }
    body.pendingVelocity_ = FromB2(host.body->GetLinearVelocity());
    body.pendingAngularVelocity_ = host.body->GetAngularVelocity() * math::kRadToDeg;
    // The Box2D body is still alive at this point, so with node->body left in place ResolveHost
    // would hand the colliders straight back to this body.
    ObjectNode* node = FindNode(*host.object);
    if (node && node->body == &body) node->body = nullptr;

    // Colliders that stay enabled move to the next body up, or become scenery; those going
    // away with the object leave the world now.
    std::vector<Collider*> riding = host.colliders;
    // Runs over a copy, because both calls erase the collider from host.colliders.
    for (Collider* c : riding) {
        if (c->isActiveAndEnabled())
            ReattachCollider(*c);
        else
            DetachCollider(*c);
    }
    // The companions list holds plain pointers to hosts, so this host must leave it together with
    // its companion.
    if (host.companion) {
        companions.erase(std::remove(companions.begin(), companions.end(), &host), companions.end());
        world.DestroyBody(host.companion);
        host.companion = nullptr;
    }
    // Joints on the body go with it; the destruction listener tells their components.
    world.DestroyBody(host.body);
    // From here on IsInWorld() is false and the accessors use the saved velocities and the
    // transform.
    host.body = nullptr;
    ProxiesChanged();
    bodies.erase(std::remove(bodies.begin(), bodies.end(), &body), bodies.end());
    // Detaching the colliders may already have let the node go.
    if (ObjectNode* still = FindNode(*host.object)) ReleaseNode(*still);
    body.world_ = nullptr;
}

void WorldState::ApplyBodyFields(Body& body) {
    body.ApplyFields();
}

// Gives all solid fixtures one density so that their masses add up to the field. With mass 6 and
// fixtures of area 1 and 2, the area sum is 3, the density 2, and the fixtures weigh 2 and 4.
void WorldState::RefreshMass(BodyHost& host) {
    b2Body* b = host.body;
    // Scenery hosts have no component and therefore no mass to apply.
    if (!host.component || !b) return;
    // Recorded before the type check, so that ApplyFields does not call again on every pass for a
    // static or kinematic body.
    host.appliedMass = host.component->mass;
    if (b->GetType() != b2_dynamicBody) return;
    const float mass = host.component->mass;
    // Written as a negated range test so that NaN is caught along with negatives and infinity. The
    // flag limits the report to one per component.
    if (!(mass >= 0 && std::isfinite(mass)) && !host.component->massReported_) {
        host.component->massReported_ = true;
        ReportContentError("Body on \"" + ObjectPath(host.component->gameObject()) +
                           "\": field \"mass\": " + std::to_string(mass) +
                           " must be a number of 0 or more; the body takes a mass of 1");
    }
    // A mass of 0 is raised to 0.0001, which keeps the density above zero; -3, NaN and infinity
    // all become 1.
    float target = mass >= 0 && std::isfinite(mass) ? std::max(mass, 1e-4f) : 1.0f;
    float unitMass = 0;
    for (Collider* c : host.colliders) {
        if (c->isTrigger) continue;
        for (b2Fixture* f : c->fixtures_) {
            // Fixtures that sit on another Box2D body, such as the companion, do not count towards
            // this one.
            if (f->GetBody() != b) continue;
            b2MassData md;
            // At density 1 the mass equals the area; edges and chains have none and add 0.
            f->GetShape()->ComputeMass(&md, 1.0f);
            unitMass += md.mass;
        }
    }
    if (unitMass > 1e-9f) {
        float density = target / unitMass;
        for (Collider* c : host.colliders) {
            if (c->isTrigger) continue;
            for (b2Fixture* f : c->fixtures_)
                if (f->GetBody() == b) f->SetDensity(density);
        }
        // Box2D does not update the body when a fixture's density changes, so the total, centre
        // and inertia must be recomputed here.
        b->ResetMassData();
    } else {
        // Only triggers, edges or chains: no area to spread the mass over, so it sits at the
        // origin and the body does not turn from contacts.
        b->ResetMassData();
        b2MassData md;
        md.mass = target;
        md.center = b2Vec2_zero;
        md.I = 0;
        b->SetMassData(&md);
    }
}

// Returns the host's second Box2D body, made on first use with the host's pose and velocities. It
// ignores gravity, so gravity does not change the motion it copied, and it never sleeps. The host
// must already have its own Box2D body, as that is read without a check.
b2Body* WorldState::EnsureCompanion(BodyHost& host) {
    if (host.companion) return host.companion;
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = host.body->GetPosition();
    def.angle = host.body->GetAngle();
    def.linearVelocity = host.body->GetLinearVelocity();
    def.angularVelocity = host.body->GetAngularVelocity();
    def.gravityScale = 0;
    def.allowSleep = false;
    def.enabled = host.body->IsEnabled();
    host.companion = world.CreateBody(&def);
    companions.push_back(&host);
    return host.companion;
}

// A collider keeps the companion alive only if it has fixtures there. A trigger with a field fault
// may be marked as on the companion yet have no shape, and does not hold it.
void WorldState::DropCompanionIfUnused(BodyHost& host) {
    if (!host.companion) return;
    for (Collider* c : host.colliders)
        if (c->onCompanion_ && !c->fixtures_.empty()) return;
    companions.erase(std::remove(companions.begin(), companions.end(), &host), companions.end());
    world.DestroyBody(host.companion);
    host.companion = nullptr;
    ProxiesChanged();
}

// Rebuilds just the triggers that sit on the wrong one of the two bodies; BuildFixtures then picks
// the right one. The last call covers a companion left unused when no trigger needed rebuilding.
void WorldState::RefreshCompanion(BodyHost& host) {
    bool want = host.WantsCompanion();
    std::vector<Collider*> riding = host.colliders;
    for (Collider* c : riding)
        if (c->isTrigger && c->onCompanion_ != want) RebuildCollider(*c);
    DropCompanionIfUnused(host);
}

}  // namespace detail

}  // namespace engine
