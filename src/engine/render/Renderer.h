#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "engine/content/Result.h"
#include "engine/core/Math.h"
#include "engine/render/Image.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderHandles.h"
#include "engine/render/Stroke.h"
#include "engine/render/Tessellation.h"
#include "engine/render/TextRun.h"
#include "engine/render/TextureDraw.h"
#include "engine/render/Vertex.h"

namespace engine {

/// Draws one frame into a window or an offscreen image. Everything here is in pixels with the
/// origin at the top-left and y down; world space is the DrawList's job. Colours blend with
/// straight alpha. A frame is BeginFrame, draws, optionally ReadPixels/SavePng, then Present.
/// Create one with CreateImageRenderer (ImageRenderer.h), or CreateWindowRenderer (RenderBackend.h)
/// for a window.
class Renderer {
public:
    virtual ~Renderer() = default;

    /// Size of the frame in pixels; follows the window when it is resized.
    virtual PixelSize size() const = 0;

    /// Starts a frame: clears to `clear` and removes the clip.
    virtual void BeginFrame(Color clear) = 0;
    /// Shows the frame (window) or finishes it (headless).
    virtual void Present() = 0;

    /// Limits later draws to `clip` (pixels); nullopt draws everywhere again.
    virtual void SetClip(std::optional<Rect> clip) = 0;

    /// The primitive everything else is built on: triangles, three indices each. A stale texture
    /// handle draws nothing; the default handle draws plain colour.
    virtual void DrawGeometry(std::span<const Vertex> vertices, std::span<const int> indices,
                              TextureHandle texture = {}) = 0;

    /// One line of text with the top-left of its line box at `topLeft` (snapped to whole pixels).
    virtual void DrawTextRun(const TextRun& run, Vec2 topLeft, Color color) = 0;
    /// Width of the run's advance and the line box height; {0, 0} for an unknown font.
    virtual Vec2 MeasureText(const TextRun& run) = 0;
    /// Line metrics of `font` at `size` pixels; all zero for an unknown font.
    virtual FontMetrics MeasureFont(FontHandle font, float size) = 0;

    /// A TrueType/OpenType file. The failure names the file and the reason.
    virtual Result<FontHandle> LoadFont(const std::filesystem::path& path) = 0;

    /// An image file as a texture. The failure names the file and the reason.
    virtual Result<TextureHandle> LoadTexture(const std::filesystem::path& path) = 0;
    /// A texture made from pixels in memory (generated art, sprite sheets built at load).
    virtual Result<TextureHandle> CreateTexture(const Image& image) = 0;
    /// Frees the texture; the handle then reports gone. Unknown handles are ignored.
    virtual void UnloadTexture(TextureHandle texture) = 0;
    virtual bool IsLoaded(TextureHandle texture) const = 0;
    /// Texel size, zero for a texture that is gone.
    virtual PixelSize TextureSize(TextureHandle texture) const = 0;

    /// The pixels drawn since BeginFrame. On a window call it before Present: afterwards the
    /// back buffer holds nothing defined.
    virtual Image ReadPixels() const = 0;
    /// ReadPixels written as a PNG file. The failure names the file.
    Result<void> SavePng(const std::filesystem::path& path) const;

    /// A simple polygon, concave allowed, either winding.
    void FillPolygon(std::span<const Vec2> points, Color color);
    /// A thick line through `points`.
    void Polyline(std::span<const Vec2> points, const Stroke& stroke, Color color);
    void FillCircle(Vec2 centre, float radius, Color color);
    /// A ring of `width` centred on `radius`.
    void CircleOutline(Vec2 centre, float radius, float width, Color color);
    void FillRect(const Rect& rect, Color color);
    void FillRoundedRect(const Rect& rect, float radius, Color color);
    /// A textured quad (TextureDraw.h: pivot, rotation, flips, tint, tiling).
    void DrawTexture(const TextureDraw& draw);
    /// A tessellated mesh in one colour, or textured with the given per-position uvs.
    void DrawMesh(const Mesh& mesh, Color color, TextureHandle texture = {}, std::span<const Vec2> uvs = {});

private:
    Mesh mesh_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
