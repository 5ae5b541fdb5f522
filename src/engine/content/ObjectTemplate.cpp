/*
 * Makes instances by copying a template's prototype, adjusting the copy while it is still
 * detached, and attaching it as the last step. Overrides are applied first and their references
 * bound second, since applying them is what queues the references. A failure in any step before
 * the attach returns early, so the copy is dropped without entering a scene. The overloads taking
 * a reference load the template and forward to those taking the template itself.
 */
#include "engine/content/ObjectTemplate.h"

#include "engine/content/Clone.h"
#include "engine/content/ObjectBuilder.h"

namespace engine {

namespace {

Result<std::shared_ptr<GameObject>> BuildInstance(const ObjectTemplate& objectTemplate,
                                                  const nlohmann::json* overrides) {
    auto copy = CloneDetached(objectTemplate.prototype());
    // Hands back a failed copy and a copy without overrides alike; below this line both the copy
    // and the overrides exist.
    if (!copy || !overrides) return copy;
    // Refs in runtime overrides can only name objects of the new instance itself.
    detail::TreeBuilder builder("overrides for " + objectTemplate.file());
    builder.AnchorAt(copy.value().get());
    auto applied = builder.ApplyOverrides(*copy.value(), *overrides, copy.value()->name());
    if (!applied) return Failure(applied.error());
    auto refs = builder.ResolveRefs();
    if (!refs) return Failure(refs.error());
    return copy;
}

}  // namespace

Result<GameObject*> Instantiate(const ObjectTemplate& objectTemplate, GameObject* parent,
                                const nlohmann::json* overrides) {
    auto copy = BuildInstance(objectTemplate, overrides);
    if (!copy) return Failure(copy.error());
    return detail::AttachInstance(std::move(copy.value()), parent);
}

Result<GameObject*> Instantiate(const ObjectTemplateRef& objectTemplate, GameObject* parent,
                                const nlohmann::json* overrides) {
    auto loaded = objectTemplate.Get();
    if (!loaded) return Failure(loaded.error());
    return Instantiate(*loaded.value(), parent, overrides);
}

Result<GameObject*> Instantiate(const ObjectTemplate& objectTemplate, Vec2 position, float rotation,
                                GameObject* parent) {
    auto copy = BuildInstance(objectTemplate, nullptr);
    if (!copy) return Failure(copy.error());
    Transform& t = copy.value()->transform();
    if (parent) {
        // The transform is set relative to the parent, so the world pose is converted first: a
        // rotation of 90 under a parent turned 30 is stored as 60.
        t.SetLocalPosition(parent->transform().InverseTransformPoint(position));
        t.SetLocalRotation(rotation - parent->transform().rotation());
    } else {
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
    }
    return detail::AttachInstance(std::move(copy.value()), parent);
}

Result<GameObject*> Instantiate(const ObjectTemplateRef& objectTemplate, Vec2 position, float rotation,
                                GameObject* parent) {
    auto loaded = objectTemplate.Get();
    if (!loaded) return Failure(loaded.error());
    return Instantiate(*loaded.value(), position, rotation, parent);
}

}  // namespace engine
