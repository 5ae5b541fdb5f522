#include "engine/camera/CameraBrain.h"

#include "engine/camera/Camera.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Smoothstep: starts and ends at rest, so a cut never jerks the view.
float EaseInOut(float t) {
    t = math::Clamp01(t);
    return t * t * (3 - 2 * t);
}

bool Usable(const VirtualCamera* c) {
    return c && !c->IsPendingDestroy() && c->isActiveAndEnabled();
}
}  // namespace

float CameraBrain::BlendProgress() const {
    if (!blending_ || blendDuration_ <= 0) return 1;
    return math::Clamp01(static_cast<float>(blendElapsed_ / blendDuration_));
}

VirtualCamera* CameraBrain::Choose() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* c : VirtualCamera::Live()) {
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->liveSince() > best->liveSince()))
            best = c;
    }
    return best;
}

CameraState CameraBrain::CurrentPose() const {
    CameraState s{transform().position2D(), output_.orthographicSize};
    if (const Camera* cam = GetComponent<Camera>()) s.orthographicSize = cam->orthographicSize;
    return s;
}

void CameraBrain::Write(const CameraState& state) {
    output_ = state;
    hasOutput_ = true;
    transform().SetPosition(state.position);
    if (Camera* cam = GetComponent<Camera>()) cam->orthographicSize = state.orthographicSize;
}

void CameraBrain::Tick() {
    const std::uint64_t frame = Time::FrameCount();
    if (frame == tickedFrame_) return;
    tickedFrame_ = frame;

    for (VirtualCamera* c : VirtualCamera::Live()) c->UpdateState();
    VirtualCamera* chosen = Choose();

    if (chosen != active_.Get()) {
        if (hasOutput_ && chosen && defaultBlend > 0) {
            // Blending from a live camera keeps following it; an interrupted blend, or a camera
            // that is gone, starts from wherever the view is now.
            VirtualCamera* previous = active_.Get();
            blendFrom_ =
                !blending_ && Usable(previous) ? previous->RefTo<VirtualCamera>() : Ref<VirtualCamera>();
            blendFromState_ = CurrentPose();
            blendElapsed_ = 0;
            blendDuration_ = defaultBlend;
            blending_ = true;
        } else {
            blending_ = false;
        }
        active_ = chosen ? chosen->RefTo<VirtualCamera>() : Ref<VirtualCamera>();
    } else if (blending_) {
        blendElapsed_ += Time::Delta();
    }

    VirtualCamera* target = active_.Get();
    if (!target) {
        // Nothing to show: the view stays where it was.
        blending_ = false;
        return;
    }
    if (!blending_) {
        Write(target->State());
        return;
    }
    if (VirtualCamera* from = blendFrom_.Get(); Usable(from)) blendFromState_ = from->State();
    const float t = blendDuration_ > 0 ? static_cast<float>(blendElapsed_ / blendDuration_) : 1.0f;
    if (t >= 1) {
        blending_ = false;
        blendFrom_.Reset();
        Write(target->State());
        return;
    }
    Write(CameraState::Lerp(blendFromState_, target->State(), EaseInOut(t)));
}

void CameraBrain::OnEnable() {
    // Coming back after a pause in the brain's work is a fresh start: cut, don't blend from stale.
    hasOutput_ = false;
    blending_ = false;
    active_.Reset();
}

void CameraBrain::OnLateFrame() {
    Tick();
    if (const Camera* cam = GetComponent<Camera>(); cam && Camera::Main() == cam) cam->Apply();
}

}  // namespace engine
