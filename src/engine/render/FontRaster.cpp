/*
 * Turns text runs into glyph coverage bitmaps placed on whole pixels, using FreeType. Loading a
 * font only proves that the file opens and stores its path under a new id; Face opens it again for
 * each pixel size when that size is first asked for, and GlyphOf rasterises each glyph on first
 * use. Layout and Measure share LayOut, which rewrites one `placed` buffer, so measuring text also
 * replaces the result of an earlier Layout. Faces and glyphs stay cached until the FontRaster is
 * destroyed.
 */
#include "engine/render/FontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/ui/Utf8.h"

namespace engine {
namespace {

// 26.6 fixed point to whole pixels, rounding up as the line metrics do.
int CeilPixels(FT_Pos v) {
    // Masking with -64 clears the fraction bits, so the division is exact for negative values too:
    // 65 gives 128 and then 2, while -65 gives -64 and then -1.
    return static_cast<int>((v + 63) & -64) / 64;
}

// Nearest whole pixel, halves upward: 95 gives 1 and 96 gives 2.
int RoundPixels(FT_Pos v) {
    return static_cast<int>((v + 32) & -64) / 64;
}

// FT_Error_String returns null when FreeType was built without its message table, hence the
// fallback with the bare number.
std::string Reason(FT_Error error) {
    if (const char* text = FT_Error_String(error)) return text;
    return "not a font file FreeType can read (error " + std::to_string(error) + ")";
}

// `left` runs from the pen to the bitmap's left edge, `top` from the baseline up to its first row.
struct Glyph {
    GlyphCoverage coverage;
    int left = 0;
    int top = 0;
    int advance = 0;
};

// One open face per pixel size: resizing a shared face would throw away what it has hinted.
struct Sized {
    // Owned here and closed by ~State.
    FT_Face face = nullptr;
    FontMetrics metrics;
    // Keyed by glyph index and style bits; node-based so PlacedGlyph pointers stay put.
    std::map<std::pair<FT_UInt, int>, Glyph> glyphs;
};

struct Font {
    std::string path;
    // Node-based, so a Sized pointer from Face survives the opening of further sizes.
    std::map<int, Sized> sizes;
};

constexpr int kBold = 1;
constexpr int kItalic = 2;

// FreeType's descender is negative below the baseline, so it is rounded first and then negated:
// -208 (3.25 pixels down) becomes a descent of 3.
FontMetrics MetricsOf(FT_Face face) {
    int ascent = 0;
    int descent = 0;
    int lineSkip = 0;
    // Scalable faces give these values in font units, which y_scale turns into 26.6 pixels;
    // bitmap-only faces have usable values only in the size metrics.
    if (FT_IS_SCALABLE(face)) {
        const FT_Fixed scale = face->size->metrics.y_scale;
        ascent = CeilPixels(FT_MulFix(face->ascender, scale));
        descent = -CeilPixels(FT_MulFix(face->descender, scale));
        lineSkip = CeilPixels(FT_MulFix(face->height, scale));
    } else {
        ascent = CeilPixels(face->size->metrics.ascender);
        descent = -CeilPixels(face->size->metrics.descender);
        lineSkip = CeilPixels(face->size->metrics.height);
    }
    FontMetrics m;
    m.ascent = static_cast<float>(ascent);
    m.descent = static_cast<float>(descent);
    m.height = static_cast<float>(ascent + descent);
    m.lineSkip = static_cast<float>(lineSkip);
    return m;
}

// Mono bitmaps (bitmap-only faces) are widened to coverage so every glyph draws one way.
GlyphCoverage CoverageOf(const FT_Bitmap& bitmap) {
    GlyphCoverage out;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    const int pitch = std::abs(bitmap.pitch);
    for (int y = 0; y < out.height; ++y) {
        // A negative pitch means the bottom row is stored first. Flipping the index keeps `alpha`
        // top to bottom: with 10 rows, y 0 then reads row 9.
        const int row = bitmap.pitch >= 0 ? y : out.height - 1 - y;
        const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * pitch;
        std::uint8_t* dst = out.alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
        for (int x = 0; x < out.width; ++x) {
            // Mono rows pack eight pixels to a byte, highest bit leftmost: x 10 tests bit 0x20 of
            // byte 1. Other grey depths are stretched to 255, so level 5 of 16 greys becomes 85.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                dst[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
            else if (bitmap.num_grays > 1 && bitmap.num_grays != 256)
                dst[x] = static_cast<std::uint8_t>(src[x] * 255 / (bitmap.num_grays - 1));
            else
                dst[x] = src[x];
        }
    }
    return out;
}

// Synthetic bold as the window's text makes it: each glyph's ink smeared `overhang` pixels to
// the right, its advance left as it was.
void Embolden(GlyphCoverage& glyph, int overhang) {
    if (overhang <= 0 || glyph.width == 0) return;
    GlyphCoverage bold;
    bold.width = glyph.width + overhang;
    bold.height = glyph.height;
    bold.alpha.assign(static_cast<size_t>(bold.width) * static_cast<size_t>(bold.height), 0);
    for (int y = 0; y < glyph.height; ++y) {
        const std::uint8_t* src =
            glyph.alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(glyph.width);
        std::uint8_t* dst = bold.alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(bold.width);
        // Taking the maximum keeps overlapping ink from overflowing: 0 200 0 with an overhang of 1
        // becomes 0 200 200 0.
        for (int x = 0; x < glyph.width; ++x)
            for (int k = 0; k <= overhang; ++k) dst[x + k] = std::max(dst[x + k], src[x]);
    }
    glyph = std::move(bold);
}

}  // namespace

struct FontRaster::State {
    FT_Library library = nullptr;
    // Kept because the constructor has no way to return a failure; Load reports it.
    FT_Error started = 0;
    std::uint32_t nextId = 1;
    std::unordered_map<std::uint32_t, Font> fonts;
    std::vector<PlacedGlyph> placed;

