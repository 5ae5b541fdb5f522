#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// The style a rich text starts from: the label's own settings.
struct TextStyle {
    /// Font size in canvas units.
    float size = 32;
    Color color;
    bool bold = false;
    bool italic = false;
};

/// A stretch of text in one style, or one inline icon.
struct RichTextRun {
    /// UTF-8; holds '\n' where the text or a <br> breaks the line. Empty for an icon.
    std::string text;
    float size = 32;
    Color color;
    bool bold = false;
    bool italic = false;
    /// The icon's index in the label's sprite sheet; -1 for text.
    int spriteIndex = -1;

    bool IsSprite() const { return spriteIndex >= 0; }
    /// Two text runs that may be merged into one.
    bool SameStyle(const RichTextRun& other) const {
        return size == other.size && color == other.color && bold == other.bold && italic == other.italic &&
               spriteIndex < 0 && other.spriteIndex < 0;
    }
    bool operator==(const RichTextRun&) const = default;
};

/// Sizes asked for by tags are kept in this range, so outside text cannot ask for absurd ones.
inline constexpr float kMinRichTextSize = 1;
inline constexpr float kMaxRichTextSize = 512;

/// Splits marked-up text into styled runs. Tags, case-insensitive:
///   <b> <i>                     bold, italic
///   <size=40> <size=130%>       size in canvas units, or relative to `base.size`; +N / -N change
///                               the current size. Clamped to kMinRichTextSize..kMaxRichTextSize.
///   <color=#RRGGBB> <color=#RRGGBBAA> <color=red>   (ParseHtmlColor); the tag's alpha
///                               multiplies the base colour's, so fading a label fades every run
///   </b> </i> </size> </color>  undo the innermost open tag of that kind (ignored when none is open)
///   <sprite=N> <sprite index=N> icon N of the label's sprite sheet
///   <br>                        line break
///   <lt>                        a literal '<' (what EscapeRichText writes)
/// Values may be quoted. Anything else between '<' and '>' (unknown names, bad numbers, a tag
/// with no '>') is shown as the text it is; tags left open simply run to the end.
std::vector<RichTextRun> ParseRichText(std::string_view text, const TextStyle& base);

/// `text` as one run in the base style, no tags read (labels with rich text off).
std::vector<RichTextRun> PlainTextRuns(std::string_view text, const TextStyle& base);

/// Makes outside text (player names, server messages) safe to put inside rich text: every '<'
/// becomes the <lt> tag, which ParseRichText turns back into a literal '<', so the text shows
/// exactly as given and can neither open nor close a tag. Malformed UTF-8 bytes become U+FFFD.
/// Apply it to each piece of outside text before joining or formatting (FormatPattern does not
/// rescan what it inserts); a label with rich text off must get the raw text instead.
std::string EscapeRichText(std::string_view untrusted);

/// The characters a rich text shows, tags removed (icons leave nothing).
std::string StripRichText(std::string_view text);

/// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a name: red, green, blue, white, black, yellow,
/// orange, purple, cyan, magenta, pink, brown, gray/grey, lightblue, darkgreen, lime, gold, clear.
/// Case-insensitive; nothing for anything else.
std::optional<Color> ParseHtmlColor(std::string_view text);

}  // namespace engine
