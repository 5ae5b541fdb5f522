#pragma once

#include "engine/core/Math.h"

namespace engine {

/// A corner of a triangle handed to Renderer::DrawGeometry. The colour multiplies the texture
/// (white shows it unchanged) and is interpolated across the triangle, which is how trails fade.
struct Vertex {
    Vec2 position;
    Color color;
    /// Texture coordinate, 0..1 across the whole texture; ignored without a texture.
    Vec2 uv;
};

}  // namespace engine
