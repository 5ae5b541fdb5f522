#pragma once

// Engine-internal: the one physics header that includes Box2D, for the physics sources only.
// Game code includes the component headers (Body.h, Collider.h, ...) and PhysicsWorld.h.

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/Body.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::detail {

inline b2Vec2 ToB2(Vec2 v) {
    return b2Vec2(v.x, v.y);
}
inline Vec2 FromB2(const b2Vec2& v) {
    return Vec2(v.x, v.y);
}
inline Collider* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}
inline bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

/// A Box2D body and the colliders riding on it: a Body component's, or the implicit static body
/// of scenery colliders (one per object).
struct BodyHost {
    b2Body* body = nullptr;
    /// Dynamic, sensors only: carries the triggers of a kinematic body, or of a static one its
    /// transform moved, because Box2D pairs nothing non-dynamic with scenery.
    b2Body* companion = nullptr;
    GameObject* object = nullptr;
    /// Null for scenery.
    Body* component = nullptr;
    /// In attach order.
    std::vector<Collider*> colliders;
    bool movedByTransform = false;
    /// The Body's mass field when the densities were last set.
    float appliedMass = -1;
    // The pose of a body that fell asleep is written once more, then not while it sleeps.
    bool wroteAsleep = false;
    /// Until its first step a transform write places a kinematic body; after it, a write is
    /// reached by velocity over the next step, so what stands on the body is carried along, and
    /// the body reads that velocity until the step after.
    bool stepped = false;
    bool hasMoveTarget = false;
    bool movedLastStep = false;
    b2Vec2 moveTarget{};
    float moveAngle = 0;
    b2Vec2 moveVelocity{};
    float moveAngularVelocity = 0;
    /// The velocity the owner gave the body, back once the moves stop.
    b2Vec2 ownVelocity{};
    float ownAngularVelocity = 0;

    bool WantsCompanion() const {
        if (!body) return false;
        return body->GetType() == b2_kinematicBody || (body->GetType() == b2_staticBody && movedByTransform);
    }
};

/// Per scene object holding enabled physics components: hears direct transform writes.
struct ObjectNode final : TransformListener {
    WorldState* world = nullptr;
    GameObject* object = nullptr;
    /// The enabled Body on this object, once it is in the world.
    Body* body = nullptr;
    /// Enabled colliders on this object, wherever their body is.
    std::vector<Collider*> colliders;
    /// This object's implicit static body, while scenery colliders use it.
    std::unique_ptr<BodyHost> scenery;
    bool dirty = false;

    void OnTransformMoved() override;
};

/// A contact event waiting for delivery. Holds both sides strongly so an exit can still name a
/// collider destroyed this frame.
struct ContactEvent {
    enum class Kind : uint8_t { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };
    Kind kind = Kind::TriggerEnter;
    std::shared_ptr<Collider> a, b;
    std::shared_ptr<GameObject> objectA, objectB;
    // The body's object when it is not the collider's own (it hears its children's contacts).
    std::shared_ptr<GameObject> bodyObjectA, bodyObjectB;
    Vec2 point{};
    Vec2 normal{};            // from a toward b
    Vec2 relativeVelocity{};  // a's minus b's
    int contactCount = 0;
};

/// Box2D's callbacks only record here (its world is locked inside them). Pairs of colliders are
/// counted over all their fixture contacts, so a capsule's three parts or a chain's edges make
/// one enter and one exit. A pair whose count drops to 0 waits until after the next step before
/// it exits: a rebuilt shape (trigger switched, offset changed) touches again within that step
/// and makes no noise. Removed colliders exit at once.
class ContactTracker final : public b2ContactListener, public b2ContactFilter, public b2DestructionListener {
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;

    /// Exits for every pair `collider` is in; it is leaving the world.
    void ColliderGone(Collider& collider);
    /// Exits for the pairs that stayed apart through the step just taken.
    void ResolveEnded();
    /// Delivers the queued events in order (events raised meanwhile follow).
    void Dispatch();
    void Clear();
    int TouchingPairs() const;

private:
    struct Pair {
        Collider* a = nullptr;  // the lower id
        Collider* b = nullptr;
        int touching = 0;
        bool trigger = false;
        bool entered = false;
    };
    using Key = std::pair<uint32_t, uint32_t>;

    void Queue(ContactEvent::Kind kind, const Pair& pair, Vec2 point, Vec2 normal, Vec2 relativeVelocity,
               int count);
    void Deliver(const ContactEvent& event);

    std::map<Key, Pair> pairs_;
    std::vector<Key> ended_;
    std::vector<ContactEvent> queue_;
    std::vector<ContactEvent> delivering_;
};

/// One broad-phase proxy as the queries see it: a child of a fixture on an enabled body.
struct QueryProxy {
    /// The box of a static body's proxy, which only a teleport changes.
    b2AABB box;
    /// The live box of a proxy that moves; null for static ones.
    const b2AABB* moving = nullptr;
    b2Fixture* fixture = nullptr;
    int32 child = 0;
    Collider* collider = nullptr;
    /// The collider's layer as a mask bit; a changed layer marks the list stale.
    uint32_t layerBit = 0;

    const b2AABB& Box() const { return moving ? *moving : box; }
};

/// The world box of a solid loop on a still body, so point tests skip loops far away.
struct LoopBox {
    b2AABB box;
    /// False where the loop moves or is out of the simulation: then it is always asked.
    bool fixed = false;
};

/// A still proxy as a column holds it: its box and layer beside its index, so a query passes
/// over it without reaching into the proxy list.
struct ColumnEntry {
    b2AABB box;
    uint32_t layerBit;
    uint32_t proxy;
};

