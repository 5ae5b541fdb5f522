#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class SpriteRenderer;
}

namespace korvex {

/// Sorting layers have no names in our renderer; this is where "Background" draws, behind the course.
inline constexpr int kBackgroundSortingLayer = -100;
/// The sorting layer a name stands for: "Background", "Default", or a number.
int SortingLayerIndex(const std::string& name);

/// c - (c - originalPos) * direction * factor, component by component, with c the camera's
/// position: factor 0 rides with the camera, factor 1 with direction (1, 1) stays in place.
engine::Vec2 ParallaxPosition(engine::Vec2 camera, engine::Vec2 originalPos, engine::Vec2 direction,
                              float factor);

/// A scenery layer that moves with the camera by `factor`, moved after the frame's updates.
class ParallaxElement : public engine::Component {
public:
    float factor = 1;
    engine::Vec2 direction{1, 1};
    /// Where it stood before its first frame.
    engine::Vec2 originalPos;
    ENGINE_FIELDS(ParallaxElement, factor, direction)

protected:
    void OnStart() override;
    void OnLateFrame() override;
};

/// The camera-filling background quad: sets the camera's zoom for the screen's shape and draws
/// behind everything. Its world-anchored texture step is not used by the game.
class BGParallax : public engine::Component {
public:
    float repeatScale = 1;
    ENGINE_FIELDS(BGParallax, repeatScale)

    /// Found before the first frame: the camera of a parent, the renderer of the quad.
    engine::Camera* myCam = nullptr;
    engine::SpriteRenderer* myMF = nullptr;
    std::array<engine::Vec2, 4> listUVs{};
    engine::Vec2 imageScale;
    float lastCameraZoom = 0;

    /// The zoom a camera of `aspect` (width / height) gets: 8 on wide screens, more on narrow ones.
    static float OrthographicSizeFor(float aspect);

protected:
    void OnStart() override;
};

}  // namespace korvex

namespace VelmorLib::Parallax {

ENGINE_ENUM(UpdateMode, Normal, Fixed, Late)

/// A scenery layer that moves with the camera by `factor`, plus `offset`, at the moment
/// `updateMode` picks.
class ParallaxElement : public engine::Component {
public:
    float factor = 1;
    engine::Vec2 direction{1, 1};
    engine::Vec2 offset;
    engine::Vec2 originalPos;
    UpdateMode updateMode = UpdateMode::Normal;
    ENGINE_FIELDS(ParallaxElement, factor, direction, offset, updateMode)

    void UpdatePosition();

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnLateFrame() override;
};

/// One layer's settings in a ParallaxBackground.
struct ParallaxLayer {
    float factor = 1;
    engine::Vec2 direction{1, 1};
    engine::Vec2 offset;
    ENGINE_FIELDS(ParallaxLayer, factor, direction, offset)
};

/// Layer settings kept with a background; the elements do the moving.
class ParallaxBackground : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> parallaxLayers;
    std::vector<ParallaxLayer> layerData;
    ENGINE_FIELDS(ParallaxBackground, parallaxLayers, layerData)
};

}  // namespace VelmorLib::Parallax

namespace VelmorLib::UI {

/// A quad three times the camera's view whose texture stays fixed to the world.
class TiledBackground : public engine::Component {
public:
    std::string sortingLayer;
    int sortingOrder = 0;
    /// 0 every frame, 1 after the frame's updates, 2 every physics step.
    int updateType = 0;
    ENGINE_FIELDS(TiledBackground, sortingLayer, sortingOrder, updateType)

    engine::Camera* myCam = nullptr;
    engine::SpriteRenderer* myMR = nullptr;
    /// Texture coordinates of vertices 0..3.
    std::array<engine::Vec2, 4> listUVs{};
    engine::Vec2 imageScale;
    float lastCameraZoom = 0;

    void Refresh();

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnLateFrame() override;
    void OnPhysicsStep() override;
};

}  // namespace VelmorLib::UI
