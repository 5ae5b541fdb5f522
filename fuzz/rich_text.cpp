// Fuzz target for the rich-text reader: labels show text from outside (player names, server
// messages), so any bytes must parse into sane runs and lay out without a crash, and the same
// bytes once escaped must come back as exactly their characters in the label's own style.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ui/FormatPattern.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/Utf8.h"

namespace {

bool Unit(float v) {
    return std::isfinite(v) && v >= 0 && v <= 1;
}

bool Sane(const engine::RichTextRun& run) {
    if (!(run.size >= engine::kMinRichTextSize && run.size <= engine::kMaxRichTextSize)) return false;
    if (!Unit(run.color.r) || !Unit(run.color.g) || !Unit(run.color.b) || !Unit(run.color.a)) return false;
    return run.IsSprite() ? run.text.empty() : !run.text.empty();
}

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::TextStyle base{30, {0.2f, 0.4f, 0.6f, 0.8f}, false, false};

    const auto runs = engine::ParseRichText(text, base);
    size_t shown = 0;
    for (const auto& run : runs) {
        Check(Sane(run));
        shown += run.text.size();
    }
    // Tags only ever take characters away.
    Check(shown <= size);

    engine::FixedAdvanceMeasurer measurer;
    engine::TextLayoutOptions options;
    options.maxWidth = size > 0 ? static_cast<float>(data[0]) * 4 : 0;
    options.maxHeight = size > 1 ? static_cast<float>(data[1]) * 2 : 0;
    options.maxVisibleCharacters = size > 2 ? static_cast<int>(data[2]) - 16 : -1;
    options.spriteAspect = [](int index) { return 0.5f + static_cast<float>(index % 4); };
    engine::TextLayout layout = engine::LayoutText(runs, options, measurer);
    engine::AlignText(layout, {400, 300}, engine::UiAlign::Center);
    Check(std::isfinite(layout.width) && std::isfinite(layout.height));

    const std::string escaped = engine::EscapeRichText(text);
    const auto plain = engine::ParseRichText(escaped, base);
    Check(plain.size() <= 1);
    for (const auto& run : plain) {
        Check(!run.IsSprite() && run.size == base.size && run.color == base.color && !run.bold &&
              !run.italic);
        Check(run.text == engine::utf8::Repaired(text));
    }
    Check(!plain.empty() || size == 0);

    // Arguments are inserted as they are, never scanned for more braces.
    (void)engine::FormatPattern(text, {escaped, "{0}"});
    return 0;
}
