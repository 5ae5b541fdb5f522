/*
 * Copies its public fields into a ShapeDraw on every Draw and keeps nothing between draws, so a
 * changed field shows the next time the shape is drawn. The enable, disable and late-frame hooks
 * just maintain the drawer link.
 */
#include "engine/sprites/ShapeRenderer.h"

#include "engine/core/Transform.h"

namespace engine {

void ShapeRenderer::OnEnable() {
    link_.Connect();
}

void ShapeRenderer::OnDisable() {
    link_.Disconnect();
}

void ShapeRenderer::OnLateFrame() {
    // Costs one pointer comparison while the render system is unchanged.
    link_.Connect();
}

void ShapeRenderer::Draw(DrawList& list, const View& view) {
    ShapeDraw shapeDraw;
    shapeDraw.shape = shape;
    shapeDraw.size = size;
    shapeDraw.radius = radius;
    shapeDraw.points = points;
    shapeDraw.lineWidth = lineWidth;
    shapeDraw.fillColor = fillColor;
    shapeDraw.lineColor = lineColor;
    DrawVectorShape(list, DrawKey::World(sortingLayer, sortingOrder), shapeDraw, transform().WorldPose(),
                    view);
}

}  // namespace engine
