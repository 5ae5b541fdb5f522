/*
 * Turns each physics shape into one filled or stroked primitive in the draw list, with a colour
 * that tells scenery, moving bodies and triggers apart. It keeps no state between draws.
 */
#include "demo/ShapeView.h"

#include "engine/physics/DebugShapes.h"
#include "engine/render/DrawList.h"

namespace demo {

void ShapeView::Draw(engine::DrawList& list, const engine::View& /*view*/) {
    using engine::Color;
    using engine::DebugShape;
    const Color scenery{0.32f, 0.36f, 0.42f, 1};
    const Color moving{0.95f, 0.55f, 0.15f, 1};
    const Color trigger{0.2f, 0.75f, 0.35f, 0.35f};
    engine::ForEachDebugShape([&](const DebugShape& s) {
        // The trigger test comes first, so a moving trigger is still green and translucent (alpha
        // 0.35), not orange.
        Color c = s.isTrigger ? trigger : (s.moving ? moving : scenery);
        auto key = engine::DrawKey::World(s.isTrigger ? 1 : 0, 0);
        switch (s.kind) {
            case DebugShape::Kind::Polygon:
                list.FillPolygon(key, s.points, c);
                break;
            case DebugShape::Kind::Circle:
                list.FillCircle(key, s.points.front(), s.radius, c);
                break;
            case DebugShape::Kind::Polyline:
            // Open and closed chains share one stroke; only a Loop joins its last point back to
            // its first.
            case DebugShape::Kind::Loop: {
                engine::Stroke stroke;
                stroke.width = 0.08f;
                stroke.join = engine::LineJoin::Round;
                stroke.closed = s.kind == DebugShape::Kind::Loop;
                list.Polyline(key, s.points, stroke, c);
                break;
            }
        }
    });
}

}  // namespace demo
