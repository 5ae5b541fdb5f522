#include "race/terrain/CourseView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/DebugShapes.h"
#include "engine/physics/Layers.h"
#include "engine/render/DrawList.h"
#include "engine/render/View.h"

namespace korvex {

namespace {

using engine::Color;
using engine::DebugShape;
using engine::Rect;
using engine::Vec2;

// Behind the runners, weapons and devices (layer 0), in front of the far scenery.
constexpr int kCourseLayer = -1;
constexpr float kFinishSquare = 0.5f;

bool DrawsItself(const engine::GameObject& object) {
    for (const auto& component : object.components())
        if (dynamic_cast<const engine::Drawer*>(component.get())) return true;
    return false;
}

bool DrawnElsewhere(const engine::GameObject& object) {
    if (DrawsItself(object)) return true;
    for (size_t i = 0; i < object.childCount(); ++i)
        if (DrawsItself(*object.child(i))) return true;
    return false;
}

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

bool Overlaps(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

void Checkers(engine::DrawList& list, engine::DrawKey key, const Rect& box) {
    list.FillRect(key, box, Color{0.97f, 0.97f, 0.97f, 0.9f});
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
    const engine::DrawKey key = engine::DrawKey::World(kCourseLayer, 0);
    const engine::DrawKey edgeKey = engine::DrawKey::World(kCourseLayer, 1);
    engine::ForEachDebugShape([&](const DebugShape& s) {
        if (!s.collider || s.points.empty()) return;
        const engine::GameObject& object = s.collider->gameObject();
        if (object.layer() == uiLayer) return;
        const engine::GameObject* parent = object.parent();
        // The finish gate is drawn as part of its line.
        if (parent && parent->CompareTag("Finish")) return;
        if (s.isTrigger && !object.CompareTag("Hazard") && !object.CompareTag("Finish")) return;
        const Rect bounds = Bounds(s);
        if (!Overlaps(bounds, visible) || DrawnElsewhere(object)) return;

        if (object.CompareTag("Finish")) {
            Checkers(list, key, bounds);
            return;
        }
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
                list.FillPolygon(key, s.points, fill);
                if (fill == groundColor) {
                    stroke.closed = true;
                    list.Polyline(edgeKey, s.points, stroke, edgeColor);
                }
                break;
            case DebugShape::Kind::Polyline:
                list.Polyline(edgeKey, s.points, stroke, fill == groundColor ? edgeColor : fill);
                break;
        }
    });
}

}  // namespace korvex
