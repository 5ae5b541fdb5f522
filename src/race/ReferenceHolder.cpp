/*
 * Keeps three references per engine and hands each out by mutable reference, so callers read and
 * assign the same slot; creating a holder fills two of them.
 */
#include "race/ReferenceHolder.h"

#include "engine/core/Context.h"
#include "engine/core/Engine.h"

namespace korvex {

struct ReferenceHolder::Statics {
    engine::Ref<ReferenceHolder> ST;
    engine::Ref<engine::Camera> gameCamera;
    engine::Ref<engine::Component> parallaxController;
};

auto ReferenceHolder::ST() -> engine::Ref<ReferenceHolder>& {
    return engine::EngineState<Statics>().ST;
}
auto ReferenceHolder::gameCamera() -> engine::Ref<engine::Camera>& {
    return engine::EngineState<Statics>().gameCamera;
}
auto ReferenceHolder::parallaxController() -> engine::Ref<engine::Component>& {
    return engine::EngineState<Statics>().parallaxController;
}

void ReferenceHolder::OnCreate() {
    ST() = RefTo<ReferenceHolder>();
    engine::Camera* camera = engine::FindObjectOfType<engine::Camera>();
    // Without a camera the slot is emptied, so a reference left from before does not linger.
    gameCamera() = camera ? camera->RefTo<engine::Camera>() : engine::Ref<engine::Camera>();
}

}  // namespace korvex
