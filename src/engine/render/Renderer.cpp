/*
 * Builds the shape, mesh and texture calls on the one virtual primitive, DrawGeometry. Most shapes
 * are tessellated into a scratch mesh that DrawMesh pairs with a colour and uvs, while plain
 * rectangles and textures make their own vertices. The scratch buffers are members reused from
 * call to call, so their content lasts only until the next draw.
 */
#include "engine/render/Renderer.h"

#include <cmath>

#include "engine/render/ImageFile.h"

namespace engine {

namespace {
// A tile size tiny next to its quad would make millions of triangles; past this the tiles grow.
constexpr float kMaxTiles = 16384;
}  // namespace

Result<void> Renderer::SavePng(const std::filesystem::path& path) const {
    return WritePng(ReadPixels(), path);
}

void Renderer::DrawMesh(const Mesh& mesh, Color color, TextureHandle texture, std::span<const Vec2> uvs) {
    if (mesh.indices.empty()) return;
    // Uvs that do not match the positions one for one are ignored, and the vertices then get (0,
    // 0).
    const bool withUv = uvs.size() == mesh.positions.size();
    vertices_.clear();
    vertices_.reserve(mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i)
        vertices_.push_back({mesh.positions[i], color, withUv ? uvs[i] : Vec2{}});
    DrawGeometry(vertices_, mesh.indices, texture);
}

void Renderer::FillPolygon(std::span<const Vec2> points, Color color) {
    // The scratch mesh still holds the last shape drawn.
    mesh_.Clear();
    tessellate::Polygon(points, mesh_);
    DrawMesh(mesh_, color);
}

void Renderer::Polyline(std::span<const Vec2> points, const Stroke& stroke, Color color) {
    mesh_.Clear();
    tessellate::Polyline(points, stroke, mesh_);
    DrawMesh(mesh_, color);
}

void Renderer::FillCircle(Vec2 centre, float radius, Color color) {
    mesh_.Clear();
    tessellate::Disc(centre, radius, mesh_);
    DrawMesh(mesh_, color);
}

void Renderer::CircleOutline(Vec2 centre, float radius, float width, Color color) {
    mesh_.Clear();
    tessellate::Ring(centre, radius, width, mesh_);
    DrawMesh(mesh_, color);
}

void Renderer::FillRect(const Rect& rect, Color color) {
    if (rect.empty()) return;
    const Vertex quad[4] = {{rect.min(), color, {}},
                            {{rect.x + rect.width, rect.y}, color, {}},
                            {rect.max(), color, {}},
                            {{rect.x, rect.y + rect.height}, color, {}}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    DrawGeometry(quad, indices);
}

void Renderer::FillRoundedRect(const Rect& rect, float radius, Color color) {
    mesh_.Clear();
    tessellate::RoundedRect(rect, radius, mesh_);
    DrawMesh(mesh_, color);
}

void Renderer::DrawTexture(const TextureDraw& draw) {
    // A texture that is gone has size zero, so the return below also prevents a division by zero
    // in the uvs.
    const PixelSize texels = TextureSize(draw.texture);
    if (texels.width <= 0 || texels.height <= 0) return;
    const Rect source =
        draw.source.empty() ? Rect{0, 0, float(texels.width), float(texels.height)} : draw.source;
    // With no size given, one texel covers one pixel.
    Vec2 size = draw.size == Vec2{} ? source.size() : draw.size;
    bool flipX = draw.flipX;
    bool flipY = draw.flipY;
    // A negative size mirrors, so a visual's x scale of -1 can be passed straight through.
    if (size.x < 0) {
        size.x = -size.x;
        flipX = !flipX;
    }
    if (size.y < 0) {
        size.y = -size.y;
        flipY = !flipY;
    }
    if (size.x <= 0 || size.y <= 0) return;

    const float radians = draw.rotation * math::kDegToRad;
    // The picture's own axes after rotation: at 90 degrees ex is about (0, 1) and ey about (-1,
    // 0), a clockwise turn with y down.
    const Vec2 ex{std::cos(radians), std::sin(radians)};
    const Vec2 ey{-ex.y, ex.x};
    // Steps back so that the pivot, a fraction of the size, lands on the position: pivot (0.5,
    // 0.5) at 100 x 40 goes back 50 along ex and 20 along ey.
    const Vec2 origin = draw.position - ex * (draw.pivot.x * size.x) - ey * (draw.pivot.y * size.y);

    Vec2 tile{draw.tileSize.x > 0 ? draw.tileSize.x : size.x, draw.tileSize.y > 0 ? draw.tileSize.y : size.y};
    const float count = std::ceil(size.x / tile.x) * std::ceil(size.y / tile.y);
    // Both sides grow by the root of the excess: 65536 tiles are four times the limit, so tiles
    // become twice as wide and high.
    if (count > kMaxTiles) tile = tile * std::sqrt(count / kMaxTiles);
    // The small slack stops float error from adding a sliver: a ratio of 3.00001 gives 3 columns,
    // not 4.
    const int columns = static_cast<int>(std::ceil(size.x / tile.x - 1e-4f));
    const int rows = static_cast<int>(std::ceil(size.y / tile.y - 1e-4f));

    const Vec2 uv0{source.x / texels.width, source.y / texels.height};
    const Vec2 uvSize{source.width / texels.width, source.height / texels.height};
    // Flips mirror positions and leave uvs alone, so the whole tiled area mirrors as one: at width
    // 100 with tiles of 30, flipX puts the first column at 100 to 70.
    auto place = [&](float lx, float ly) {
        return origin + ex * (flipX ? size.x - lx : lx) + ey * (flipY ? size.y - ly : ly);
    };

    vertices_.clear();
    indices_.clear();
    for (int row = 0; row < rows; ++row) {
        const float y0 = row * tile.y;
        const float y1 = std::min(y0 + tile.y, size.y);
        // A cut-off last row shows the same share of the source: height 100 with tiles of 40
        // leaves 20, which ends halfway down the source.
        const float v1 = uv0.y + uvSize.y * (y1 - y0) / tile.y;
        for (int col = 0; col < columns; ++col) {
            const float x0 = col * tile.x;
            const float x1 = std::min(x0 + tile.x, size.x);
            const float u1 = uv0.x + uvSize.x * (x1 - x0) / tile.x;
            const int base = static_cast<int>(vertices_.size());
            vertices_.push_back({place(x0, y0), draw.tint, {uv0.x, uv0.y}});
            vertices_.push_back({place(x1, y0), draw.tint, {u1, uv0.y}});
            vertices_.push_back({place(x1, y1), draw.tint, {u1, v1}});
            vertices_.push_back({place(x0, y1), draw.tint, {uv0.x, v1}});
            for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
        }
    }
    DrawGeometry(vertices_, indices_, draw.texture);
}

}  // namespace engine
