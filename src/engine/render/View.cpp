/*
 * Converts between world units (y up) and screen pixels (y down) with one scale taken from the
 * viewport's height, so the width only decides how much is seen sideways.
 */
#include "engine/render/View.h"

namespace engine {

float View::PixelsPerUnit() const {
    return halfHeight > 0 ? viewport.height / (2 * halfHeight) : 0;
}

float View::HalfWidth() const {
    return viewport.height > 0 ? halfHeight * viewport.width / viewport.height : 0;
}

Vec2 View::WorldToScreen(Vec2 world) const {
    const float ppu = PixelsPerUnit();
    const Vec2 middle = viewport.centre();
    // With the default view the scale is 720 / (2 * 5) = 72, so a point one unit above the centre
    // lands at y = 360 - 72 = 288.
    return {middle.x + (world.x - centre.x) * ppu, middle.y - (world.y - centre.y) * ppu};
}

Vec2 View::ScreenToWorld(Vec2 screen) const {
    const float ppu = PixelsPerUnit();
    // A view without height has scale 0 and cannot be inverted; its centre is returned instead of
    // dividing by zero.
    if (ppu <= 0) return centre;
    const Vec2 middle = viewport.centre();
    return {centre.x + (screen.x - middle.x) / ppu, centre.y - (screen.y - middle.y) / ppu};
}

Rect View::VisibleWorld() const {
    const float hw = HalfWidth();
    return {centre.x - hw, centre.y - halfHeight, 2 * hw, 2 * halfHeight};
}

}  // namespace engine
