#include "engine/render/ImageRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/render/ImageFile.h"

namespace engine {
namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba Mix(const Rgba& p, const Rgba& q, const Rgba& s, float wp, float wq, float ws) {
    return {p.r * wp + q.r * wq + s.r * ws, p.g * wp + q.g * wq + s.g * ws, p.b * wp + q.b * wq + s.b * ws,
            p.a * wp + q.a * wq + s.a * ws};
}

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Bilinear between the four texels round `uv`, edges clamped: pictures drawn larger than their
// texels stay smooth, as they do through the window's renderer.
Rgba Sample(const Image& picture, Vec2 uv) {
    const float fx = uv.x * static_cast<float>(picture.width()) - 0.5f;
    const float fy = uv.y * static_cast<float>(picture.height()) - 0.5f;
    const float x0 = std::floor(fx), y0 = std::floor(fy);
    const float tx = fx - x0, ty = fy - y0;
    auto texel = [&](float x, float y) {
        const int ix = std::clamp(static_cast<int>(x), 0, picture.width() - 1);
        const int iy = std::clamp(static_cast<int>(y), 0, picture.height() - 1);
        const Rgba8 p = picture.At(ix, iy);
        return Rgba{p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f};
    };
    const Rgba none{0, 0, 0, 0};
    const Rgba top = Mix(texel(x0, y0), texel(x0 + 1, y0), none, 1 - tx, tx, 0);
    const Rgba bottom = Mix(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), none, 1 - tx, tx, 0);
    return Mix(top, bottom, none, 1 - ty, ty, 0);
}

// Twice the signed area of (a, b, p): positive when p lies left of a->b in y-down pixels.
float Edge(Vec2 a, Vec2 b, Vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// The top-left rule: a pixel centre exactly on an edge belongs to one of the two triangles
// sharing it, so meshes neither double-blend nor leave gaps along their seams.
bool OwnsEdge(Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    return (d.y == 0 && d.x > 0) || d.y < 0;
}

class ImageRenderer final : public Renderer {
public:
    ImageRenderer(int width, int height) : frame_(width, height) { SetClip(std::nullopt); }

    PixelSize size() const override { return frame_.size(); }

    void BeginFrame(Color clear) override {
        frame_.FillRect(0, 0, frame_.width(), frame_.height(), ToRgba8(clear));
        SetClip(std::nullopt);
    }
    void Present() override {}

    void SetClip(std::optional<Rect> clip) override {
        if (!clip) {
            clip_ = {0, 0, frame_.width(), frame_.height()};
            return;
        }
        clip_.x0 = std::clamp(static_cast<int>(std::lround(clip->x)), 0, frame_.width());
        clip_.y0 = std::clamp(static_cast<int>(std::lround(clip->y)), 0, frame_.height());
        clip_.x1 = std::clamp(static_cast<int>(std::lround(clip->x + clip->width)), clip_.x0, frame_.width());
        clip_.y1 =
            std::clamp(static_cast<int>(std::lround(clip->y + clip->height)), clip_.y0, frame_.height());
    }

    void DrawGeometry(std::span<const Vertex> vertices, std::span<const int> indices,
                      TextureHandle texture) override {
        const Image* picture = nullptr;
        if (texture.valid()) {
            auto it = textures_.find(texture.id);
            if (it == textures_.end()) return;
            picture = &it->second;
        }
        const int count = static_cast<int>(vertices.size());
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
            Fill(vertices[static_cast<size_t>(a)], vertices[static_cast<size_t>(b)],
                 vertices[static_cast<size_t>(c)], picture);
        }
    }

    void DrawTextRun(const TextRun&, Vec2, Color) override {}
    Vec2 MeasureText(const TextRun&) override { return {}; }
    FontMetrics MeasureFont(FontHandle, float) override { return {}; }
    Result<FontHandle> LoadFont(const std::filesystem::path& path) override {
        return Failure("cannot load font '" + path.string() + "': this renderer draws no text");
    }

    Result<TextureHandle> LoadTexture(const std::filesystem::path& path) override {
        Result<Image> image = ReadImageFile(path);
        if (!image) return Failure(image.error());
        return CreateTexture(image.value());
    }
    Result<TextureHandle> CreateTexture(const Image& image) override {
        if (image.empty()) return Failure("cannot make a texture from an empty image");
        TextureHandle handle{nextId_++};
        textures_.emplace(handle.id, image);
        return handle;
    }
    void UnloadTexture(TextureHandle texture) override { textures_.erase(texture.id); }
    bool IsLoaded(TextureHandle texture) const override { return textures_.count(texture.id) != 0; }
    PixelSize TextureSize(TextureHandle texture) const override {
        auto it = textures_.find(texture.id);
        return it == textures_.end() ? PixelSize{} : it->second.size();
    }
    Image ReadPixels() const override { return frame_; }

private:
    struct Clip {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    void Fill(const Vertex& va, const Vertex& vb, const Vertex& vc, const Image* picture) {
        Vec2 a = va.position, b = vb.position, c = vc.position;
        const Vertex* pa = &va;
        const Vertex* pb = &vb;
        const Vertex* pc = &vc;
        float area = Edge(a, b, c);
        if (area == 0 || !std::isfinite(area)) return;
        // Either winding draws; the edge tests below expect the positive one.
        if (area < 0) {
            std::swap(b, c);
            std::swap(pb, pc);
            area = -area;
        }
        const int x0 = std::max(clip_.x0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int y0 = std::max(clip_.y0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int x1 = std::min(clip_.x1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y1 = std::min(clip_.y1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        const bool ownA = OwnsEdge(b, c), ownB = OwnsEdge(c, a), ownC = OwnsEdge(a, b);
        const Rgba ca{pa->color.r, pa->color.g, pa->color.b, pa->color.a};
        const Rgba cb{pb->color.r, pb->color.g, pb->color.b, pb->color.a};
        const Rgba cc{pc->color.r, pc->color.g, pc->color.b, pc->color.a};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                const float wa = Edge(b, c, p), wb = Edge(c, a, p), wc = Edge(a, b, p);
                if (wa < 0 || wb < 0 || wc < 0) continue;
                if ((wa == 0 && !ownA) || (wb == 0 && !ownB) || (wc == 0 && !ownC)) continue;
                Rgba src = Mix(ca, cb, cc, wa / area, wb / area, wc / area);
                if (picture) {
                    const Vec2 uv = pa->uv * (wa / area) + pb->uv * (wb / area) + pc->uv * (wc / area);
                    const Rgba texel = Sample(*picture, uv);
                    src = {src.r * texel.r, src.g * texel.g, src.b * texel.b, src.a * texel.a};
                }
                Blend(x, y, src);
            }
    }

    void Blend(int x, int y, const Rgba& src) {
        const float sa = std::clamp(src.a, 0.0f, 1.0f);
        if (sa <= 0) return;
        const Rgba8 dst = frame_.At(x, y);
        const float keep = 1 - sa;
        frame_.Set(x, y,
                   {ToByte(src.r * sa + dst.r / 255.0f * keep), ToByte(src.g * sa + dst.g / 255.0f * keep),
                    ToByte(src.b * sa + dst.b / 255.0f * keep), ToByte(sa + dst.a / 255.0f * keep)});
    }

    Image frame_;
    Clip clip_;
    std::uint32_t nextId_ = 1;
    std::unordered_map<std::uint32_t, Image> textures_;
};

}  // namespace

Result<std::unique_ptr<Renderer>> CreateImageRenderer(int width, int height) {
    if (width <= 0 || height <= 0)
        return Failure("cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                       " image to draw in");
    return std::unique_ptr<Renderer>(std::make_unique<ImageRenderer>(width, height));
}

}  // namespace engine
