/*
 * Moves scenery relative to the main camera and sets up the background quads. Both layer
 * components record their starting position in OnStart, then compute each new position from that
 * record and the current camera, so errors never build up from step to step. BGParallax sets its
 * parent camera's zoom once, while TiledBackground reads that kind of zoom again at each refresh
 * to size its quad and texture coordinates.
 */
#include "race/terrain/Parallax.h"

#include <charconv>

#include "engine/core/Transform.h"
#include "engine/sprites/SpriteRenderer.h"
#include "race/ReferenceHolder.h"

namespace korvex {

namespace {

/// The main camera's position, or nothing without a camera.
bool CameraPosition(engine::Vec2& out) {
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return false;
    out = camera->transform().position2D();
    return true;
}

float Aspect(const engine::Camera& camera) {
    engine::View view = camera.view();
    // A view without height would divide by zero, so it counts as 16:9.
    return view.viewport.height > 0 ? view.viewport.width / view.viewport.height : 16.0f / 9.0f;
}

constexpr std::array<engine::Vec2, 4> kQuadUVs{{{0, 0}, {1, 1}, {1, 0}, {0, 1}}};

}  // namespace

int SortingLayerIndex(const std::string& name) {
    if (name == "Background") return kBackgroundSortingLayer;
    int value = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    // The whole text must be a number that fits an int: "-5" gives -5, while "12a", "Default" and
    // an empty name give 0.
    return ec == std::errc() && end == name.data() + name.size() ? value : 0;
}

engine::Vec2 ParallaxPosition(engine::Vec2 c, engine::Vec2 o, engine::Vec2 direction, float factor) {
    // With the camera at x 10, origin 4, direction 1 and factor 0.5, x becomes 10 - 6 * 0.5 = 7. A
    // direction of 0 makes that axis follow the camera fully.
    return {c.x - (c.x - o.x) * direction.x * factor, c.y - (c.y - o.y) * direction.y * factor};
}

void ParallaxElement::OnStart() {
    originalPos = transform().position2D();
}

void ParallaxElement::OnLateFrame() {
    engine::Vec2 c;
    if (!CameraPosition(c)) return;
    transform().SetPosition(engine::Vec3(ParallaxPosition(c, originalPos, direction, factor), 0));
}

float BGParallax::OrthographicSizeFor(float aspect) {
    // Narrow screens keep the half width near 1.77 * 8 = 14.16: aspect 1.5 gives 9.44. The floor
    // of 1.33 caps the zoom at about 10.65.
    return aspect >= 1.77f ? 8 : 1.77f / std::max(aspect, 1.33f) * 8;
}

void BGParallax::OnStart() {
    ReferenceHolder::parallaxController() = RefTo();
    if (gameObject().parent()) myCam = gameObject().parent()->GetComponentInParent<engine::Camera>();
    myMF = GetComponent<engine::SpriteRenderer>();
    if (myCam) myCam->orthographicSize = OrthographicSizeFor(Aspect(*myCam));
    if (myMF) {
        myMF->sortingLayer = kBackgroundSortingLayer;
        myMF->sortingOrder = 0;
    }
    listUVs = kQuadUVs;
}

}  // namespace korvex

namespace VelmorLib::Parallax {

void ParallaxElement::OnStart() {
    originalPos = transform().position2D();
}

void ParallaxElement::UpdatePosition() {
    engine::Vec2 c;
    if (!korvex::CameraPosition(c)) return;
    // The offset is added to the result and never stored in originalPos, so repeated calls don't
    // accumulate it.
    transform().SetPosition(
        engine::Vec3(korvex::ParallaxPosition(c, originalPos, direction, factor) + offset, 0));
}

void ParallaxElement::OnFrame() {
    if (updateMode == UpdateMode::Normal) UpdatePosition();
}

void ParallaxElement::OnPhysicsStep() {
    if (updateMode == UpdateMode::Fixed) UpdatePosition();
}

void ParallaxElement::OnLateFrame() {
    if (updateMode == UpdateMode::Late) UpdatePosition();
}

}  // namespace VelmorLib::Parallax

namespace VelmorLib::UI {

void TiledBackground::OnCreate() {
    if (gameObject().parent()) myCam = gameObject().parent()->GetComponentInParent<engine::Camera>();
    myMR = GetComponent<engine::SpriteRenderer>();
    // An empty layer name leaves the renderer's own layer and order both untouched.
    if (myMR && !sortingLayer.empty()) {
        myMR->sortingLayer = korvex::SortingLayerIndex(sortingLayer);
        myMR->sortingOrder = sortingOrder;
    }
    listUVs = korvex::kQuadUVs;
}

void TiledBackground::Refresh() {
    if (!myCam) return;
    float s = myCam->orthographicSize;
    // lastCameraZoom starts at 0, so the first nonzero zoom sets the scale.
    if (s != lastCameraZoom) {
        lastCameraZoom = s;
        imageScale = {3 * s * korvex::Aspect(*myCam), 3 * s};
        transform().SetLocalScale(imageScale);
    }
    // Corners follow the quad's position: at (10, 0) with scale (6, 4) they run from (7, -2) to
    // (13, 2).
    engine::Vec2 at = transform().position2D();
    float a = at.x - imageScale.x / 2, b = at.y - imageScale.y / 2;
    listUVs = {{{a, b}, {a + imageScale.x, b}, {a, b + imageScale.y}, {a + imageScale.x, b + imageScale.y}}};
}

void TiledBackground::OnFrame() {
    if (updateType == 0) Refresh();
}

void TiledBackground::OnLateFrame() {
    if (updateType == 1) Refresh();
}

void TiledBackground::OnPhysicsStep() {
    if (updateType == 2) Refresh();
}

}  // namespace VelmorLib::UI
