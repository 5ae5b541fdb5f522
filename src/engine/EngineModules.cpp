#include "engine/EngineModules.h"

#include <mutex>
#include <unordered_set>

#include "engine/EngineComponents.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/physics/PhysicsSettings.h"

namespace engine {

Result<void> InitModules(std::initializer_list<RegisterTypesFn> subsystems) {
    // The registry refuses a type twice, and a tool may ask for fewer subsystems than a test
    // process that later asks for all of them.
    static std::mutex mutex;
    static std::unordered_set<RegisterTypesFn> registered;
    {
        std::lock_guard lock(mutex);
        auto& registry = ComponentRegistry::Get();
        if (registered.insert(&RegisterEngineComponents).second) RegisterEngineComponents(registry);
        for (RegisterTypesFn subsystem : subsystems)
            if (registered.insert(subsystem).second) subsystem(registry);
    }
    return PhysicsSettings::Load();
}

}  // namespace engine
