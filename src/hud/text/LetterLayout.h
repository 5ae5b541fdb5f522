#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "hud/text/TextMarkupParser.h"

namespace korvex {

/// What a marked-up text's tags make of one letter, and where it sits.
struct LetterPlacement {
    std::string character;
    engine::Vec2 position;
    engine::Color color;
    float size = 1;
    bool wobble = false;
    bool wave = false;
};

/// Lays letters out from the area's top-left corner, y up, wrapping after the letter that
/// crosses the right edge. `advance` gives a character's width at scale 1.
std::vector<LetterPlacement> LayoutLetters(const TaggedText& text, const engine::Rect& area,
                                           float characterSpacing, float lineSpacing,
                                           const std::function<float(const std::string&)>& advance);

}  // namespace korvex
