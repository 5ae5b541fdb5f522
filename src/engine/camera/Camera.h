#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/View.h"

namespace engine {

/// The orthographic camera the world is drawn through. It looks at its object's position; a
/// CameraBrain on the same object moves it to the best virtual camera. Every frame, after
/// everything moved (OnLateFrame), the main camera writes the render system's view and clear colour.
/// Works without a render system: conversions then assume a 1280x720 viewport.
class Camera final : public Component {
public:
    /// Half the visible height in world units; the width follows the viewport's aspect.
    float orthographicSize = 5;
    /// What the frame is cleared to behind the world.
    Color backgroundColor{0.53f, 0.74f, 0.89f, 1};
    ENGINE_FIELDS(Camera, orthographicSize, backgroundColor)

    Camera() = default;
    ~Camera() override;

    /// The camera the world is drawn through: the earliest enabled one still enabled, or null.
    static Camera* Main();

    /// The view this camera shows now, over the render system's viewport when there is one.
    View view() const;
    /// A pixel of the frame (y down) to the world point under it.
    Vec2 ScreenToWorld(Vec2 px) const;
    /// A world point to its pixel on the frame.
    Vec2 WorldToScreen(Vec2 world) const;

    /// Writes this camera's view to the current render system now (the main camera does it on
    /// its own each frame; call it after moving the camera outside the frame loop).
    void Apply() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    bool listed_ = false;
};

}  // namespace engine
