#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/render/RenderHandles.h"

namespace engine {

/// A piece of UTF-8 text in one font, size and style. Rich text and line breaking are laid out
/// above this, one run per style change.
struct TextRun {
    FontHandle font;
    /// UTF-8; a line break inside a run is not laid out (one line per run).
    std::string_view text;
    /// Pixel size of the font (the em height), rounded to whole pixels when rasterised.
    float size = 16;
    /// Synthesised from the regular face; load the bold file as its own font for real bold.
    bool bold = false;
    bool italic = false;
};

/// The whole pixel size a run of `size` is rasterised at.
inline int TextPixelSize(float size) {
    return std::max(1, static_cast<int>(std::lround(size)));
}

/// Vertical metrics of a font at one size, in pixels.
struct FontMetrics {
    /// From the top of a line box to the baseline.
    float ascent = 0;
    /// From the baseline to the bottom of the line box (positive).
    float descent = 0;
    /// ascent + descent: the height MeasureText reports.
    float height = 0;
    /// Recommended distance between baselines of consecutive lines.
    float lineSkip = 0;
};

}  // namespace engine
