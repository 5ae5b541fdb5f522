/*
 * Draws either a vector look or an image into the world draw list. A look takes precedence and is
 * drawn shape by shape; otherwise the image is loaded on demand, sized, culled against the view
 * and sent as one batch of textured quads. Both paths start from the object's world pose and share
 * the sorting key, colour and flips, but size, pivot and draw mode affect the image alone.
 */
#include "engine/sprites/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/Transform.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"
#include "engine/sprites/SpriteTextures.h"
#include "engine/sprites/VectorLook.h"

namespace engine {

void SpriteRenderer::OnEnable() {
    link_.Connect();
}

void SpriteRenderer::OnDisable() {
    link_.Disconnect();
}

void SpriteRenderer::OnLateFrame() {
    link_.Connect();
}

// Filled in by Texture() during Draw, so after `sprite` is assigned this still describes the
// previous image until the next draw that reaches the loading step.
Vec2 SpriteRenderer::ImageSize() const {
    return imageSize_;
}

TextureHandle SpriteRenderer::Texture(Renderer& renderer) {
    // A texture handle belongs to the renderer that made it, so a different renderer forces a
    // reload just as a new path does. The path is recorded before loading, so an image that fails
    // is not tried again every frame.
    if (sprite != loadedSprite_ || &renderer != textureOwner_) {
        loadedSprite_ = sprite;
        textureOwner_ = &renderer;
        file_ = sprite.empty() ? std::filesystem::path() : SpriteFile(sprite);
        texture_ = {};
        imageSize_ = {};
        if (!file_.empty()) {
            texture_ = SpriteTexture(renderer, file_);
            const PixelSize texels = renderer.TextureSize(texture_);
            imageSize_ =
                Vec2{static_cast<float>(texels.width), static_cast<float>(texels.height)} / kPixelsPerUnit;
        }
    }
    return texture_;
}

void SpriteRenderer::Draw(DrawList& list, const View& view) {
    const DrawKey key = DrawKey::World(sortingLayer, sortingOrder);
    Pose2D pose = transform().WorldPose();

    if (look_) {
        // Negating an axis mirrors the look about the object's origin, unlike an image, which is
        // mirrored inside its quad whatever the pivot.
        if (flipX) pose.axisX = -pose.axisX;
        if (flipY) pose.axisY = -pose.axisY;
        auto draw = [&](const VectorShape& shape) {
            ShapeDraw shapeDraw = ShapeDraw::Of(shape);
            shapeDraw.fillColor = Multiply(shapeDraw.fillColor, color);
            shapeDraw.lineColor = Multiply(shapeDraw.lineColor, color);
            DrawVectorShape(list, key, shapeDraw, pose, view);
        };
        for (const VectorShape& shape : look_->backShapes) draw(shape);
        for (const VectorShape& shape : look_->shapes) draw(shape);
        return;
    }

    RenderSystem* system = RenderSystem::Current();
    // Tested before Texture(), so a fully faded sprite does not load its image.
    if (!system || color.a <= 0) return;
    const TextureHandle texture = Texture(system->renderer());
    if (!texture.valid()) return;

    const Vec2 local = size == Vec2{} ? imageSize_ : size;
    if (local.x <= 0 || local.y <= 0) return;
    // Built here from the pose rather than handed over as a TextureDraw: any pose (mirrored,
    // turned under a mirrored parent, sheared) then lands exactly where its shapes would.
    const Vec2 tile =
        drawMode == SpriteDrawMode::Tiled && imageSize_.x > 0 && imageSize_.y > 0 ? imageSize_ : local;
    // Simple mode has tile == local and gets one column. Tiled, a width of 2.5 over a tile of 1
    // gives 3 columns; the small subtraction stops a rounding error such as 3.00001 from adding a
    // fourth, nearly empty one.
    const int columns =
        std::clamp(static_cast<int>(std::ceil(local.x / tile.x - 1e-4f)), 1, kMaxTilesPerSide);
    const int rows = std::clamp(static_cast<int>(std::ceil(local.y / tile.y - 1e-4f)), 1, kMaxTilesPerSide);
    // Widens the tiles when the count was clamped, so they still cover the quad: 512 units of a
    // 1-unit tile become 256 tiles of 2 units.
    const Vec2 step{std::max(tile.x, local.x / kMaxTilesPerSide),
                    std::max(tile.y, local.y / kMaxTilesPerSide)};
    // Local y grows up and the pivot counts from the bottom: size (2, 1) with pivot (0.5, 0) gives
    // left = -1 and top = 1, which puts the bottom edge on the origin.
    const float left = -pivot.x * local.x;
    const float top = (1 - pivot.y) * local.y;
    // (lx, ly) from the quad's top-left, ly downward; flips mirror the picture inside the quad.
    auto place = [&](float lx, float ly) {
        return pose.Apply({left + (flipX ? local.x - lx : lx), top - (flipY ? local.y - ly : ly)});
    };

    const Rect visible = view.VisibleWorld();
    // Takes the world box around all four corners, since the pose may turn or shear the quad. The
    // box is never smaller than the quad, so nothing visible is culled.
    Vec2 lo = place(0, 0), hi = lo;
    for (Vec2 corner : {place(local.x, 0), place(0, local.y), place(local.x, local.y)}) {
        lo = {std::min(lo.x, corner.x), std::min(lo.y, corner.y)};
        hi = {std::max(hi.x, corner.x), std::max(hi.y, corner.y)};
    }
    if (hi.x < visible.x || lo.x > visible.x + visible.width || hi.y < visible.y ||
        lo.y > visible.y + visible.height)
        return;

    // The buffers are members so that their storage is reused from frame to frame.
    vertices_.clear();
    indices_.clear();
    for (int row = 0; row < rows; ++row) {
        const float y0 = static_cast<float>(row) * step.y;
        const float y1 = std::min(y0 + step.y, local.y);
        // The last row and column are cut, not squeezed: in the 2.5-wide example the third column
        // spans 2 to 2.5 and shows u from 0 to 0.5.
        const float v1 = (y1 - y0) / step.y;
        for (int col = 0; col < columns; ++col) {
            const float x0 = static_cast<float>(col) * step.x;
            const float x1 = std::min(x0 + step.x, local.x);
            const float u1 = (x1 - x0) / step.x;
            // Each tile has four vertices of its own, because neighbours meet with different
            // texture coordinates: one ends at 1 where the next starts again at 0.
            const int base = static_cast<int>(vertices_.size());
            vertices_.push_back({place(x0, y0), color, {0, 0}});
            vertices_.push_back({place(x1, y0), color, {u1, 0}});
            vertices_.push_back({place(x1, y1), color, {u1, v1}});
            vertices_.push_back({place(x0, y1), color, {0, v1}});
            for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
        }
    }
    list.DrawGeometry(key, vertices_, indices_, texture);
}

}  // namespace engine
