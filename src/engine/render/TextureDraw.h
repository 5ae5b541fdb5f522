#pragma once

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderHandles.h"

namespace engine {

/// One textured quad. On the screen (Renderer, screen-space draw list) units are pixels, y grows
/// down and rotation turns clockwise; in the world (world-space draw list) units are world units,
/// y grows up and rotation turns counter-clockwise. Either way the image's top row is drawn at the
/// visual top of an unrotated quad.
struct TextureDraw {
    TextureHandle texture;
    /// The part of the texture to show, in texels from its top-left corner; empty means all of it.
    Rect source;
    /// Where the pivot lands.
    Vec2 position;
    /// Size of the quad; zero keeps the source's size in screen pixels.
    Vec2 size;
    /// The point of the quad placed at `position`, 0..1 from the quad's left and from its visual
    /// top on screen or its bottom in the world: (0.5, 0) is the feet of a world sprite.
    Vec2 pivot{0.5f, 0.5f};
    /// Degrees about the pivot.
    float rotation = 0;
    /// Multiplies the texture; alpha fades it.
    Color tint;
    /// Mirror the image inside the quad.
    bool flipX = false;
    bool flipY = false;
    /// Repeat the source every tileSize across the quad (courses' ground strips), starting at the
    /// quad's visual top-left; zero stretches it once.
    Vec2 tileSize;
};

}  // namespace engine
