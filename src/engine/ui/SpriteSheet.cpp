/*
 * Finds where an icon lies in its image, from explicit rects when given, otherwise from an even
 * grid. Cell checks the index against Count, Aspect builds on Cell, and Resolve picks the texture
 * to draw from. Grid sizes are read through Columns and Rows, which keep them in range.
 */
#include "engine/ui/SpriteSheet.h"

#include <algorithm>

#include "engine/render/Renderer.h"
#include "engine/ui/UiAssets.h"

namespace engine {

namespace {
// Content sets these; a typo of 1e6 columns must not make a million-cell sheet.
constexpr int kMaxCellsPerSide = 1024;

// Zero or negative becomes 1, so Cell never divides by zero.
int Columns(const SpriteSheet& s) {
    return std::clamp(s.columns, 1, kMaxCellsPerSide);
}
int Rows(const SpriteSheet& s) {
    return std::clamp(s.rows, 1, kMaxCellsPerSide);
}
}  // namespace

int SpriteSheet::Count() const {
    if (!rects.empty()) return static_cast<int>(rects.size());
    return Columns(*this) * Rows(*this);
}

std::optional<Rect> SpriteSheet::Cell(int index, PixelSize textureSize) const {
    if (index < 0 || index >= Count()) return std::nullopt;
    if (!rects.empty()) {
        const auto& r = rects[static_cast<size_t>(index)];
        if (!(r[2] > 0) || !(r[3] > 0)) return std::nullopt;
        return Rect{r[0], r[1], r[2], r[3]};
    }
    if (textureSize.width <= 0 || textureSize.height <= 0) return std::nullopt;
    // A 256x128 texture with 4 columns and 2 rows has 64x64 cells; index 5 is column 1, row 1, at
    // (64, 64).
    const float w = static_cast<float>(textureSize.width) / static_cast<float>(Columns(*this));
    const float h = static_cast<float>(textureSize.height) / static_cast<float>(Rows(*this));
    return Rect{static_cast<float>(index % Columns(*this)) * w,
                static_cast<float>(index / Columns(*this)) * h, w, h};
}

float SpriteSheet::Aspect(int index, PixelSize textureSize) const {
    const auto cell = Cell(index, textureSize);
    // Cell yields only positive heights, so the division is defined.
    return cell ? cell->width / cell->height : 1.0f;
}

TextureHandle SpriteSheet::Resolve(Renderer& renderer) const {
    if (texture.valid()) return texture;
    return UiAssets::Texture(renderer, image);
}

}  // namespace engine
