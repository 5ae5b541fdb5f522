#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "engine/content/Result.h"
#include "engine/core/Math.h"
#include "engine/render/RenderHandles.h"
#include "engine/render/TextRun.h"

namespace engine {

/// How much of each pixel a glyph covers, 0 to 255, row by row.
struct GlyphCoverage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
};

/// A glyph of a laid-out run, its coverage's top-left relative to the top-left of the line box.
struct PlacedGlyph {
    const GlyphCoverage* coverage = nullptr;
    int x = 0;
    int y = 0;
};

/// Text on FreeType for renderers that draw into memory: font files, one face per pixel size,
/// glyphs rasterised once per size and style and kept. Lines are laid out with the face's
/// hinted advances (no kerning, as in the window); the line box is the face's ascent plus
/// descent, the baseline at the ascent.
/// @warning Not for sharing between threads: each renderer keeps its own.
class FontRaster {
public:
    FontRaster();
    ~FontRaster();
    FontRaster(const FontRaster&) = delete;
    FontRaster& operator=(const FontRaster&) = delete;

    /// A TrueType/OpenType file. The failure names the file and the reason.
    Result<FontHandle> Load(const std::filesystem::path& path);

    /// The run's glyphs in drawing order; empty for an unknown font or empty text. Valid until
    /// the next call.
    std::span<const PlacedGlyph> Layout(const TextRun& run);
    /// Advance width (widened by any ink past it) and line box height; {0, 0} for an unknown font.
    Vec2 Measure(const TextRun& run);
    /// All zero for an unknown font.
    FontMetrics Metrics(FontHandle font, float size);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine
