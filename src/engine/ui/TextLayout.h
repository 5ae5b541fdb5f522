#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/render/RenderHandles.h"
#include "engine/render/TextRun.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UiTypes.h"

namespace engine {

class Renderer;

/// Sizes text for layout. Labels measure with their renderer; without one (layout and input
/// in headless runs) FixedAdvanceMeasurer stands in.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    /// Advance width of one line of `text` at `size`.
    virtual float Advance(std::string_view text, float size, bool bold, bool italic) = 0;
    /// Line metrics at `size`.
    virtual FontMetrics Metrics(float size, bool bold) = 0;
};

/// Every code point advances half the size; lines are 1.2 sizes apart. Deterministic, for runs
/// without fonts.
class FixedAdvanceMeasurer final : public TextMeasurer {
public:
    float Advance(std::string_view text, float size, bool bold, bool italic) override;
    FontMetrics Metrics(float size, bool bold) override;
};

/// Measures through a renderer's fonts; bold runs use `bold` when it is loaded, else a
/// synthesised bold of `regular`.
class RendererTextMeasurer final : public TextMeasurer {
public:
    RendererTextMeasurer(Renderer& renderer, FontHandle regular, FontHandle bold)
        : renderer_(renderer), regular_(regular), bold_(bold) {}
    float Advance(std::string_view text, float size, bool bold, bool italic) override;
    FontMetrics Metrics(float size, bool bold) override;
    /// The run to hand the renderer for this style.
    TextRun RunFor(std::string_view text, float size, bool bold, bool italic) const;

private:
    Renderer& renderer_;
    FontHandle regular_;
    FontHandle bold_;
};

/// How LayoutText breaks and cuts lines. Units are whatever the runs' sizes are in.
struct TextLayoutOptions {
    /// Lines break at spaces to stay within this width (a word wider than it breaks between
    /// characters); zero or less breaks only at '\n'.
    float maxWidth = 0;
    /// Lines whose bottom passes this are dropped (the first line always stays); zero or less
    /// keeps every line.
    float maxHeight = 0;
    /// Multiplies the distance between lines.
    float lineSpacing = 1;
    /// Characters shown at most, icons counting one and line breaks none (typing effects);
    /// negative shows all. The lines are broken as for the whole text, so words do not jump.
    int maxVisibleCharacters = -1;
    /// Width over height of icon i; square when unset.
    std::function<float(int)> spriteAspect;
};

/// A piece of one line in one style: text, or an icon.
struct TextPiece {
    /// The style, with `text` cut to this piece.
    RichTextRun run;
    /// Left edge and top of the piece's own line box, from the layout's top-left (y down).
    float x = 0;
    float y = 0;
    float width = 0;
    /// Height of the piece's own line box (an icon is drawn this high, centred on it).
    float height = 0;
};

struct TextLine {
    std::vector<TextPiece> pieces;
    /// From the layout's top (y down).
    float top = 0;
    /// Up to the end of the last character that is not a space.
    float width = 0;
    /// Line box: the tallest ascent plus the deepest descent of its pieces.
    float height = 0;
    float ascent = 0;
};

/// Lines of laid-out rich text, top-left origin, y down.
struct TextLayout {
    std::vector<TextLine> lines;
    /// The widest line and the distance from the first line's top to the last one's bottom.
    float width = 0;
    float height = 0;
    /// Lines were dropped by maxHeight.
    bool truncated = false;
};

/// Breaks runs into lines. UTF-8 aware; malformed bytes are measured as U+FFFD.
TextLayout LayoutText(std::span<const RichTextRun> runs, const TextLayoutOptions& options,
                      TextMeasurer& measurer);

/// Places the lines inside a box of `box` size: each line horizontally, the block vertically.
void AlignText(TextLayout& layout, Vec2 box, UiAlign align);

}  // namespace engine
