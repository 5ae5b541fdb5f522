#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/render/Drawer.h"
#include "engine/sprites/DrawerLink.h"
#include "engine/sprites/VectorShape.h"

namespace engine {

/// A vector shape at its object's world pose and scale: courses, devices and pickups without art.
/// Rect, RoundedRect and Circle are centred on the object's origin; points are in local units.
class ShapeRenderer : public Component, public Drawer {
public:
    ShapeKind shape = ShapeKind::Rect;
    /// Full width and height of a Rect or RoundedRect.
    Vec2 size{1, 1};
    /// Radius of a Circle, corner radius of a RoundedRect.
    float radius = 0.5f;
    /// Corners of a Polygon (concave allowed) or the path of a Polyline.
    std::vector<Vec2> points;
    /// Outline width (a Polyline's width); 0 draws no outline.
    float lineWidth = 0;
    Color fillColor{1, 1, 1, 1};
    Color lineColor{0, 0, 0, 1};
    int sortingLayer = 0;
    int sortingOrder = 0;
    ENGINE_FIELDS(ShapeRenderer, shape, size, radius, points, lineWidth, fillColor, lineColor, sortingLayer,
                  sortingOrder)

    void Draw(DrawList& list, const View& view) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    DrawerLink link_{*this};
};

}  // namespace engine
