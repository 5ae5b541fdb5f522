/*
 * Parses the markup, measures and lays out its letters with a temporary instance of the letter
 * template, then makes one object per letter under the box and copies position, character and tag
 * effects onto it. This runs once, at start. A parse failure, a missing box or a probe that cannot
 * be made ends it with no letters.
 */
#include "hud/text/SampleText.h"

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichText.h"
#include "hud/text/AnimatedText.h"
#include "hud/text/LetterLayout.h"

namespace korvex {

void SampleText::OnStart() {
    auto parsed = TextMarkupParser::Parse(text);
    if (!parsed) {
        engine::Log::Warning("SampleText on \"" + gameObject().name() + "\": " + parsed.error());
        return;
    }
    taggedText = std::move(parsed.value());
    engine::RectNode* box = area.Get();
    if (!box) box = GetComponent<engine::RectNode>();
    if (!box) return;
    // Letters sit in the area's own layout space, anchored at its bottom-left corner.
    const engine::Rect local{0, 0, box->size().x, box->size().y};

    // The advance is measured on the letter itself, so its font and size decide the spacing.
    engine::Label* measuring = nullptr;
    // Between two bars, so a space is measured too instead of trimmed away.
    auto width = [&measuring](const std::string& line) {
        measuring->text = line;
        return measuring->PreferredSize().x;
    };
    // The bars cancel out: if "|a|" measures 14 and "||" measures 6, the advance is 8. Without a
    // label on the probe the advance is 0.
    auto advance = [&](const std::string& character) {
        return measuring ? width("|" + character + "|") - width("||") : 0.0f;
    };
    std::vector<LetterPlacement> letters;
    {
        auto probe = engine::Instantiate(letterTemplate, &box->gameObject());
        if (!probe) {
            engine::Log::Warning("SampleText on \"" + gameObject().name() + "\": " + probe.error());
            return;
        }
        measuring = probe.value()->GetComponent<engine::Label>();
        // A '<' must be measured as a character, not read as markup.
        if (measuring) measuring->richText = false;
        letters = LayoutLetters(taggedText, local, characterSpacing, lineSpacing, advance);
        // The probe has to live until the layout is done, because advance measures through its
        // label.
        engine::Destroy(probe.value());
    }
    for (size_t i = 0; i < letters.size(); ++i) {
        const LetterPlacement& placed = letters[i];
        auto made = engine::Instantiate(letterTemplate, &box->gameObject());
        // A letter that cannot be made leaves its gap; i still counts it, so later letters keep
        // their own tags.
        if (!made) continue;
        engine::GameObject& letter = *made.value();
        if (auto* node = letter.GetComponent<engine::RectNode>()) {
            node->anchorMin = node->anchorMax = {0, 0};
            node->anchoredPosition = placed.position;
        } else {
            letter.transform().SetLocalPosition(engine::Vec3(placed.position, 0));
        }
        if (auto* label = letter.GetComponent<engine::Label>()) {
            label->richText = false;
            label->text = placed.character;
        }
        if (auto* single = letter.GetComponent<SingleLetter>()) {
            // Untagged letters keep the template's look.
            const int index = static_cast<int>(i);
            if (taggedText.GetTagFromIndex(index, "size")) single->size = placed.size;
            // A colour that does not parse counts as untagged, since placed.color then holds just
            // its default.
            if (const TagData* color = taggedText.GetTagFromIndex(index, "color");
                color && engine::ParseHtmlColor(color->GetValue("value", "white")))
                single->color = placed.color;
            single->wobble = placed.wobble;
            single->wave = placed.wave;
        }
    }
}

}  // namespace korvex
