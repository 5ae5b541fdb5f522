/*
 * Turns styled runs into positioned lines, then cuts and aligns them. LayoutText hands the runs to
 * a single-use Builder, which first splits them into measured words, spaces and breaks, then
 * places those left to right, closing a line when a word does not fit or a '\n' comes. Cutting by
 * height and by visible characters happens after all breaking, so neither can move a line break.
 * Widths and line metrics come from the TextMeasurer passed in, so the same steps run with real
 * fonts or fixed advances. AlignText is a separate last step that shifts a finished layout from
 * its top-left origin into a box.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <utility>

#include "engine/render/Renderer.h"
#include "engine/ui/Utf8.h"

namespace engine {

float FixedAdvanceMeasurer::Advance(std::string_view text, float size, bool /*bold*/, bool /*italic*/) {
    // Counts code points rather than bytes, so an accented letter is as wide as a plain one: 4
    // characters at size 20 give 40.
    return static_cast<float>(utf8::Length(text)) * size * 0.5f;
}

FontMetrics FixedAdvanceMeasurer::Metrics(float size, bool /*bold*/) {
    // At size 20 this is an ascent of 16, a descent of 4, a height of 20 and 24 from line to line.
    return {size * 0.8f, size * 0.2f, size, size * 1.2f};
}

TextRun RendererTextMeasurer::RunFor(std::string_view text, float size, bool bold, bool italic) const {
    // With a real bold face the bold flag goes out as false, or the renderer would thicken a face
    // that is already bold.
    if (bold && bold_.valid()) return {bold_, text, size, false, italic};
    return {regular_, text, size, bold, italic};
}

float RendererTextMeasurer::Advance(std::string_view text, float size, bool bold, bool italic) {
    if (text.empty()) return 0;
    return renderer_.MeasureText(RunFor(text, size, bold, italic)).x;
}

FontMetrics RendererTextMeasurer::Metrics(float size, bool bold) {
    // Has to pick the same face as RunFor, or line heights would come from a different font than
    // the widths.
    return renderer_.MeasureFont(bold && bold_.valid() ? bold_ : regular_, size);
}

namespace {

enum class Kind { Word, Space, Newline };

// A stretch of one kind within one run. `text` views the caller's string, so the runs must outlive
// the Builder; it is empty for a sprite, which counts as a Word. A newline keeps width 0.
struct Fragment {
    size_t run;
    std::string_view text;
    Kind kind;
    float width = 0;
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Good for one Build, which moves the layout out. It keeps references to the options and the
// measurer, so both must live until Build returns.
class Builder {
public:
    Builder(std::span<const RichTextRun> runs, const TextLayoutOptions& options, TextMeasurer& measurer)
        : runs_(runs), options_(options), measurer_(measurer) {}

    TextLayout Build() {
        Split();
        bool endedWithBreak = false;
        for (size_t i = 0; i < fragments_.size();) {
            const Fragment& f = fragments_[i];
            endedWithBreak = f.kind == Kind::Newline;
            if (f.kind == Kind::Newline) {
                // Spaces waiting before a break are dropped and never become pieces.
                pending_.clear();
                FinishLine(f.run, false);
                ++i;
            } else if (f.kind == Kind::Space) {
                // Spaces a wrap carried to the start of a line would indent it; the ones a
                // paragraph starts with are meant.
                if (hasWord_ || !softStart_) pending_.push_back(i);
                ++i;
            } else {
                // Word fragments that touch are placed as one word even when they come from
                // different runs, so a word half bold and half regular is not split at the style
                // change.
                size_t end = i;
                while (end < fragments_.size() && fragments_[end].kind == Kind::Word) ++end;
                PlaceWord(i, end);
                i = end;
            }
        }
        // Closes the last open line. A text that ends in '\n' also gets an empty line after it:
        // "a\n" makes two lines.
        if (!line_.pieces.empty() || (endedWithBreak && !layout_.lines.empty()))
            FinishLine(fragments_.empty() ? 0 : fragments_.back().run, false);
        Truncate();
        // Shortens pieces but leaves line.width as laid out, so centred or right-aligned text
        // stays put while its characters appear.
        LimitCharacters();
        // Runs after Truncate, so a dropped line does not count towards the width.
        for (const TextLine& line : layout_.lines) layout_.width = std::max(layout_.width, line.width);
        if (!layout_.lines.empty()) layout_.height = layout_.lines.back().top + layout_.lines.back().height;
        return std::move(layout_);
    }

private:
    // Compares single bytes, which works for UTF-8 because no byte of a multi-byte character
    // equals a space, tab or newline. "ab  c\n" becomes word, space, word, newline; each '\n'
    // stands alone so that blank lines survive.
    void Split() {
        for (size_t r = 0; r < runs_.size(); ++r) {
            const RichTextRun& run = runs_[r];
            if (run.IsSprite()) {
                // An icon is as wide as its size times its aspect: size 20 at aspect 1.5 takes 30.
                // A negative aspect counts as 0.
                const float aspect = options_.spriteAspect ? options_.spriteAspect(run.spriteIndex) : 1.0f;
                fragments_.push_back({r, {}, Kind::Word, run.size * std::max(0.0f, aspect)});
                continue;
            }
            const std::string_view text = run.text;
            size_t i = 0;
            while (i < text.size()) {
                Kind kind = text[i] == '\n' ? Kind::Newline : IsSpace(text[i]) ? Kind::Space : Kind::Word;
                size_t end = i + 1;
                if (kind != Kind::Newline)
                    while (end < text.size() && text[end] != '\n' &&
                           IsSpace(text[end]) == (kind == Kind::Space))
                        ++end;
                Fragment f{r, text.substr(i, end - i), kind};
                if (kind != Kind::Newline)
                    f.width = measurer_.Advance(f.text, run.size, run.bold, run.italic);
                fragments_.push_back(f);
                i = end;
            }
        }
    }

