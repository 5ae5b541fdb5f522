/*
 * Draws a run as a picture, back to front: sky, solid ground, the path step by step, then the end
 * marks. The bounds of the path fix the scale, and ground and path share one mapping between world
 * and pixels. The level is loaded into an engine local to the call, so that its physics world can
 * be asked which points are solid.
 */
#include "competitors/RecordingPlot.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "race/RaceSimulation.h"

namespace korvex {

namespace {

using engine::Vec2;

// Room around the path so the ground under it and the walls beside it show.
constexpr float kMargin = 4;
// The course is sampled in cells of this many pixels: plenty for a picture of a whole run.
constexpr int kCell = 2;
constexpr int kMaxHeight = 4000;
constexpr engine::Color kSky{0.86f, 0.92f, 0.97f, 1};
constexpr engine::Color kGround{0.35f, 0.33f, 0.30f, 1};

}  // namespace

engine::Color SpeedColor(float share) {
    // Non-finite input is replaced first because clamp lets NaN through. Green peaks halfway: 0
    // gives (0, 0.2, 1), 0.5 gives (0.5, 0.8, 0.5) and 1 gives (1, 0.2, 0).
    const float s = std::clamp(std::isfinite(share) ? share : 0.0f, 0.0f, 1.0f);
    return {s, 0.2f + 0.6f * (1 - std::fabs(2 * s - 1)), 1 - s, 1};
}

engine::Result<engine::Image> PlotRecording(std::span<const MPRecord> samples, const std::string& level,
                                            const MakeRenderer& makeRenderer, int width) {
    if (samples.empty()) return engine::Failure("the recording holds no sample");
    if (width < 64 || width > 8000) return engine::Failure("plot width must lie in 64..8000 pixels");
    auto scene = ResolveLevelScene(level);
    if (!scene) return engine::Failure(scene.error());

    Vec2 lo = samples[0].position, hi = samples[0].position;
    for (const MPRecord& r : samples) {
        lo = {std::min(lo.x, r.position.x), std::min(lo.y, r.position.y)};
        hi = {std::max(hi.x, r.position.x), std::max(hi.y, r.position.y)};
    }
    // For a run that stands still the margin alone gives a width of 8 units, so the scale below
    // does not divide by zero.
    lo = lo - Vec2{kMargin, kMargin};
    hi = hi + Vec2{kMargin, kMargin};
    const float pixelsPerUnit = static_cast<float>(width) / (hi.x - lo.x);
    // At 1600 pixels, a path 92 wide and 12 high gets 1600 / 100 = 16 pixels per unit and 20 x 16
    // = 320 rows. The clamp changes the rows but not the scale, so a path too tall for kMaxHeight
    // keeps its top and is cut at the bottom.
    const int height = std::clamp(static_cast<int>(std::ceil((hi.y - lo.y) * pixelsPerUnit)), 64, kMaxHeight);
    // World y grows upward and pixel rows downward, so y is measured down from `hi.y`.
    auto toScreen = [&](Vec2 w) { return Vec2{(w.x - lo.x) * pixelsPerUnit, (hi.y - w.y) * pixelsPerUnit}; };

    engine::Engine eng;
    engine::SceneManager scenes(eng);
    if (auto loaded = scenes.LoadScene(scene.value()); !loaded)
        return engine::Failure("level \"" + scene.value() + "\" failed to load: " + loaded.error());
    auto renderer = makeRenderer(width, height);
    if (!renderer) return engine::Failure(renderer.error());
    engine::Renderer& out = *renderer.value();
    out.BeginFrame(kSky);

    engine::PhysicsWorld& world = engine::PhysicsWorld::Current();
    const uint32_t solid = engine::LayerMask::Of({"Scenario"});
    for (int py = 0; py < height; py += kCell)
        for (int px = 0; px < width; px += kCell) {
            // The inverse of toScreen, taken at the middle of the cell: one test decides the
            // colour of the whole cell.
            const Vec2 at{lo.x + (static_cast<float>(px) + kCell / 2.0f) / pixelsPerUnit,
                          hi.y - (static_cast<float>(py) + kCell / 2.0f) / pixelsPerUnit};
            if (world.OverlapPoint(at, solid))
                out.FillRect({static_cast<float>(px), static_cast<float>(py), kCell, kCell}, kGround);
        }

    float fastest = 0;
    std::vector<float> speeds(samples.size(), 0);
    for (size_t i = 1; i < samples.size(); ++i) {
        const float dt = samples[i].time - samples[i - 1].time;
        // Speed of the step that ends at sample i. Equal or falling times would divide by zero or
        // give a negative speed, so such a step takes over the speed before it.
        speeds[i] =
            dt > 0 ? Vec2::Distance(samples[i].position, samples[i - 1].position) / dt : speeds[i - 1];
        fastest = std::max(fastest, speeds[i]);
    }
    engine::Stroke stroke;
    stroke.width = 3;
    // Each step is a separate line with its own colour; round caps fill the notch where two meet
    // at an angle.
    stroke.cap = engine::LineCap::Round;
    for (size_t i = 1; i < samples.size(); ++i) {
        const Vec2 segment[] = {toScreen(samples[i - 1].position), toScreen(samples[i].position)};
        // Colours are relative to this run's own top speed, so they cannot be compared between two
        // plots.
        out.Polyline(segment, stroke, SpeedColor(fastest > 0 ? speeds[i] / fastest : 0));
    }
    out.FillCircle(toScreen(samples.front().position), 6, {0.1f, 0.7f, 0.2f, 1});
    // Drawn last, so the end mark covers the start mark where they coincide, as with a single
    // sample.
    out.FillCircle(toScreen(samples.back().position), 6, {0, 0, 0, 1});
    engine::Image image = out.ReadPixels();
    out.Present();
    // Swaps the level out while the engine, scene manager and renderer still exist, rather than
    // leaving it to their destructors.
    eng.SetActiveScene(std::make_unique<engine::Scene>("Empty"));
    return image;
}

}  // namespace korvex
