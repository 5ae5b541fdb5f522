/*
 * Turns a label's text into positioned pieces and then into draw commands. Layout and Draw share
 * LayoutWith, which parses the text, scales the runs, breaks them into lines and aligns them.
 * Layout works at scale 1 and lays out afresh on each call, while Draw works in window pixels and
 * keeps its last result until an input of the layout changes.
 */
#include "engine/ui/Label.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UiAssets.h"

namespace engine {

std::vector<RichTextRun> Label::Runs() const {
    const TextStyle base{math::Clamp(fontSize, kMinRichTextSize, kMaxRichTextSize), color, bold, italic};
    return richText ? ParseRichText(text, base) : PlainTextRuns(text, base);
}

TextLayout Label::LayoutWith(TextMeasurer& measurer, float scale, Vec2 box, PixelSize sheetSize) const {
    std::vector<RichTextRun> runs = Runs();
    // Scaling after parsing makes sizes set by tags grow along with the base size: a run of 32 at
    // scale 1.5 is measured at 48.
    for (RichTextRun& run : runs) run.size *= scale;
    TextLayoutOptions options;
    // Zero means no limit here, so Overflow never breaks a line for width, and only Truncate sets
    // a height.
    options.maxWidth = overflow == TextOverflow::Overflow ? 0 : box.x;
    // A box of no height still shows its first line, as LayoutText always keeps one.
    options.maxHeight = overflow == TextOverflow::Truncate ? std::max(box.y, 1e-3f) : 0;
    options.lineSpacing = lineSpacing;
    options.maxVisibleCharacters = maxVisibleCharacters;
    if (const SpriteSheet* sheet = sprites.Get())
        options.spriteAspect = [sheet, sheetSize](int index) { return sheet->Aspect(index, sheetSize); };
    TextLayout layout = LayoutText(runs, options, measurer);
    AlignText(layout, box, alignment);
    return layout;
}

TextLayout Label::Layout() const {
    const Vec2 box = RectNode::FrameOf(gameObject()).rect.size();
    if (RenderSystem* rs = RenderSystem::Current()) {
        Renderer& r = rs->renderer();
        const UiAssets::Fonts fonts = UiAssets::FontsFor(r, font, boldFont);
        if (fonts.regular.valid()) {
            RendererTextMeasurer measurer(r, fonts.regular, fonts.bold);
            const SpriteSheet* sheet = sprites.Get();
            const PixelSize sheetSize = sheet ? r.TextureSize(sheet->Resolve(r)) : PixelSize{};
            return LayoutWith(measurer, 1, box, sheetSize);
        }
    }
    // Also reached when there is a renderer but the regular font is not valid, so callers get a
    // layout in either case.
    FixedAdvanceMeasurer measurer;
    return LayoutWith(measurer, 1, box, {});
}

Vec2 Label::PreferredSize() const {
    const TextLayout layout = Layout();
    return {layout.width, layout.height};
}

void Label::Draw(const WidgetDrawContext& ctx) {
    if (text.empty() || !ctx.renderer) return;
    Renderer& r = *ctx.renderer;
    const UiAssets::Fonts fonts = UiAssets::FontsFor(r, font, boldFont);
    if (!fonts.regular.valid()) return;
    RendererTextMeasurer measurer(r, fonts.regular, fonts.bold);

    const SpriteSheet* sheet = sprites.Get();
    const TextureHandle sheetTexture = sheet ? sheet->Resolve(r) : TextureHandle{};
    const PixelSize sheetSize = r.TextureSize(sheetTexture);

    // Measuring is the expensive part; a label that did not change reuses last frame's lines.
    CacheKey key{text,  fontSize,  ctx.pixelScale,   ctx.screenRect.size(),
                 color, alignment, richText,         overflow,
                 bold,  italic,    lineSpacing,      maxVisibleCharacters,
                 sheet, sheetSize, fonts.regular.id, fonts.bold.id};
    // The key holds what the layout depends on, including font ids and the sheet's size, which
    // icon widths derive from. Position, tint and alpha are left out because they are applied
    // below, so moving or fading a label does not measure it again. The label's colour is in the
    // key because the cached runs carry it. A new field that affects layout must be added to the
    // key.
    if (!hasCache_ || !(key == cachedKey_)) {
        cached_ = LayoutWith(measurer, ctx.pixelScale, ctx.screenRect.size(), sheetSize);
        cachedKey_ = std::move(key);
        hasCache_ = true;
    }

    const Vec2 origin = ctx.screenRect.min();
    for (const TextLine& line : cached_.lines) {
        for (const TextPiece& piece : line.pieces) {
            const RichTextRun& run = piece.run;
            Color c{run.color.r * tint.r, run.color.g * tint.g, run.color.b * tint.b,
                    run.color.a * tint.a * ctx.alpha};
            if (c.a <= 0) continue;
            const Vec2 at = origin + Vec2{piece.x, piece.y};
            if (run.IsSprite()) {
                auto cell = sheet ? sheet->Cell(run.spriteIndex, sheetSize) : std::nullopt;
                // An icon without a texture or a cell is skipped, but its place in the line stays,
                // as the layout is already done.
                if (!sheetTexture.valid() || !cell) continue;
                TextureDraw draw;
                draw.texture = sheetTexture;
                draw.source = *cell;
                // Centres the icon in its piece: a size of 32 in a height of 40 moves it 4 pixels
                // down.
                draw.position = {at.x, at.y + (piece.height - run.size) * 0.5f};
                draw.size = {piece.width, run.size};
                draw.pivot = {0, 0};
                // Icons keep their own colours; only the fade applies.
                draw.tint = {1, 1, 1, c.a};
                ctx.list.DrawTexture(ctx.key, draw);
                continue;
            }
            // The face comes from a measurer on the same fonts the layout was measured with, so
            // the glyphs drawn match the positions computed for them.
            const TextRun face = measurer.RunFor(run.text, run.size, run.bold, run.italic);
            ctx.list.DrawText(ctx.key,
                              TextDraw{face.font, run.text, face.size, face.bold, face.italic, at, c});
        }
    }
}

}  // namespace engine