/// Where the query proxies lie along x: the static ones by column of the world, the moving ones
/// apart, so a query looks only at what stands near it.
struct ProxyColumns {
    float originX = 0;
    float width = 1;
    float perWidth = 1;  // 1 / width: a column is found with a product, not a division
    /// A wide proxy stands in every column it spans.
    std::vector<std::vector<ColumnEntry>> columns;
    std::vector<uint32_t> moving;
    /// The layer bits of the moving ones: a query on other layers skips them all.
    uint32_t movingLayers = 0;
    /// Per proxy, the query that last looked at it: one in two columns is visited once.
    std::vector<uint32_t> seen;
    uint32_t query = 0;
};

/// Everything behind PhysicsWorld.
struct WorldState {
    WorldState(PhysicsWorld& owner);
    ~WorldState();
    WorldState(const WorldState&) = delete;
    WorldState& operator=(const WorldState&) = delete;

    PhysicsWorld& owner;
    ContactTracker contacts;  // declared before the world, which points at it
    b2World world;
    /// Static, at the origin: "the world" end of joints without a connected body.
    b2Body* ground = nullptr;

    // Looked up by object only; never iterated where order shows.
    std::unordered_map<const GameObject*, std::unique_ptr<ObjectNode>> nodes;
    std::vector<ObjectNode*> dirty;
    /// Enabled Body components in the world, in enable order.
    std::vector<Body*> bodies;
    /// Hosts that carry a companion body.
    std::vector<BodyHost*> companions;
    /// Closed chains: point tests ask them directly (their edges alone have no inside).
    std::vector<Collider*> loops;
    /// Enabled joint components, in enable order.
    std::vector<Joint*> joints;
    uint32_t nextColliderId = 1;
    uint64_t layersVersion = 0;
    /// Every proxy of the broad phase, in body and fixture order, for the point and ray queries.
    std::vector<QueryProxy> queryProxies;
    /// Set whenever fixtures are made or destroyed, a body enters or leaves the simulation,
    /// changes type, or a static one is teleported, and when a collider changes layer.
    bool queryProxiesStale = true;
    /// One per entry of `loops`, in the same order; rebuilt with the proxies.
    std::vector<LoopBox> loopBoxes;
    ProxyColumns proxyColumns;

    // Scene objects.
    ObjectNode& NodeFor(GameObject& object);
    ObjectNode* FindNode(const GameObject& object);
    void ReleaseNode(ObjectNode& node);
    void MarkDirty(ObjectNode& node);
    void FlushTransforms();
    void ProcessMoved(ObjectNode& node);

    // Colliders.
    BodyHost& ResolveHost(Collider& collider);
    void AttachCollider(Collider& collider);
    void DetachCollider(Collider& collider);
    void ReattachCollider(Collider& collider);
    void RebuildCollider(Collider& collider);
    void BuildFixtures(Collider& collider);
    void DestroyFixtures(Collider& collider);
    void HostLostCollider(BodyHost& host);
    int ReadLayer(const Collider& collider) const;
    void RefreshFilter(Collider& collider);
    static Pose2D Placement(const GameObject& colliderObject, const GameObject& bodyObject);

    // Bodies.
    void AttachBody(Body& body);
    void DetachBody(Body& body);
    void ApplyBodyFields(Body& body);
    void RefreshMass(BodyHost& host);
    void RefreshCompanion(BodyHost& host);
    b2Body* EnsureCompanion(BodyHost& host);
    void DropCompanionIfUnused(BodyHost& host);
    void TeleportHost(BodyHost& host);
    /// Gives kinematic bodies with a pending transform write the velocity that reaches it in `dt`,
    /// and the ones that moved so in the last step their own velocity back.
    void StartKinematicMoves(float dt);
    /// Puts the moved ones exactly on their targets.
    void EndKinematicMoves();
    void SyncCompanions();
    void WriteBackPoses();
    void RefreshMovingLayers();

    // Joints.
    void AttachJoint(Joint& joint);
    void DetachJoint(Joint& joint);
    bool TryConnect(Joint& joint);
    void StepJoints();

    // Queries.
    /// @warning Whatever makes or destroys fixtures, switches a body's simulation or type, or
    /// moves a static body must call this, or point and ray queries miss the change.
    void ProxiesChanged() { queryProxiesStale = true; }
    const std::vector<QueryProxy>& QueryProxies();
    bool PassesQuery(const Collider& collider, uint32_t layerMask) const;
    bool PointInLoop(const Collider& collider, Vec2 point) const;

    /// The world is going away: every component forgets its Box2D objects.
    void DetachAll();
};

/// Builds a collider's fixtures on a Box2D body, placing shapes given in the collider object's
/// local units into the body's frame.
class FixtureSink final : public ShapeSink {
public:
    FixtureSink(Collider& collider, b2Body* target, const Pose2D& placement);

    bool AddPolygon(const Vec2* points, int count) override;
    bool AddCircle(Vec2 center, float radius) override;
    bool AddCapsule(Vec2 center, Vec2 size, bool vertical) override;
    bool AddEdge(Vec2 a, Vec2 b) override;
    bool AddLoop(const Vec2* points, int count) override;

private:
    bool AddBodyPolygon(const Vec2* points, int count);
    bool AddBodyCircle(Vec2 center, float radius);
    void Create(const b2Shape& shape);
    void Fail(const char* what);
    /// Reports and refuses points (in the body's frame) that lie beyond the coordinate bound.
    bool Beyond(const Vec2* points, int count);

    Collider& collider_;
    b2Body* target_;
    Pose2D placement_;
};

/// Fills a Box2D polygon from up to 8 points in its body's frame: welded, made convex and
/// counter-clockwise here, because Box2D's own setter aborts on degenerate input.
bool MakePolygon(const Vec2* points, int count, b2PolygonShape& out);

}  // namespace engine::detail
