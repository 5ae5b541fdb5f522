#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/render/Drawer.h"
#include "engine/render/RenderHandles.h"
#include "engine/render/Vertex.h"
#include "engine/sprites/DrawerLink.h"

namespace engine {

class Renderer;
struct VectorLook;

/// How a sprite covers its size.
ENGINE_ENUM(SpriteDrawMode, Simple, Tiled)

/// Draws an image (or, set by a SpriteResolver, a vector look) at its object's world pose and scale.
class SpriteRenderer : public Component, public Drawer {
public:
    /// Image pixels per world unit when `size` is zero, and per tile when tiling.
    static constexpr float kPixelsPerUnit = 100;

    /// Image address under the content root ("art/crate.png"); loaded once per path. Empty: nothing.
    std::string sprite;
    /// Multiplies the image; its alpha fades it.
    Color color;
    bool flipX = false;
    bool flipY = false;
    /// World units at scale 1; zero: the image's size / kPixelsPerUnit.
    Vec2 size;
    /// The point of the sprite on the object's origin: 0..1 from its left and from its bottom.
    Vec2 pivot{0.5f, 0.5f};
    int sortingLayer = 0;
    /// Ghosts shift it to slip behind the runners.
    int sortingOrder = 0;
    /// Tiled repeats the image every image-size / kPixelsPerUnit across `size` (ground strips).
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    ENGINE_FIELDS(SpriteRenderer, sprite, color, flipX, flipY, size, pivot, sortingLayer, sortingOrder,
                  drawMode)

    /// Draws `look` (in local units, tinted by `color`) instead of the image; nullptr goes back to
    /// the image. The look must outlive its use: library assets live until the process ends.
    void SetLook(const VectorLook* look) { look_ = look; }
    const VectorLook* look() const { return look_; }

    /// Size of the loaded image in world units at scale 1 (zero before it is loaded, or without one).
    Vec2 ImageSize() const;

    void Draw(DrawList& list, const View& view) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    // A strip far longer than its tile is stretched into fewer tiles instead of flooding the frame.
    static constexpr int kMaxTilesPerSide = 256;

    TextureHandle Texture(Renderer& renderer);

    DrawerLink link_{*this};
    const VectorLook* look_ = nullptr;
    std::string loadedSprite_;
    std::filesystem::path file_;
    const Renderer* textureOwner_ = nullptr;
    TextureHandle texture_;
    Vec2 imageSize_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