    bool Wraps() const { return options_.maxWidth > 0; }

    // Places the word in fragments [begin, end) together with the spaces waiting before it. With
    // maxWidth 100, x_ at 60, a space of 10 and a word of 40, the sum is 110, so the line is
    // closed and the word starts the next one at 0, without the space.
    void PlaceWord(size_t begin, size_t end) {
        float width = 0;
        for (size_t i = begin; i < end; ++i) width += fragments_[i].width;
        float spaces = 0;
        for (size_t i : pending_) spaces += fragments_[i].width;
        // Without hasWord_, a first word that is too wide would leave an empty line above itself.
        if (Wraps() && hasWord_ && x_ + spaces + width > options_.maxWidth) {
            FinishLine(fragments_[begin].run, true);
        } else {
            for (size_t i : pending_) Add(fragments_[i].run, fragments_[i].text, fragments_[i].width, false);
        }
        pending_.clear();
        // Checked again because x_ has changed: the word may be too wide even for a fresh line.
        if (Wraps() && x_ + width > options_.maxWidth) {
            BreakWord(begin, end);
        } else {
            for (size_t i = begin; i < end; ++i)
                Add(fragments_[i].run, fragments_[i].text, fragments_[i].width, true);
        }
        hasWord_ = true;
    }

    // A word wider than the line: as many characters per line as fit, at least one.
    void BreakWord(size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const Fragment& f = fragments_[i];
            const RichTextRun& run = runs_[f.run];
            if (run.IsSprite()) {
                if (x_ > 0 && x_ + f.width > options_.maxWidth) FinishLine(f.run, true);
                Add(f.run, {}, f.width, true);
                continue;
            }
            for (size_t pos = 0; pos < f.text.size();) {
                const size_t start = pos;
                utf8::Next(f.text, pos);
                const std::string_view glyph = f.text.substr(start, pos - start);
                const float w = measurer_.Advance(glyph, run.size, run.bold, run.italic);
                // The x_ > 0 test puts at least one character on a line, however narrow. With
                // maxWidth 25 and characters 10 wide, "abcde" becomes "ab", "cd", "e".
                if (x_ > 0 && x_ + w > options_.maxWidth) FinishLine(f.run, true);
                Add(f.run, glyph, w, true);
            }
        }
    }

    void Add(size_t run, std::string_view text, float width, bool word) {
        const RichTextRun& style = runs_[run];
        // Text from the run that was added last grows the last piece, so a line in one style ends
        // up as one piece. An icon always gets its own.
        if (!style.IsSprite() && !line_.pieces.empty() && lastRun_ == run) {
            TextPiece& last = line_.pieces.back();
            last.run.text += text;
            last.width += width;
        } else {
            TextPiece piece;
            piece.run = style;
            piece.run.text = std::string(text);
            piece.x = x_;
            piece.width = width;
            line_.pieces.push_back(std::move(piece));
        }
        lastRun_ = run;
        x_ += width;
        // Spaces move x_ but not line_.width, so they count only once a word follows them.
        if (word) line_.width = x_;
    }

    FontMetrics MetricsOf(const RichTextRun& run) { return measurer_.Metrics(run.size, run.bold); }

