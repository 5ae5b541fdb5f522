#pragma once

#include <deque>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/particles/DrawerSlot.h"
#include "engine/render/Drawer.h"
#include "engine/render/Tessellation.h"
#include "engine/render/Vertex.h"

namespace engine {

/// A fading line behind a moving object: it drops a point each time the object got
/// `minVertexDistance` from the last one, and each point fades from the start width and colour to
/// the end ones over `time` seconds of game time, then goes. The line also reaches the object
/// itself while emitting.
class TrailRenderer final : public Component, public Drawer {
public:
    /// Seconds a point lives.
    float time = 5;
    /// World units the object must move before a new point is added.
    float minVertexDistance = 0.1f;
    /// Width at a new point and at one about to expire, in world units.
    float widthStart = 1;
    float widthEnd = 0;
    /// Colour at a new point and at one about to expire.
    Color colorStart;
    Color colorEnd{1, 1, 1, 0};
    /// Off: no new points (and no line to the object); the old ones still fade out.
    bool emitting = true;
    /// Sorting layer and order of the line.
    int layer = 0;
    int order = 0;
    ENGINE_FIELDS(TrailRenderer, time, minVertexDistance, widthStart, widthEnd, colorStart, colorEnd,
                  emitting, layer, order)

    TrailRenderer();
    ~TrailRenderer() override;

    /// Drops every point (after a teleport, so no line is drawn across the jump).
    void Clear();
    /// Points kept, the moving end not counted.
    int pointCount() const { return static_cast<int>(points_.size()); }
    /// World position of a kept point, oldest first.
    Vec2 point(int index) const { return points_[static_cast<size_t>(index)].position; }

    void Draw(DrawList& list, const View& view) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    struct Point {
        Vec2 position;
        double born = 0;
    };

    void Update(float dt);

    std::deque<Point> points_;
    // Own clock of game time, so a frozen game freezes the fade too; double, so that frames of
    // float deltas add up to the seconds they make.
    double clock_ = 0;
    // Distances are measured from the last point added even after it expired: standing still
    // must not keep dropping points.
    Vec2 lastAdded_;
    bool hasLastAdded_ = false;
    DrawerSlot slot_{*this};
    std::vector<Vec2> line_;
    std::vector<float> widths_;
    std::vector<Color> colours_;
    Mesh mesh_;
    std::vector<Vertex> vertices_;
};

}  // namespace engine
