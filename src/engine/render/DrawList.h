#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderHandles.h"
#include "engine/render/Stroke.h"
#include "engine/render/TextureDraw.h"
#include "engine/render/Vertex.h"
#include "engine/render/View.h"

namespace engine {

class Renderer;

/// Which coordinates a draw command is in.
enum class Space : std::uint8_t {
    /// World units, y up, through the View; drawn first.
    World,
    /// Screen pixels, y down, for the interface; drawn over everything in the world.
    Screen,
};

/// Where a command goes in the frame: by space, then sorting layer, then order in the layer, then
/// submission order, so equal keys never swap from one frame to the next.
struct DrawKey {
    Space space = Space::World;
    /// Lower layers are drawn first, further back.
    int layer = 0;
    /// Lower first within a layer.
    int order = 0;

    static constexpr DrawKey World(int layer = 0, int order = 0) { return {Space::World, layer, order}; }
    static constexpr DrawKey Screen(int layer = 0, int order = 0) { return {Space::Screen, layer, order}; }
};

/// One line of text for a draw list.
struct TextDraw {
    FontHandle font;
    /// UTF-8, one line.
    std::string text;
    /// Font size: pixels on the screen, world units in the world.
    float size = 16;
    bool bold = false;
    bool italic = false;
    /// The line box's visual top-left corner.
    Vec2 position;
    Color color;
};

/// The frame's draw commands, submitted in any order by whoever draws and replayed sorted by
/// Flush. Shapes take the same parameters as the Renderer's; in world space lengths (radius,
/// width, size) are world units and rotations counter-clockwise.
class DrawList {
public:
    void FillPolygon(DrawKey key, std::span<const Vec2> points, Color color);
    void Polyline(DrawKey key, std::span<const Vec2> points, const Stroke& stroke, Color color);
    void FillCircle(DrawKey key, Vec2 centre, float radius, Color color);
    void CircleOutline(DrawKey key, Vec2 centre, float radius, float width, Color color);
    /// In world space the rect's x, y is its bottom-left corner.
    void FillRect(DrawKey key, const Rect& rect, Color color);
    void FillRoundedRect(DrawKey key, const Rect& rect, float radius, Color color);
    void DrawTexture(DrawKey key, const TextureDraw& draw);
    void DrawText(DrawKey key, TextDraw text);
    /// Raw triangles (particles batched into one mesh, trails coloured per point).
    void DrawGeometry(DrawKey key, std::span<const Vertex> vertices, std::span<const int> indices,
                      TextureHandle texture = {});

    /// Clips the commands submitted from now on to `clip`, in screen pixels whatever their space
    /// (scroll views); nullopt stops clipping. Flush and Clear reset it.
    void SetClip(std::optional<Rect> clip) { clip_ = clip; }
    std::optional<Rect> clip() const { return clip_; }

    /// Draws everything sorted (world commands through `view`, clipped to its viewport), then
    /// empties the list.
    void Flush(Renderer& renderer, const View& view);
    void Clear();
    size_t size() const { return commands_.size(); }
    bool empty() const { return commands_.empty(); }

private:
    struct Range {
        std::uint32_t first;
        std::uint32_t count;
    };
    struct PolygonCmd {
        Range points;
        Color color;
    };
    struct PolylineCmd {
        Range points;
        Stroke stroke;
        Color color;
    };
    struct CircleCmd {
        Vec2 centre;
        float radius;
        // Zero for a filled circle.
        float width;
        Color color;
    };
    struct RectCmd {
        Rect rect;
        float radius;
        Color color;
    };
    struct TextureCmd {
        TextureDraw draw;
    };
    struct TextCmd {
        std::uint32_t index;
    };
    struct GeometryCmd {
        Range vertices;
        Range indices;
        TextureHandle texture;
    };
    using Shape = std::variant<PolygonCmd, PolylineCmd, CircleCmd, RectCmd, TextureCmd, TextCmd, GeometryCmd>;
    struct Command {
        DrawKey key;
        std::uint32_t sequence = 0;
        std::optional<Rect> clip;
        Shape shape;
    };

    void Add(DrawKey key, Shape shape);
    Range KeepPoints(std::span<const Vec2> points);
    void Replay(Renderer& renderer, const View& view, const Command& command);
    std::span<const Vec2> PointsFor(const Range& range, Space space, const View& view);

    std::vector<Command> commands_;
    std::vector<Vec2> points_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<TextDraw> texts_;
    std::optional<Rect> clip_;
    // Reused across flushes.
    std::vector<std::uint32_t> sorted_;
    std::vector<Vec2> mappedPoints_;
    std::vector<Vertex> mappedVertices_;
};

}  // namespace engine
