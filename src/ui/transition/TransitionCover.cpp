#include "ui/transition/TransitionCover.h"

#include <algorithm>

namespace VelmorLib::Transitions {

void TransitionCover::OnLateFrame() {
    engine::Animator* playing = animator.Get();
    if (!playing) return;
    // Late, so the value drawn is the one of the playhead after this frame's advance.
    if (engine::CanvasGroup* target = group.Get())
        if (auto alpha = playing->GetCurveValue("alpha")) target->alpha = std::clamp(*alpha, 0.0f, 1.0f);
    if (engine::UiImage* target = image.Get())
        if (auto fill = playing->GetCurveValue("fill")) target->fillAmount = std::clamp(*fill, 0.0f, 1.0f);
}

}  // namespace VelmorLib::Transitions