    // Closes the current line and starts the next. `styleRun` gives an empty line its height;
    // `soft` tells that the width, not a '\n', ended the line, which makes Build drop spaces at
    // the start of the next one.
    void FinishLine(size_t styleRun, bool soft) {
        float ascent = 0, descent = 0, skip = 0;
        auto take = [&](const RichTextRun& run) {
            const FontMetrics m = MetricsOf(run);
            ascent = std::max(ascent, m.ascent);
            descent = std::max(descent, m.descent);
            skip = std::max(skip, m.lineSkip);
        };
        for (const TextPiece& piece : line_.pieces) take(piece.run);
        if (line_.pieces.empty() && styleRun < runs_.size()) take(runs_[styleRun]);
        line_.top = top_;
        line_.ascent = ascent;
        line_.height = ascent + descent;
        for (TextPiece& piece : line_.pieces) {
            const FontMetrics m = MetricsOf(piece.run);
            // Puts all pieces on one baseline: next to an ascent of 16, a piece with an ascent of
            // 8 sits 8 lower.
            piece.y = top_ + ascent - m.ascent;
            piece.height = m.height;
        }
        // Uses the larger of the font's line distance and the line box, so lines at spacing 1 do
        // not overlap. A height of 20 with a skip of 24 at spacing 1.5 advances 36.
        top_ += std::max(skip, line_.height) * options_.lineSpacing;
        layout_.lines.push_back(std::move(line_));
        line_ = {};
        x_ = 0;
        hasWord_ = false;
        softStart_ = soft;
        lastRun_ = static_cast<size_t>(-1);
    }

    void Truncate() {
        if (options_.maxHeight <= 0) return;
        size_t keep = layout_.lines.size();
        for (size_t i = 1; i < layout_.lines.size(); ++i) {
            const TextLine& line = layout_.lines[i];
            if (line.top + line.height > options_.maxHeight + 0.01f) {
                keep = i;
                break;
            }
        }
        if (keep < layout_.lines.size()) {
            layout_.lines.resize(keep);
            layout_.truncated = true;
        }
    }

    // Spends one budget of characters across the lines in order. Lines past the end lose their
    // pieces but keep their place and height, so the layout's size does not change with the count.
    void LimitCharacters() {
        if (options_.maxVisibleCharacters < 0) return;
        size_t left = static_cast<size_t>(options_.maxVisibleCharacters);
        for (TextLine& line : layout_.lines) {
            std::vector<TextPiece> kept;
            for (TextPiece& piece : line.pieces) {
                if (left == 0) break;
                if (piece.run.IsSprite()) {
                    --left;
                    kept.push_back(std::move(piece));
                    continue;
                }
                const size_t count = utf8::Length(piece.run.text);
                if (count > left) {
                    // Cuts at the start of a code point, never inside one, and measures the
                    // shorter text again.
                    piece.run.text.resize(utf8::OffsetOf(piece.run.text, left));
                    piece.width =
                        measurer_.Advance(piece.run.text, piece.run.size, piece.run.bold, piece.run.italic);
                    left = 0;
                } else {
                    left -= count;
                }
                kept.push_back(std::move(piece));
            }
            line.pieces = std::move(kept);
        }
    }

    std::span<const RichTextRun> runs_;
    const TextLayoutOptions& options_;
    TextMeasurer& measurer_;
    std::vector<Fragment> fragments_;
    std::vector<size_t> pending_;
    TextLayout layout_;
    TextLine line_;
    float x_ = 0;
    float top_ = 0;
    bool hasWord_ = false;
    bool softStart_ = false;
    size_t lastRun_ = static_cast<size_t>(-1);
};

}  // namespace

TextLayout LayoutText(std::span<const RichTextRun> runs, const TextLayoutOptions& options,
                      TextMeasurer& measurer) {
    return Builder(runs, options, measurer).Build();
}

// Moves the layout in place, so a second call would add the offset again. At a fraction of 0.5, a
// line of 60 in a box of 100 moves right by 20; a line wider than the box gets a negative offset
// and sticks out on both sides.
void AlignText(TextLayout& layout, Vec2 box, UiAlign align) {
    const Vec2 f = AlignFractions(align);
    const float dy = (box.y - layout.height) * f.y;
    for (TextLine& line : layout.lines) {
        const float dx = (box.x - line.width) * f.x;
        line.top += dy;
        for (TextPiece& piece : line.pieces) {
            piece.x += dx;
            piece.y += dy;
        }
    }
}

}  // namespace engine
