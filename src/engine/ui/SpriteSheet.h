#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderHandles.h"

namespace engine {

class Renderer;

/// Icons cut from one image: what <sprite=N> tags in a label show, and what an image can show
/// one cell of. A settings asset ("settings/ui/icons") or built in code.
struct SpriteSheet {
    /// The image file, a content address; unused when `texture` is set.
    std::string image;
    /// A grid of equal cells numbered along rows from the top-left.
    int columns = 1;
    int rows = 1;
    /// Cells as [x, y, width, height] in texels from the image's top-left; when given they
    /// replace the grid.
    std::vector<std::array<float, 4>> rects;
    ENGINE_FIELDS(SpriteSheet, image, columns, rows, rects)

    /// A texture made in code (generated art); takes the place of `image`.
    TextureHandle texture;

    /// How many cells there are.
    int Count() const;
    /// Cell `index` in texels of a texture of `textureSize`; nothing when out of range.
    std::optional<Rect> Cell(int index, PixelSize textureSize) const;
    /// Width over height of cell `index`; 1 when unknown.
    float Aspect(int index, PixelSize textureSize) const;
    /// The texture to draw from, loading `image` on first use.
    TextureHandle Resolve(Renderer& renderer) const;
};

}  // namespace engine