    State() { started = FT_Init_FreeType(&library); }
    ~State() {
        // Faces go before the library: FT_Done_FreeType destroys those still open, and closing
        // them afterwards would touch freed memory.
        for (auto& [id, font] : fonts)
            for (auto& [size, sized] : font.sizes) FT_Done_Face(sized.face);
        if (library) FT_Done_FreeType(library);
    }

    Sized* Face(FontHandle handle, float size) {
        auto it = fonts.find(handle.id);
        if (it == fonts.end()) return nullptr;
        // The whole pixel count is the cache key, so sizes that TextPixelSize maps to the same
        // number share one face and its glyphs.
        const int pixels = TextPixelSize(size);
        auto& sizes = it->second.sizes;
        if (auto found = sizes.find(pixels); found != sizes.end()) return &found->second;
        FT_Face face = nullptr;
        // The file loaded once; if it went away since, the text is simply not drawn.
        if (FT_New_Face(library, it->second.path.c_str(), 0, &face) != 0) return nullptr;
        // Can fail for a bitmap-only face that lacks this size. The face is not in the map yet, so
        // it has to be closed here.
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        // The entry is added only after both calls succeed, so the map holds no null face and a
        // failed size is tried again next time.
        Sized& sized = sizes[pixels];
        sized.face = face;
        sized.metrics = MetricsOf(face);
        return &sized;
    }

    const Glyph* GlyphOf(Sized& sized, FT_UInt index, int style) {
        const std::pair<FT_UInt, int> key{index, style};
        if (auto it = sized.glyphs.find(key); it != sized.glyphs.end()) return &it->second;
        FT_Face face = sized.face;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return nullptr;
        FT_GlyphSlot slot = face->glyph;
        // Slants the outline, so it must come before rendering; glyphs that are already bitmaps
        // stay upright.
        if (style & kItalic) FT_GlyphSlot_Oblique(slot);
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return nullptr;
        // The slot belongs to the face and the next load overwrites it, so everything needed is
        // copied out now.
        Glyph& glyph = sized.glyphs[key];
        glyph.coverage = CoverageOf(slot->bitmap);
        // A tenth of the pixel size, rounded down: 2 at 24 pixels, and 0 below 10, which leaves
        // the glyph as it was.
        if (style & kBold) Embolden(glyph.coverage, static_cast<int>(face->size->metrics.y_ppem) / 10);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = RoundPixels(slot->advance.x);
        return &glyph;
    }

