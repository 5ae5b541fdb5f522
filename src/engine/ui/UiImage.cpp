/*
 * Draws a widget's box as a picture or a plain colour, whole or partly filled. Draw first settles
 * on a texture and a source rectangle in pixels, then fits the box to the picture's proportions,
 * then applies the fill. Straight fills cut the box and the source by the same share and go out as
 * one rectangle; a radial fill is built as a triangle fan.
 */
#include "engine/ui/UiImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Vertex.h"
#include "engine/ui/UiAssets.h"

namespace engine {

namespace {

// What Draw chose to show. An invalid texture means a plain box.
struct Picture {
    TextureHandle texture;
    Rect source;
    PixelSize size;
};

// Largest rectangle of the given width-to-height ratio centred in the box: a 200x100 box at aspect
// 1 gives 100x100, moved right by 50. The negated test also catches NaN.
Rect FitAspect(const Rect& box, float aspect) {
    if (!(aspect > 0)) return box;
    if (box.width / box.height > aspect) {
        const float w = box.height * aspect;
        return {box.x + (box.width - w) * 0.5f, box.y, w, box.height};
    }
    const float h = box.width / aspect;
    return {box.x, box.y + (box.height - h) * 0.5f, box.width, h};
}

// Degrees with y pointing down, so 90 is the bottom and growing angles turn clockwise on the
// screen.
float StartAngle(FillOrigin origin) {
    switch (origin) {
        case FillOrigin::Right:
            return 0;
        case FillOrigin::Bottom:
            return 90;
        case FillOrigin::Left:
            return 180;
        case FillOrigin::Top:
            return 270;
    }
    return 0;
}

}  // namespace

void UiImage::SetTexture(TextureHandle texture, Rect source) {
    texture_ = texture;
    source_ = source;
}

// Does not show while a texture given to SetTexture is still valid, since Draw looks at that one
// first.
void UiImage::SetSheetCell(const SpriteSheet* sheetToUse, int index) {
    sheet = AssetRef<SpriteSheet>({}, sheetToUse);
    sheetIndex = index;
}

void UiImage::Draw(const WidgetDrawContext& ctx) {
    const Color color = DrawColor(ctx.alpha);
    // Also keeps an empty box away from the divisions by its width and height further down.
    if (color.a <= 0 || ctx.screenRect.empty()) return;

    Picture picture;
    // Without a renderer no picture can be looked up, so the plain box is drawn.
    if (ctx.renderer) {
        Renderer& r = *ctx.renderer;
        if (texture_.valid()) {
            picture.texture = texture_;
            picture.source = source_;
        } else if (sheet && sheetIndex >= 0) {
            picture.texture = sheet->Resolve(r);
            auto cell = sheet->Cell(sheetIndex, r.TextureSize(picture.texture));
            // A cell that cannot be found draws nothing; it does not fall back to `sprite`.
            if (!picture.texture.valid() || !cell) return;
            picture.source = *cell;
        } else if (!sprite.empty()) {
            picture.texture = UiAssets::Texture(r, sprite);
            // A missing file shows nothing rather than a box of the tint; the log names it.
            if (!picture.texture.valid()) return;
        }
        if (picture.texture.valid()) {
            picture.size = r.TextureSize(picture.texture);
            // The whole texture is spelled out in pixels because the fills below scale this
            // rectangle.
            if (picture.source.empty())
                picture.source = {0, 0, static_cast<float>(picture.size.width),
                                  static_cast<float>(picture.size.height)};
        }
    }

    Rect box = ctx.screenRect;
    if (preserveAspect && picture.texture.valid() && picture.source.height > 0)
        box = FitAspect(box, picture.source.width / picture.source.height);

    auto drawPart = [&](const Rect& part, const Rect& source) {
        if (part.empty()) return;
        if (picture.texture.valid()) {
            TextureDraw draw;
            draw.texture = picture.texture;
            draw.source = source;
            draw.position = part.min();
            draw.size = part.size();
            draw.pivot = {0, 0};
            draw.tint = color;
            ctx.list.DrawTexture(ctx.key, draw);
        } else if (cornerRadius > 0) {
            ctx.list.FillRoundedRect(ctx.key, part, cornerRadius * ctx.pixelScale, color);
        } else {
            ctx.list.FillRect(ctx.key, part, color);
        }
    };

    const float amount = math::Clamp01(fillAmount);
    // From here on a partial fill is left. Radial ones follow the straight outline of the box and
    // ignore cornerRadius.
    if (fillMethod == FillMethod::None || amount >= 1) return drawPart(box, picture.source);
    if (amount <= 0) return;

    Rect part = box;
    Rect source = picture.source;
    switch (fillMethod) {
        case FillMethod::Horizontal: {
            // Any origin but Right grows from the left. A box 200 wide at 0.25 from the right
            // starts at 150 and is 50 wide; the start has to move before the width shrinks.
            const bool fromRight = fillOrigin == FillOrigin::Right;
            if (fromRight) part.x += part.width * (1 - amount);
            if (fromRight) source.x += source.width * (1 - amount);
            part.width *= amount;
            source.width *= amount;
            return drawPart(part, source);
        }
        case FillMethod::Vertical: {
            // On screen the bottom is the larger y.
            const bool fromTop = fillOrigin == FillOrigin::Top;
            // Any origin but Top grows from the bottom, the default Left included.
            if (!fromTop) part.y += part.height * (1 - amount);
            if (!fromTop) source.y += source.height * (1 - amount);
            part.height *= amount;
            source.height *= amount;
            return drawPart(part, source);
        }
        case FillMethod::Radial360:
        case FillMethod::None:
            break;
    }

    // A fan from the centre to the box's outline; the corners inside the sweep are points of
    // it, so the straight edges between them are exact.
    const Vec2 centre = box.centre();
    const float hw = box.width * 0.5f;
    const float hh = box.height * 0.5f;
    const float start = StartAngle(fillOrigin);
    const float sweep = 360.0f * amount;
    const float dir = clockwise ? 1.0f : -1.0f;
    // Degrees travelled from the start, in the direction of the sweep. A square box filled to 0.5
    // clockwise from the top sweeps 180 and passes corners at 45 and 135, which gives 0, 45, 135,
    // 180.
    std::vector<float> offsets{0, sweep};
    for (Vec2 corner : {Vec2{hw, hh}, Vec2{-hw, hh}, Vec2{-hw, -hh}, Vec2{hw, -hh}}) {
        const float angle = std::atan2(corner.y, corner.x) * math::kRadToDeg;
        const float along = math::Repeat360((angle - start) * dir);
        // Strict on both sides, so a corner lying on an edge of the sweep is not added twice.
        if (along > 0 && along < sweep) offsets.push_back(along);
    }
    // The fan joins neighbouring points, so they must be in sweep order.
    std::sort(offsets.begin(), offsets.end());

    // DrawGeometry gets texture coordinates as fractions of the whole texture, unlike the pixel
    // source given to DrawTexture.
    auto uvOf = [&](Vec2 p) {
        if (!picture.texture.valid() || picture.size.width <= 0 || picture.size.height <= 0) return Vec2{};
        const float fx = (p.x - box.x) / box.width;
        const float fy = (p.y - box.y) / box.height;
        return Vec2{
            (picture.source.x + fx * picture.source.width) / static_cast<float>(picture.size.width),
            (picture.source.y + fy * picture.source.height) / static_cast<float>(picture.size.height)};
    };
    std::vector<Vertex> vertices{{centre, color, uvOf(centre)}};
    for (float along : offsets) {
        const float radians = (start + along * dir) * math::kDegToRad;
        const Vec2 d{std::cos(radians), std::sin(radians)};
        // Distance along the ray to the vertical and the horizontal sides; the nearer one is on
        // the outline. With hw 100 and hh 50 at 45 degrees these are about 141 and 71, so the
        // point is (50, 50) from the centre. The huge value stands for a side the ray runs
        // parallel to.
        const float tx = std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f;
        const float ty = std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f;
        const Vec2 p = centre + d * std::min(tx, ty);
        vertices.push_back({p, color, uvOf(p)});
    }
    std::vector<int> indices;
    // Vertex 0 is the centre, so 4 outline points make 3 triangles.
    for (int i = 1; i + 1 < static_cast<int>(vertices.size()); ++i)
        indices.insert(indices.end(), {0, i, i + 1});
    ctx.list.DrawGeometry(ctx.key, vertices, indices, picture.texture);
}

}  // namespace engine
