/*
 * Passes a component's switching and routine requests on to the current engine, while the
 * destructor reports to the engine that created the component. SetEnabled runs no hook itself; the
 * engine compares states and decides.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"

namespace engine {

Component::~Component() {
    // Its object was dropped outside any scene without Destroy: the engine must not keep it.
    if (engine_ && !destroyed_) engine_->ForgetComponent(*this);
}

Transform& Component::transform() const {
    return owner_->transform();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !pendingDestroy_;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before OnCreate only the flag is stored. The activation reads it later through
    // isActiveAndEnabled, so a component disabled early still gets OnCreate but no OnEnable.
    if (!created_ || destroyed_) return;
    if (Engine* e = Engine::CurrentOrNull()) e->ComponentEffectiveChanged(*this, isActiveAndEnabled());
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!owner_ || !owner_->activeInHierarchy() || pendingDestroy_) {
        Log::Warning("Routine not started: '" + (owner_ ? owner_->name() : std::string("?")) +
                     "' is inactive or being destroyed");
        return {};
    }
    return Engine::Current().routines().Start(std::move(routine), this);
}

void Component::StopRoutine(const RoutineHandle& handle) {
    // With no engine alive there is no scheduler to ask, so the call does nothing.
    if (Engine* e = Engine::CurrentOrNull()) e->routines().Stop(handle);
}

void Component::StopAllRoutines() {
    if (Engine* e = Engine::CurrentOrNull()) e->routines().StopOwnedBy(this);
}

}  // namespace engine
