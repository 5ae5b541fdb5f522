#pragma once

#include <span>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/DrawList.h"

namespace engine {

/// The outline kinds a vector shape can take.
ENGINE_ENUM(ShapeKind, Rect, RoundedRect, Circle, Polygon, Polyline)

/// One shape of a drawing made without art (skin looks, sprites defined as shapes), in the local
/// units of whatever carries it.
struct VectorShape {
    ShapeKind shape = ShapeKind::Rect;
    /// Centre of a Rect, RoundedRect or Circle; added to every point of a Polygon or Polyline.
    Vec2 offset;
    /// Full width and height of a Rect or RoundedRect.
    Vec2 size{1, 1};
    /// Radius of a Circle, corner radius of a RoundedRect.
    float radius = 0.5f;
    /// Corners of a Polygon (closed, concave allowed) or the path of a Polyline.
    std::vector<Vec2> points;
    /// Degrees counter-clockwise about `offset`.
    float rotation = 0;
    /// Width of the outline (and of a Polyline); 0 draws no outline.
    float lineWidth = 0;
    Color fillColor{1, 1, 1, 1};
    Color lineColor{0, 0, 0, 1};
    /// Multiplied by the wearer's colour, so one hat takes each runner's colour.
    bool tinted = false;
    ENGINE_FIELDS(VectorShape, shape, offset, size, radius, points, rotation, lineWidth, fillColor, lineColor,
                  tinted)
};

/// What DrawVectorShape needs of a shape, borrowed from a VectorShape or a component's fields.
struct ShapeDraw {
    ShapeKind shape = ShapeKind::Rect;
    Vec2 offset;
    Vec2 size{1, 1};
    float radius = 0.5f;
    std::span<const Vec2> points;
    float rotation = 0;
    float lineWidth = 0;
    /// Final colours: whoever draws has already tinted them.
    Color fillColor;
    Color lineColor;

    /// The shape's geometry with its own colours.
    static ShapeDraw Of(const VectorShape& shape);
};

/// Draws `shapeDraw` placed by `pose` (local units to world units; a negative x scale mirrors it).
/// Transparent fills and zero-width lines are skipped, and so is a shape outside `view`.
void DrawVectorShape(DrawList& list, DrawKey key, const ShapeDraw& shapeDraw, const Pose2D& pose,
                     const View& view);

/// `inner` seen through `outer`: a worn look's frame on a figure placed in the world.
Pose2D ComposePose(const Pose2D& outer, const Pose2D& inner);

}  // namespace engine
