#pragma once

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiImage.h"

namespace VelmorLib::Transitions {

/// Shows a cover's animation: the playing state's curve "alpha" fades `group`, its curve "fill"
/// grows `image` (a wipe). A state without a curve leaves that value as it is.
class TransitionCover : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::CanvasGroup> group;
    engine::Ref<engine::UiImage> image;
    ENGINE_FIELDS(TransitionCover, animator, group, image)

protected:
    void OnLateFrame() override;
};

}  // namespace VelmorLib::Transitions
