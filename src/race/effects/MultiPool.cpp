/*
 * Keeps a stack of idle objects per template. GetObject pops one or makes a new one, and
 * ReturnObject switches an object off and pushes it back.
 */
#include "race/effects/MultiPool.h"

#include "engine/content/ObjectTemplate.h"
#include "engine/core/Context.h"

namespace korvex {

struct MultiPool::Statics {
    engine::Ref<MultiPool> ST;
};

auto MultiPool::ST() -> engine::Ref<MultiPool>& {
    return engine::EngineState<Statics>().ST;
}

void MultiPool::OnCreate() {
    ST() = RefTo<MultiPool>();
    // The lists are sized once here, so the templates must be set before creation; ids beyond them
    // are refused.
    objectPools.assign(pooledTemplates.size(), {});
}

void MultiPool::OnDestroy() {
    if (ST().Get() == this) ST() = {};
}

engine::GameObject* MultiPool::GetObject(int id) {
    if (id < 0 || static_cast<size_t>(id) >= objectPools.size()) return nullptr;
    auto& pool = objectPools[static_cast<size_t>(id)];
    while (!pool.empty()) {
        engine::Ref<engine::GameObject> last = pool.back();
        pool.pop_back();
        // An idle object may have been destroyed meanwhile; its dead reference is dropped and the
        // next one tried.
        if (engine::GameObject* object = last.Get()) {
            object->SetActive(true);
            return object;
        }
    }
    auto made = engine::Instantiate(pooledTemplates[static_cast<size_t>(id)], &gameObject());
    return made ? made.value() : nullptr;
}

void MultiPool::ReturnObject(int id, engine::GameObject& object) {
    if (id < 0 || static_cast<size_t>(id) >= objectPools.size()) return;
    object.SetActive(false);
    // Neither the id nor an earlier return is checked: give back each object once, under the id it
    // came from.
    objectPools[static_cast<size_t>(id)].push_back(object.RefTo());
}

}  // namespace korvex
