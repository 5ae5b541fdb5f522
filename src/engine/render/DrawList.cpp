/*
 * Records draw calls as small commands, then sorts and replays them on a Renderer. The shape
 * methods store a command through Add, with variable-length data such as points, vertices and text
 * kept in shared arrays that the command refers to by position. Flush sorts indices into the
 * commands, sets the clip where it changes and passes each command to Replay, which converts world
 * coordinates to screen pixels. Flush ends with Clear, because the stored positions mean something
 * only while the arrays keep their contents.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <tuple>

#include "engine/render/Renderer.h"

namespace engine {

namespace {
// Joins several lambdas into one object whose call operator is chosen by argument type, for
// std::visit in Replay. A new Shape alternative without a matching lambda there does not compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
}  // namespace

// The sequence is the command's index before insertion, and the clip is the one in force now, so a
// later SetClip does not affect commands already added.
void DrawList::Add(DrawKey key, Shape shape) {
    commands_.push_back({key, static_cast<std::uint32_t>(commands_.size()), clip_, std::move(shape)});
}

// Positions are stored instead of pointers because points_ may reallocate as it grows. If it holds
// 4 points and 3 are added, the range is {4, 3}.
DrawList::Range DrawList::KeepPoints(std::span<const Vec2> points) {
    Range range{static_cast<std::uint32_t>(points_.size()), static_cast<std::uint32_t>(points.size())};
    points_.insert(points_.end(), points.begin(), points.end());
    return range;
}

void DrawList::FillPolygon(DrawKey key, std::span<const Vec2> points, Color color) {
    // Fewer than three points enclose no area.
    if (points.size() < 3) return;
    Add(key, PolygonCmd{KeepPoints(points), color});
}

void DrawList::Polyline(DrawKey key, std::span<const Vec2> points, const Stroke& stroke, Color color) {
    if (points.size() < 2) return;
    Add(key, PolylineCmd{KeepPoints(points), stroke, color});
}

void DrawList::FillCircle(DrawKey key, Vec2 centre, float radius, Color color) {
    // The 0 is the width that makes Replay fill the circle.
    Add(key, CircleCmd{centre, radius, 0, color});
}

void DrawList::CircleOutline(DrawKey key, Vec2 centre, float radius, float width, Color color) {
    // A zero width has to stop here, since Replay would draw it as a filled circle. Written as a
    // negation, the test also rejects NaN.
    if (!(width > 0)) return;
    Add(key, CircleCmd{centre, radius, width, color});
}

void DrawList::FillRect(DrawKey key, const Rect& rect, Color color) {
    Add(key, RectCmd{rect, 0, color});
}

void DrawList::FillRoundedRect(DrawKey key, const Rect& rect, float radius, Color color) {
    Add(key, RectCmd{rect, radius, color});
}

void DrawList::DrawTexture(DrawKey key, const TextureDraw& draw) {
    Add(key, TextureCmd{draw});
}

void DrawList::DrawText(DrawKey key, TextDraw text) {
    if (text.text.empty()) return;
    texts_.push_back(std::move(text));
    // The text was pushed just before, so the last index is its own.
    Add(key, TextCmd{static_cast<std::uint32_t>(texts_.size() - 1)});
}

// The indices are stored unchanged and keep counting from this call's first vertex; Replay hands
// the renderer exactly that slice of vertices, so no offset has to be added.
void DrawList::DrawGeometry(DrawKey key, std::span<const Vertex> vertices, std::span<const int> indices,
                            TextureHandle texture) {
    if (vertices.empty() || indices.size() < 3) return;
    Range v{static_cast<std::uint32_t>(vertices_.size()), static_cast<std::uint32_t>(vertices.size())};
    Range i{static_cast<std::uint32_t>(indices_.size()), static_cast<std::uint32_t>(indices.size())};
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    indices_.insert(indices_.end(), indices.begin(), indices.end());
    Add(key, GeometryCmd{v, i, texture});
}

void DrawList::Clear() {
    commands_.clear();
    points_.clear();
    vertices_.clear();
    indices_.clear();
    texts_.clear();
    clip_.reset();
}

// The result views points_ or the shared mappedPoints_ buffer. The next world-space call
// overwrites that buffer, so the span must be used before then.
std::span<const Vec2> DrawList::PointsFor(const Range& range, Space space, const View& view) {
    std::span<const Vec2> points(points_.data() + range.first, range.count);
    if (space == Space::Screen) return points;
    mappedPoints_.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) mappedPoints_[i] = view.WorldToScreen(points[i]);
    return mappedPoints_;
}

void DrawList::Replay(Renderer& renderer, const View& view, const Command& command) {
    const bool world = command.key.space == Space::World;
    const float scale = world ? view.PixelsPerUnit() : 1.0f;
    auto at = [&](Vec2 p) { return world ? view.WorldToScreen(p) : p; };
    std::visit(Overloaded{
                   [&](const PolygonCmd& c) {
                       renderer.FillPolygon(PointsFor(c.points, command.key.space, view), c.color);
                   },
                   [&](const PolylineCmd& c) {
                       Stroke stroke = c.stroke;
                       stroke.width *= scale;
                       renderer.Polyline(PointsFor(c.points, command.key.space, view), stroke, c.color);
                   },
                   [&](const CircleCmd& c) {
                       if (c.width > 0)
                           renderer.CircleOutline(at(c.centre), c.radius * scale, c.width * scale, c.color);
                       else
                           renderer.FillCircle(at(c.centre), c.radius * scale, c.color);
                   },
                   [&](const RectCmd& c) {
                       Rect r = c.rect;
                       if (world) {
                           // The world rect starts at its bottom-left with y up, while the screen
                           // rect starts at its top-left, so the corner to map is y + height. For
                           // {x 2, y 1, width 3, height 4} that is (2, 5), and at 10 pixels per
                           // unit the size becomes 30 by 40.
                           Vec2 topLeft = view.WorldToScreen({r.x, r.y + r.height});
                           r = {topLeft.x, topLeft.y, r.width * scale, r.height * scale};
                       }
                       if (c.radius > 0)
                           renderer.FillRoundedRect(r, c.radius * scale, c.color);
                       else
                           renderer.FillRect(r, c.color);
                   },
                   [&](const TextureCmd& c) {
                       TextureDraw d = c.draw;
                       if (world) {
                           // y flips, so turning and the pivot's vertical reference flip with it.
                           d.position = view.WorldToScreen(d.position);
                           d.size = d.size * scale;
                           d.tileSize = d.tileSize * scale;
                           d.rotation = -d.rotation;
                           // A pivot of 0.25 becomes 0.75, the same spot measured from the
                           // opposite edge.
                           d.pivot.y = 1 - d.pivot.y;
                       }
                       renderer.DrawTexture(d);
                   },
                   [&](const TextCmd& c) {
                       const TextDraw& t = texts_[c.index];
                       TextRun run{t.font, t.text, t.size * scale, t.bold, t.italic};
                       // The position already names the visual top-left corner, so unlike a rect
                       // it is mapped without adding a height.
                       renderer.DrawTextRun(run, at(t.position), t.color);
                   },
                   [&](const GeometryCmd& c) {
                       std::span<const Vertex> vertices(vertices_.data() + c.vertices.first,
                                                        c.vertices.count);
                       std::span<const int> indices(indices_.data() + c.indices.first, c.indices.count);
                       if (world) {
                           // Works on a copy, changing only the positions; the other vertex data
                           // goes through as submitted.
                           mappedVertices_.assign(vertices.begin(), vertices.end());
                           for (Vertex& v : mappedVertices_) v.position = view.WorldToScreen(v.position);
                           vertices = mappedVertices_;
                       }
                       renderer.DrawGeometry(vertices, indices, c.texture);
                   },
               },
               command.shape);
}

void DrawList::Flush(Renderer& renderer, const View& view) {
    sorted_.resize(commands_.size());
    for (std::uint32_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
    // Sorting indices avoids moving whole commands. The sequence breaks ties, since std::sort
    // alone does not keep equal elements in order. World layer 9 still comes before Screen layer
    // 0, because space is compared first.
    std::sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) {
        const Command& x = commands_[a];
        const Command& y = commands_[b];
        return std::tie(x.key.space, x.key.layer, x.key.order, x.sequence) <
               std::tie(y.key.space, y.key.layer, y.key.order, y.sequence);
    });

    // Mirrors the clip set on the renderer, so SetClip is called only on a change. The reset on
    // the next line makes the two agree at the start.
    std::optional<Rect> current;
    renderer.SetClip(std::nullopt);
    for (std::uint32_t index : sorted_) {
        const Command& command = commands_[index];
        std::optional<Rect> clip = command.clip;
        // World commands are confined to the viewport even without a clip of their own; screen
        // commands use just the clip they were submitted with.
        if (command.key.space == Space::World)
            clip = clip ? Rect::Intersect(*clip, view.viewport) : view.viewport;
        if (clip != current) {
            renderer.SetClip(clip);
            current = clip;
        }
        Replay(renderer, view, command);
    }
    // Leaves the renderer unclipped for whatever draws next.
    if (current) renderer.SetClip(std::nullopt);
    Clear();
}

}  // namespace engine
