#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collision.h"

class b2Fixture;

namespace engine {

class Body;
class PhysicsWorld;

namespace detail {
struct WorldState;
struct BodyHost;
class ContactTracker;
class FixtureSink;
}  // namespace detail

/// Takes a collider's shapes, given in the collider object's local units (its offset applied,
/// not its scale): the world scales and places them on the body. Each call returns false (and
/// the collider logs why) when the shape cannot be made, e.g. it collapses under a zero scale.
class ShapeSink {
public:
    virtual ~ShapeSink() = default;
    /// A convex polygon of 3 to 8 points, either winding.
    virtual bool AddPolygon(const Vec2* points, int count) = 0;
    /// A circle; under uneven scale its radius follows the larger axis.
    virtual bool AddCircle(Vec2 center, float radius) = 0;
    /// A capsule of full `size` whose round ends lie along its long axis (`vertical`: along y).
    virtual bool AddCapsule(Vec2 center, Vec2 size, bool vertical) = 0;
    /// A two-sided segment.
    virtual bool AddEdge(Vec2 a, Vec2 b) = 0;
    /// A closed loop; counter-clockwise loops are solid inside (they collide from outside).
    virtual bool AddLoop(const Vec2* points, int count) = 0;
};

namespace detail {
inline constexpr const char* kBeyondBound = "lies beyond the coordinate bound of 1e6, or is not a number";
/// Whether both coordinates are numbers within Collider::kMaxCoordinate.
bool WithinBound(Vec2 v);
/// "field \"size\": [0, 0] <what>", for FieldFault texts.
std::string FieldFaultText(std::string_view field, Vec2 value, std::string_view what);
/// The fault of a list of points: one beyond the bound, or fewer than `needed` distinct points.
std::string PointsFault(const std::vector<Vec2>& points, size_t needed);
}  // namespace detail

/// Base of the shapes that make an object take part in physics. A collider belongs to the
/// nearest enabled Body on its object or its parents; without one it is scenery on an implicit
/// static body that follows its object. It exists in the world while it is enabled on an active
/// object: created on enable, removed (with exit events for whatever it touched) on disable or
/// destroy. The object's layer is read on enable (each step for colliders on moving bodies);
/// its tag is read whenever game code asks `gameObject()`.
class Collider : public Component {
public:
    /// A trigger detects overlaps (trigger enter/exit) but does not push anything.
    bool isTrigger = false;
    /// Coulomb friction; two surfaces mix as the square root of the product.
    float friction = 0.4f;
    /// Restitution, 0 (no bounce) to 1; two surfaces take the larger.
    float bounciness = 0;
    /// Shape centre relative to the object, in its local (scaled) units.
    Vec2 offset{};
    ENGINE_FIELDS(Collider, isTrigger, friction, bounciness, offset)

    Collider();
    ~Collider() override;

    // Run-time changes go through these setters: the fields are read when the shape is built.
    /// Switches between trigger and solid (a gate that opens lets runners through).
    void SetTrigger(bool trigger);
    /// Sets friction, also for contacts already touching.
    void SetFriction(float value);
    /// Sets bounciness, also for contacts already touching.
    void SetBounciness(float value);
    /// Moves the shape on its object.
    void SetOffset(Vec2 value);

    /// Remakes the shape from the fields after changing them at run time.
    void Rebuild();
    /// Reads the object's layer again (scenery colliders otherwise read it when enabled).
    void RefreshFilter();

    /// Whether the shape currently exists in the world.
    bool IsInWorld() const { return host_ != nullptr; }
    /// The Body this collider moves with; null for scenery.
    Body* attachedBody() const;
    /// The layer the collider is filtered with.
    int layer() const { return layer_; }
    /// Enable order in its world: lower ids were enabled earlier (0 when not in a world).
    uint32_t id() const { return id_; }
    /// "engine::BoxCollider on "Level/Crate"", for messages about this collider.
    std::string Describe() const;

    /// Coordinates and sizes beyond this many units are content faults: far past any course, and
    /// where the physics library's own checks abort.
    static constexpr float kMaxCoordinate = 1e6f;
    /// What makes the shape's fields unusable, naming the field ("field \"size\": ..."); empty
    /// when they are fine. A collider with a fault makes no shape and reports it as a content
    /// error once.
    virtual std::string FieldFault() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

    /// Hands the shapes to `sink`; called on each build.
    virtual void BuildShapes(ShapeSink& sink) = 0;

private:
    friend struct detail::WorldState;
    friend class detail::ContactTracker;
    friend class detail::FixtureSink;

    PhysicsWorld* world_ = nullptr;
    detail::BodyHost* host_ = nullptr;
    std::vector<b2Fixture*> fixtures_;
    Pose2D placement_;
    uint32_t id_ = 0;
    int layer_ = 0;
    bool onCompanion_ = false;
    bool faultReported_ = false;
    // Closed loops answer "is this point inside": their points in the body's frame.
    std::vector<Vec2> loopPoints_;
    Vec2 loopMin_{}, loopMax_{};
    bool loopSolid_ = false;
    // Edges by horizontal band, so "is this point inside" looks at a few edges, not the whole
    // course outline: every runner probe asks it several times a frame. Entry i is edge (i, i-1).
    std::vector<std::vector<uint32_t>> loopBands_;
    float loopBandHeight_ = 0;
};

}  // namespace engine
