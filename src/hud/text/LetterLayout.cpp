/*
 * Walks the tag-free text one code point at a time, looks up the tags covering each index and
 * turns them into a placement. The pen (x, y) is an offset from the area's top-left corner that
 * carries over from letter to letter.
 */
#include "hud/text/LetterLayout.h"

#include <cstdlib>

#include "engine/ui/RichText.h"
#include "engine/ui/Utf8.h"

namespace korvex {

std::vector<LetterPlacement> LayoutLetters(const TaggedText& text, const engine::Rect& area,
                                           float characterSpacing, float lineSpacing,
                                           const std::function<float(const std::string&)>& advance) {
    std::vector<LetterPlacement> letters;
    const std::string plain = text.GetText();
    const float left = area.min().x;
    const float top = area.max().y;
    float x = 0;
    float y = 0;
    size_t pos = 0;
    // Two counters run side by side: pos counts bytes for substr, index counts code points for the
    // tag lookups.
    for (int index = 0; pos < plain.size(); ++index) {
        const size_t start = pos;
        engine::utf8::Next(plain, pos);
        LetterPlacement letter;
        letter.character = plain.substr(start, pos - start);
        letter.position = {left + x, top + y};
        float factor = 1;
        if (const TagData* size = text.GetTagFromIndex(index, "size")) {
            letter.size = std::strtof(size->GetValue("value", "1").c_str(), nullptr);
            factor = letter.size;
        }
        if (const TagData* color = text.GetTagFromIndex(index, "color")) {
            if (auto parsed = engine::ParseHtmlColor(color->GetValue("value", "white")))
                letter.color = *parsed;
        }
        letter.wobble = text.GetTagFromIndex(index, "wobble") != nullptr;
        letter.wave = text.GetTagFromIndex(index, "wave") != nullptr;
        x += factor * characterSpacing * (advance ? advance(letter.character) : 0);
        // With a width of 10 and steps of 4, letters land at 0, 4 and 8; the pen then stands at
        // 12, so the fourth starts a new line at 0.
        if (x > area.width) {
            x = 0;
            y -= lineSpacing;
        }
        letters.push_back(std::move(letter));
    }
    return letters;
}

}  // namespace korvex
