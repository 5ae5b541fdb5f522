/*
 * On creation, publishes itself and the scene's camera through static references.
 */
#include "race/ReferenceHolder.h"

#include "engine/core/Engine.h"

namespace korvex {

void ReferenceHolder::OnCreate() {
    ST = RefTo<ReferenceHolder>();
    engine::Camera* camera = engine::FindObjectOfType<engine::Camera>();
    // Without a camera the static is emptied, dropping any earlier one.
    gameCamera = camera ? camera->RefTo<engine::Camera>() : engine::Ref<engine::Camera>();
}

}  // namespace korvex
