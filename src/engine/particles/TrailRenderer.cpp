/*
 * Each late frame ages a queue of world-space points, drops the expired ones from the front and
 * adds one when the object has moved far enough; Draw turns the queue into a stroked mesh. Points
 * keep their birth time on the component's own clock, so width and colour are worked out from age
 * at draw time and never stored.
 */
#include "engine/particles/TrailRenderer.h"

#include "engine/core/Time.h"
#include "engine/particles/ColorGradient.h"
#include "engine/render/DrawList.h"

namespace engine {

TrailRenderer::TrailRenderer() = default;
TrailRenderer::~TrailRenderer() = default;

void TrailRenderer::Clear() {
    points_.clear();
    hasLastAdded_ = false;
}

void TrailRenderer::Update(float dt) {
    clock_ += dt;
    while (!points_.empty() && clock_ - points_.front().born >= time) points_.pop_front();
    if (!emitting) {
        // Where emission resumes is a new start, however close to where it stopped.
        hasLastAdded_ = false;
        return;
    }
    const Vec2 here = transform().position2D();
    if (!hasLastAdded_ || Vec2::Distance(lastAdded_, here) >= minVertexDistance) {
        points_.push_back({here, clock_});
        lastAdded_ = here;
        hasLastAdded_ = true;
    }
}

void TrailRenderer::OnEnable() {
    slot_.Attach();
}

void TrailRenderer::OnDisable() {
    slot_.Detach();
    Clear();
}

void TrailRenderer::OnLateFrame() {
    slot_.Attach();
    // Without a last point Update runs even on a zero-length frame, so a new trail can place its
    // start at once.
    const float dt = Time::Delta();
    // A frozen game neither ages the points nor adds any.
    if (dt > 0 || !hasLastAdded_) Update(dt);
}

void TrailRenderer::Draw(DrawList& list, const View& /*view*/) {
    if (points_.empty() || !(time > 0)) return;
    line_.clear();
    widths_.clear();
    colours_.clear();
    auto add = [&](Vec2 p, double age) {
        // With time 2, a point aged 0.5 gets u = 0.25; widths 1 to 0 then give 0.75.
        const float u = math::Clamp01(static_cast<float>(age / time));
        line_.push_back(p);
        widths_.push_back(math::Lerp(widthStart, widthEnd, u));
        colours_.push_back(LerpColor(colorStart, colorEnd, u));
    };
    for (const Point& p : points_) add(p.position, clock_ - p.born);
    // The moving end has age 0, hence the start width and colour, and is not kept in points_.
    if (emitting) add(transform().position2D(), 0);
    if (line_.size() < 2) return;

    Stroke stroke;
    stroke.join = LineJoin::Bevel;
    mesh_.Clear();
    tessellate::Polyline(line_, stroke, mesh_, widths_);
    if (mesh_.indices.empty()) return;
    vertices_.resize(mesh_.positions.size());
    // `sources` names the line point each mesh vertex came from, which is how a vertex finds its
    // colour.
    for (size_t i = 0; i < mesh_.positions.size(); ++i)
        vertices_[i] = {mesh_.positions[i], colours_[static_cast<size_t>(mesh_.sources[i])], {}};
    list.DrawGeometry(DrawKey::World(layer, order), vertices_, mesh_.indices);
}

}  // namespace engine
