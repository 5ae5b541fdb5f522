#pragma once

#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

namespace engine {

/// The rule for process-wide managers: the first instance is kept and survives scene changes;
/// a later copy (the next scene brings its own) destroys its whole object. Call it from OnCreate,
/// with the manager's `static Ref<T> Instance`:
///     void OnCreate() override { if (!ClaimSingleton(Instance, *this)) return; ... }
/// Returns true when `self` is the instance (again, if it already was).
template <typename T>
bool ClaimSingleton(Ref<T>& instance, T& self) {
    static_assert(std::is_base_of_v<Component, T>, "singletons are components");
    T* current = instance.Get();
    if (current == &self) return true;
    // One that is already on its way out (destroyed this frame) gives way to the newcomer.
    if (current && !current->IsPendingDestroy()) {
        Destroy(&self.gameObject());
        return false;
    }
    instance = self.template RefTo<T>();
    Engine::Current().KeepAcrossScenes(self.gameObject());
    return true;
}

}  // namespace engine
