#pragma once

#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace korvex {

/// Keeps the scene's camera and background controller at hand for whoever needs them.
class ReferenceHolder : public engine::Component {
public:
    static engine::Ref<ReferenceHolder>& ST();
    /// The scene's camera, taken when the holder is created.
    static engine::Ref<engine::Camera>& gameCamera();
    /// The background controller, which registers itself.
    static engine::Ref<engine::Component>& parallaxController();

protected:
    void OnCreate() override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
