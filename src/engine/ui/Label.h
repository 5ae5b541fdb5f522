#pragma once

#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/render/FontFiles.h"
#include "engine/ui/RichText.h"
#include "engine/ui/SpriteSheet.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/Widget.h"

namespace engine {

/// What a label does with text that does not fit its box.
ENGINE_ENUM(TextOverflow,
            /// One line per '\n', however wide.
            Overflow,
            /// Breaks lines at the box's width; the lines may pass its bottom.
            Wrap,
            /// Breaks at the width and drops the lines that pass the bottom.
            Truncate)

/// Text in its object's box: rich text (ParseRichText) with inline icons from `sprites`, in
/// the interface font. Text from outside goes through EscapeRichText first. Not a raycast
/// target unless asked: text over a button should not be what takes the press.
class Label : public Widget {
public:
    /// UTF-8.
    std::string text;
    /// Canvas units; the size tags' absolute sizes are canvas units too.
    float fontSize = 32;
    UiAlign alignment = UiAlign::TopLeft;
    /// Read tags; off shows the text exactly as it is.
    bool richText = true;
    TextOverflow overflow = TextOverflow::Wrap;
    bool bold = false;
    bool italic = false;
    /// Multiplies the font's distance between lines.
    float lineSpacing = 1;
    /// Characters shown at most (typing effects); negative shows all.
    int maxVisibleCharacters = -1;
    /// Font files, found with FindFontFile.
    std::string font{kDefaultFontFile};
    std::string boldFont{kDefaultBoldFontFile};
    /// What <sprite=N> shows.
    AssetRef<SpriteSheet> sprites;
    ENGINE_FIELDS(Label, text, fontSize, alignment, richText, overflow, bold, italic, lineSpacing,
                  maxVisibleCharacters, font, boldFont, sprites)

    Label() { raycastTarget = false; }

    /// Uses `sheet` for inline icons (it must outlive the label).
    void SetSpriteSheet(const SpriteSheet* sheet) { sprites = AssetRef<SpriteSheet>({}, sheet); }

    /// The text as styled runs, sizes in canvas units.
    std::vector<RichTextRun> Runs() const;
    /// The text laid out and aligned in the box as it will be drawn, in canvas units from the
    /// box's top-left corner, y down. Measured with the current renderer's fonts, or with
    /// FixedAdvanceMeasurer when nothing renders.
    TextLayout Layout() const;
    /// The size the text takes at the box's width (any width without wrapping).
    Vec2 PreferredSize() const;

    void Draw(const WidgetDrawContext& context) override;

private:
    struct CacheKey {
        std::string text;
        float fontSize = 0;
        float scale = 0;
        Vec2 box;
        Color color;
        UiAlign alignment = UiAlign::TopLeft;
        bool richText = false;
        TextOverflow overflow = TextOverflow::Wrap;
        bool bold = false;
        bool italic = false;
        float lineSpacing = 0;
        int maxVisibleCharacters = 0;
        const SpriteSheet* sheet = nullptr;
        PixelSize sheetSize;
        std::uint32_t regular = 0;
        std::uint32_t boldId = 0;
        bool operator==(const CacheKey&) const = default;
    };

    // Lays out in units of `scale` per canvas unit, in a box of `box` (those units).
    TextLayout LayoutWith(TextMeasurer& measurer, float scale, Vec2 box, PixelSize sheetSize) const;

    CacheKey cachedKey_;
    TextLayout cached_;
    bool hasCache_ = false;
};

}  // namespace engine