    // Lays the run out into `placed`; gives the line's width.
    int LayOut(const TextRun& run, Sized& sized) {
        placed.clear();
        const int style = (run.bold ? kBold : 0) | (run.italic ? kItalic : 0);
        FT_Face face = sized.face;
        const int ascent = static_cast<int>(sized.metrics.ascent);
        int pen = 0;
        int minX = 0;
        int maxX = 0;
        // No kerning: the window's text (SDL_ttf) sets glyphs by their advances alone, and a line
        // must measure the same in both or the interface wraps differently.
        for (size_t pos = 0; pos < run.text.size();) {
            // Next moves `pos` forward; the loop has no other step and would not end without it.
            const char32_t cp = utf8::Next(run.text, pos);
            // A character the font lacks gives index 0, the font's missing-glyph shape, so it
            // still takes up room.
            const FT_UInt index = FT_Get_Char_Index(face, cp);
            const Glyph* glyph = GlyphOf(sized, index, style);
            if (!glyph) continue;
            const int x = pen + glyph->left;
            // Blank glyphs such as spaces place nothing but still move the pen below.
            if (glyph->coverage.width > 0 && glyph->coverage.height > 0) {
                placed.push_back({&glyph->coverage, x, ascent - glyph->top});
                minX = std::min(minX, x);
                maxX = std::max(maxX, x + glyph->coverage.width);
            }
            pen += glyph->advance;
            // Counting the pen as well as the ink lets trailing spaces add to the width.
            maxX = std::max(maxX, pen);
        }
        // Ink left of the pen's start (a leading italic or a negative bearing) widens the box
        // to the left rather than drawing outside it.
        for (PlacedGlyph& g : placed) g.x -= minX;
        // With minX -2 and maxX 30 the line is 32 wide, and ink that began at -2 now begins at 0.
        return maxX - minX;
    }
};

FontRaster::FontRaster() : state_(std::make_unique<State>()) {}

FontRaster::~FontRaster() = default;

Result<FontHandle> FontRaster::Load(const std::filesystem::path& path) {
    if (state_->started != 0)
        return Failure("cannot load font '" + path.string() + "': the font library did not start (" +
                       Reason(state_->started) + ")");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Failure("cannot load font '" + path.string() + "': no such file");
    FT_Face face = nullptr;
    if (FT_Error error = FT_New_Face(state_->library, path.string().c_str(), 0, &face); error != 0)
        return Failure("cannot load font '" + path.string() + "': " + Reason(error));
    // Opened only as a test; Face opens its own copy for each size.
    FT_Done_Face(face);
    FontHandle handle{state_->nextId++};
    state_->fonts[handle.id].path = path.string();
    return handle;
}

std::span<const PlacedGlyph> FontRaster::Layout(const TextRun& run) {
    state_->placed.clear();
    if (run.text.empty()) return {};
    Sized* sized = state_->Face(run.font, run.size);
    if (!sized) return {};
    state_->LayOut(run, *sized);
    return state_->placed;
}

Vec2 FontRaster::Measure(const TextRun& run) {
    Sized* sized = state_->Face(run.font, run.size);
    if (!sized) return {};
    // Empty text still gets the line height, so a blank line keeps its place.
    const int width = run.text.empty() ? 0 : state_->LayOut(run, *sized);
    return {static_cast<float>(width), sized->metrics.height};
}

FontMetrics FontRaster::Metrics(FontHandle font, float size) {
    Sized* sized = state_->Face(font, size);
    return sized ? sized->metrics : FontMetrics{};
}

}  // namespace engine
