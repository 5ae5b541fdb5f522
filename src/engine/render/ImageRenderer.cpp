#include "engine/render/ImageRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/render/FontRaster.h"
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

// Rounds half up like lround on these non-negative values, without the library call.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

// A stored byte as a fraction: the same float the division gives, without a division per pixel.
const std::array<float, 256>& UnitOfByte() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> out{};
        for (int d = 0; d < 256; ++d) out[static_cast<size_t>(d)] = static_cast<float>(d) / 255.0f;
        return out;
    }();
    return table;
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
        const std::array<float, 256>& unit = UnitOfByte();
        return Rgba{unit[p.r], unit[p.g], unit[p.b], unit[p.a]};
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

// Edge() of one triangle side, worked out from the same end whichever way round the side is
// walked: the two triangles that share it then get exactly opposite values at every pixel
// centre, so a centre a hair off a seam (a turned quad's diagonal) falls to one of them, never
// to neither.
struct Side {
    Vec2 from, to;
    float sign = 1;
    Side(Vec2 a, Vec2 b) : from(a), to(b) {
        if (b.x < a.x || (b.x == a.x && b.y < a.y)) {
            from = b;
            to = a;
            sign = -1;
        }
    }
    float At(Vec2 p) const { return sign * Edge(from, to, p); }
};

// Narrows lo..hi to the pixel columns of the row through `py` that may lie on the inner side
// of the edge a->b, a pixel wider each way so rounding here never drops a pixel that the exact
// edge test takes. A nearly level edge leaves the row whole: it is in or out all along.
void NarrowToEdge(Vec2 a, Vec2 b, float py, float& lo, float& hi) {
    const float dy = b.y - a.y;
    if (std::fabs(dy) < 1e-3f) return;
    const float cross = a.x + (b.x - a.x) * (py - a.y) / dy - 0.5f;
    if (!std::isfinite(cross)) return;
    if (dy > 0)
        hi = std::min(hi, cross + 1);
    else
        lo = std::max(lo, cross - 1);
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

    void DrawTextRun(const TextRun& run, Vec2 topLeft, Color color) override {
        const int left = static_cast<int>(std::lround(topLeft.x));
        const int top = static_cast<int>(std::lround(topLeft.y));
        for (const PlacedGlyph& glyph : text_.Layout(run)) {
            const GlyphCoverage& coverage = *glyph.coverage;
            const int gx = left + glyph.x, gy = top + glyph.y;
            const int x0 = std::max(clip_.x0, gx), x1 = std::min(clip_.x1, gx + coverage.width);
            const int y0 = std::max(clip_.y0, gy), y1 = std::min(clip_.y1, gy + coverage.height);
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* row =
                    coverage.alpha.data() + static_cast<size_t>(y - gy) * static_cast<size_t>(coverage.width);
                for (int x = x0; x < x1; ++x)
                    if (const std::uint8_t a = row[x - gx])
                        Blend(x, y, {color.r, color.g, color.b, color.a * (a / 255.0f)});
            }
        }
    }
    Vec2 MeasureText(const TextRun& run) override { return text_.Measure(run); }
    FontMetrics MeasureFont(FontHandle font, float size) override { return text_.Metrics(font, size); }
    Result<FontHandle> LoadFont(const std::filesystem::path& path) override { return text_.Load(path); }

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
        const Side sideA(b, c), sideB(c, a), sideC(a, b);
        const float perArea = 1 / area;
        const Rgba ca{pa->color.r, pa->color.g, pa->color.b, pa->color.a};
        const Rgba cb{pb->color.r, pb->color.g, pb->color.b, pb->color.a};
        const Rgba cc{pc->color.r, pc->color.g, pc->color.b, pc->color.a};
        // Most of a frame is flat-coloured scenery: one colour, and opaque ones need no blend.
        const bool flat = !picture && pa->color == pb->color && pa->color == pc->color;
        const bool opaque = flat && pa->color.a >= 1;
        const Rgba8 solid = ToRgba8(pa->color);
        for (int y = y0; y < y1; ++y) {
            const float py = static_cast<float>(y) + 0.5f;
            float lo = static_cast<float>(x0), hi = static_cast<float>(x1);
            NarrowToEdge(b, c, py, lo, hi);
            NarrowToEdge(c, a, py, lo, hi);
            NarrowToEdge(a, b, py, lo, hi);
            const int xs = std::max(x0, static_cast<int>(std::floor(std::max(lo, -1e9f))));
            const int xe = std::min(x1, static_cast<int>(std::ceil(std::min(hi, 1e9f))) + 1);
            for (int x = xs; x < xe; ++x) {
                const Vec2 p{static_cast<float>(x) + 0.5f, py};
                const float wa = sideA.At(p), wb = sideB.At(p), wc = sideC.At(p);
                if (wa < 0 || wb < 0 || wc < 0) continue;
                if ((wa == 0 && !ownA) || (wb == 0 && !ownB) || (wc == 0 && !ownC)) continue;
                if (opaque) {
                    frame_.Set(x, y, solid);
                    continue;
                }
                if (flat) {
                    Blend(x, y, ca);
                    continue;
                }
                const float ta = wa * perArea, tb = wb * perArea, tc = wc * perArea;
                Rgba src = Mix(ca, cb, cc, ta, tb, tc);
                if (picture) {
                    const Vec2 uv = pa->uv * ta + pb->uv * tb + pc->uv * tc;
                    const Rgba texel = Sample(*picture, uv);
                    src = {src.r * texel.r, src.g * texel.g, src.b * texel.b, src.a * texel.a};
                }
                Blend(x, y, src);
            }
        }
    }

    void Blend(int x, int y, const Rgba& src) {
        const float sa = std::clamp(src.a, 0.0f, 1.0f);
        if (sa <= 0) return;
        const Rgba8 dst = frame_.At(x, y);
        const float keep = 1 - sa;
        const std::array<float, 256>& unit = UnitOfByte();
        frame_.Set(x, y,
                   {ToByte(src.r * sa + unit[dst.r] * keep), ToByte(src.g * sa + unit[dst.g] * keep),
                    ToByte(src.b * sa + unit[dst.b] * keep), ToByte(sa + unit[dst.a] * keep)});
    }

    Image frame_;
    Clip clip_;
    std::uint32_t nextId_ = 1;
    std::unordered_map<std::uint32_t, Image> textures_;
    FontRaster text_;
};

}  // namespace

Result<std::unique_ptr<Renderer>> CreateImageRenderer(int width, int height) {
    if (width <= 0 || height <= 0)
        return Failure("cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                       " image to draw in");
    return std::unique_ptr<Renderer>(std::make_unique<ImageRenderer>(width, height));
}

}  // namespace engine
