/*
 * Paints the course from its physics: Draw walks the engine's collider shapes, drops those that
 * should stay unseen, lie off screen or are drawn by something else, and picks a colour for the
 * rest by tag or layer. Polygons and loops are first cut by ClipToBox to just outside the view;
 * the finish becomes a checkered box. Fills and outlines go out under two draw keys of one layer.
 * The current view sits in a per-engine slot, filled on creation and emptied on destruction if it
 * still holds that view.
 */
#include "race/terrain/CourseView.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/DebugShapes.h"
#include "engine/physics/Layers.h"
#include "engine/render/DrawList.h"
#include "engine/render/View.h"

namespace korvex {

struct CourseView::Statics {
    engine::Ref<CourseView> ST;
};

auto CourseView::ST() -> engine::Ref<CourseView>& {
    return engine::EngineState<Statics>().ST;
}

namespace {

using engine::Color;
using engine::DebugShape;
using engine::Rect;
using engine::Vec2;

// Behind the runners, weapons and devices (layer 0), in front of the far scenery.
constexpr int kCourseLayer = -1;
constexpr float kFinishSquare = 0.5f;

// Drawer is a base apart from Component, so a dynamic_cast is needed to tell whether a component
// also draws.
bool DrawsItself(const engine::GameObject& object) {
    for (const auto& component : object.components())
        if (dynamic_cast<const engine::Drawer*>(component.get())) return true;
    return false;
}

bool DrawnElsewhere(const engine::GameObject& object) {
    if (DrawsItself(object)) return true;
    // Looks one level down only: a grandchild that draws does not hide the shape.
    for (size_t i = 0; i < object.childCount(); ++i)
        if (DrawsItself(*object.child(i))) return true;
    return false;
}

// Needs at least one point, which Draw checks first; a circle's first point is its centre.
Rect Bounds(const DebugShape& s) {
    if (s.kind == DebugShape::Kind::Circle) {
        const Vec2 c = s.points.front();
        return {c.x - s.radius, c.y - s.radius, 2 * s.radius, 2 * s.radius};
    }
    Vec2 lo = s.points.front(), hi = lo;
    for (Vec2 p : s.points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Sutherland-Hodgman against an upright box: exact for any simple polygon's fill. The software
// rasteriser walks each triangle's bounding box, so slivers of a course-long ground loop cost a
// screen's worth of tests each; cut to the view they stay small.
void ClipToBox(std::span<const Vec2> polygon, const Rect& box, std::vector<Vec2>& out,
               std::vector<Vec2>& scratch) {
    out.assign(polygon.begin(), polygon.end());
    // One pass per box side over the closed ring: a corner inside is kept, and an edge that
    // changes sides adds its crossing. For x >= 0 the edge (-2, 0) to (2, 4) adds (0, 2).
    const auto edge = [&](auto inside, auto cross) {
        scratch.swap(out);
        out.clear();
        for (size_t i = 0; i < scratch.size(); ++i) {
            const Vec2 a = scratch[i], b = scratch[(i + 1) % scratch.size()];
            const bool ina = inside(a), inb = inside(b);
            if (ina) out.push_back(a);
            if (ina != inb) out.push_back(cross(a, b));
        }
    };
    // Called only for ends on opposite sides of x, so b.x - a.x is not zero.
    const auto atX = [](Vec2 a, Vec2 b, float x) {
        return Vec2{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
    };
    const auto atY = [](Vec2 a, Vec2 b, float y) {
        return Vec2{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
    };
    const float x0 = box.x, x1 = box.x + box.width, y0 = box.y, y1 = box.y + box.height;
    edge([&](Vec2 p) { return p.x >= x0; }, [&](Vec2 a, Vec2 b) { return atX(a, b, x0); });
    edge([&](Vec2 p) { return p.x <= x1; }, [&](Vec2 a, Vec2 b) { return atX(a, b, x1); });
    edge([&](Vec2 p) { return p.y >= y0; }, [&](Vec2 a, Vec2 b) { return atY(a, b, y0); });
    edge([&](Vec2 p) { return p.y <= y1; }, [&](Vec2 a, Vec2 b) { return atY(a, b, y1); });
}

// Touching counts, so a flat line with a zero-height box is still found.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

void Checkers(engine::DrawList& list, engine::DrawKey key, const Rect& box) {
    list.FillRect(key, box, Color{0.97f, 0.97f, 0.97f, 0.9f});
    // Columns stretch to fill the width, rows do not: a box 1.2 by 1.2 gets two columns 0.6 wide
    // and two rows 0.5 high, with a plain strip of 0.2 above.
    const int columns = std::max(1, static_cast<int>(std::lround(box.width / kFinishSquare)));
    const int rows = static_cast<int>(box.height / kFinishSquare);
    const float w = box.width / static_cast<float>(columns);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if ((row + column) % 2 == 0)
                list.FillRect(key,
                              Rect{box.x + w * static_cast<float>(column),
                                   box.y + kFinishSquare * static_cast<float>(row), w, kFinishSquare},
                              Color{0.1f, 0.1f, 0.12f, 0.9f});
}

}  // namespace

void CourseView::Draw(engine::DrawList& list, const engine::View& view) {
    const int uiLayer = engine::Layers::NameToLayer("UI");
    const int passthrough = engine::Layers::NameToLayer("Passthrough");
    const Rect visible = view.VisibleWorld();
    // Wider than the view, so the cut edges and the outline's caps stay off screen.
    const Rect margin{visible.x - 1, visible.y - 1, visible.width + 2, visible.height + 2};
    std::vector<Vec2> clipped, scratch;
    const engine::DrawKey key = engine::DrawKey::World(kCourseLayer, 0);
    const engine::DrawKey edgeKey = engine::DrawKey::World(kCourseLayer, 1);
    engine::ForEachDebugShape([&](const DebugShape& s) {
        // Tags and layer are read from the collider's object, and Bounds needs a point.
        if (!s.collider || s.points.empty()) return;
        const engine::GameObject& object = s.collider->gameObject();
        if (object.layer() == uiLayer) return;
        const engine::GameObject* parent = object.parent();
        // The finish gate is drawn as part of its line.
        if (parent && parent->CompareTag("Finish")) return;
        if (s.isTrigger && !object.CompareTag("Hazard") && !object.CompareTag("Finish")) return;
        const Rect bounds = Bounds(s);
        // The component search comes last, so it runs only for shapes whose bounds reach the view.
        if (!Overlaps(bounds, visible) || DrawnElsewhere(object)) return;

        if (object.CompareTag("Finish")) {
            Checkers(list, key, bounds);
            return;
        }
        // The first match wins, so a tag beats the layer: a hazard on the passthrough layer keeps
        // hazardColor.
        Color fill = groundColor;
        if (object.CompareTag("Hazard"))
            fill = hazardColor;
        else if (object.CompareTag("WallJump"))
            fill = wallColor;
        else if (object.CompareTag("Magnet"))
            fill = magnetColor;
        else if (object.layer() == passthrough)
            fill = lineColor;

        engine::Stroke stroke;
        stroke.width = edgeWidth;
        stroke.join = engine::LineJoin::Round;
        switch (s.kind) {
            case DebugShape::Kind::Circle:
                list.FillCircle(key, s.points.front(), s.radius, fill);
                break;
            case DebugShape::Kind::Polygon:
            case DebugShape::Kind::Loop:
                ClipToBox(s.points, margin, clipped, scratch);
                // Bounds can overlap the view while the shape itself misses it; then too few
                // corners are left to fill.
                if (clipped.size() < 3) break;
                list.FillPolygon(key, clipped, fill);
                // The cut's own edges lie outside the view, so the cut outline shows the true one.
                if (fill == groundColor) {
                    stroke.closed = true;
                    list.Polyline(edgeKey, clipped, stroke, edgeColor);
                }
                break;
            case DebugShape::Kind::Polyline:
                // An open line has no fill, so a wall or hazard shows its colour in the stroke.
                list.Polyline(edgeKey, s.points, stroke, fill == groundColor ? edgeColor : fill);
                break;
        }
    });
}

}  // namespace korvex
