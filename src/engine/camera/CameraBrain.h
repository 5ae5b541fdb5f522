#pragma once

#include <cstdint>

#include "engine/camera/CameraState.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

/// Drives the Camera on its object from the virtual cameras: each frame it takes the live one
/// with the highest priority (ties: the one enabled or raised last) and moves the camera onto it.
/// When that choice changes it blends position and size over `defaultBlend` seconds of game time,
/// easing in and out; the very first choice is a cut.
class CameraBrain final : public Component {
public:
    /// Seconds a blend between two virtual cameras takes; 0 cuts.
    float defaultBlend = 2;
    ENGINE_FIELDS(CameraBrain, defaultBlend)

    /// The virtual camera being shown (blended toward), or null when none is live.
    VirtualCamera* ActiveVirtualCamera() const { return active_.Get(); }
    bool IsBlending() const { return blending_; }
    /// How far the blend is, 0..1 before easing; 1 when not blending.
    float BlendProgress() const;
    /// What the camera was last moved to.
    const CameraState& output() const { return output_; }

    /// Picks, blends and moves the camera for this frame; runs once a frame whoever calls it
    /// first (its own late frame, or the camera's).
    void Tick();

protected:
    void OnEnable() override;
    void OnLateFrame() override;

private:
    VirtualCamera* Choose() const;
    CameraState CurrentPose() const;
    void Write(const CameraState& state);

    Ref<VirtualCamera> active_;
    Ref<VirtualCamera> blendFrom_;
    CameraState blendFromState_;
    CameraState output_;
    // Double: sixty float frame deltas fall short of the second they make.
    double blendElapsed_ = 0;
    float blendDuration_ = 0;
    bool blending_ = false;
    bool hasOutput_ = false;
    std::uint64_t tickedFrame_ = ~std::uint64_t{0};
};

}  // namespace engine
