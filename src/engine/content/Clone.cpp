/*
 * Copies a live object tree in two passes. CopyStructure builds the new objects and components
 * from the root down and records which copy stands for which original; CloneDetached then copies
 * the registered fields with that record at hand, so refs within the tree move to the copies.
 * Clone passes the finished tree to detail::AttachInstance, so a failed copy never reaches the
 * scene.
 */
#include "engine/content/Clone.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {

// Tells the field codecs what an original became. Null means it was not copied, and a component
// ref then keeps its original target.
class CloneMap final : public CopyContext {
public:
    GameObject* MapObject(const GameObject* original) const override {
        auto it = objects.find(original);
        return it == objects.end() ? nullptr : it->second;
    }
    Component* MapComponent(const Component* original) const override {
        auto it = components.find(original);
        return it == components.end() ? nullptr : it->second;
    }

    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;
    // Pairs in creation order, parents before children, which the hash maps above would not keep.
    std::vector<std::pair<const Component*, Component*>> order;
};

std::string PathOf(const GameObject& o) {
    return o.parent() ? PathOf(*o.parent()) + "/" + o.name() : o.name();
}

// Structure first, fields after: a field may point at any object of the tree, and the
// whole map must exist before refs are remapped.
Result<std::shared_ptr<GameObject>> CopyStructure(const GameObject& original, CloneMap& map) {
    auto copy = GameObject::Create(original.name());
    copy->SetTag(original.tag());
    copy->SetLayer(original.layer());
    copy->SetActive(original.activeSelf());
    const Transform& t = original.transform();
    copy->transform().SetLocalPosition(t.localPosition());
    copy->transform().SetLocalRotation(t.localRotation());
    copy->transform().SetLocalScale(t.localScale());
    map.objects.emplace(&original, copy.get());

    for (auto& c : original.components()) {
        // A skipped component gets no map entry, so a copied ref to it still points at the
        // original.
        if (c->IsPendingDestroy()) continue;
        const Component& component = *c;
        const ComponentType* type = ComponentRegistry::Get().TypeOf(component);
        // create is empty for abstract types and those without a default constructor, so a
        // registered type can fail here too.
        if (!type || !type->create)
            return Failure("cannot copy object \"" + PathOf(original) + "\": its " +
                           detail::DemangledName(typeid(component)) + " is not a registered component type");
        std::shared_ptr<Component> fresh = type->create();
        fresh->SetEnabled(c->enabled());
        map.components.emplace(c.get(), fresh.get());
        map.order.emplace_back(c.get(), fresh.get());
        copy->AddComponent(std::move(fresh));
    }
    for (auto& child : original.children()) {
        if (child->IsPendingDestroy()) continue;
        auto childCopy = CopyStructure(*child, map);
        if (!childCopy) return childCopy;
        childCopy.value()->SetParent(copy.get(), false);
    }
    return copy;
}

}  // namespace

Result<std::shared_ptr<GameObject>> CloneDetached(const GameObject& original) {
    CloneMap map;
    auto root = CopyStructure(original, map);
    if (!root) return root;
    // A descriptor lists its own type's fields alone, so the walk up base picks up the inherited
    // ones. Both pointers must become void* as Component*, because the codecs cast them back
    // through that type.
    for (auto& [from, to] : map.order)
        for (const ComponentType* t = to->Type(); t; t = t->base)
            for (auto& field : t->fields)
                field->Copy(static_cast<const void*>(from), static_cast<void*>(to), map);
    return root;
}

Result<GameObject*> Clone(const GameObject& original, GameObject* parent) {
    auto copy = CloneDetached(original);
    if (!copy) return Failure(copy.error());
    return detail::AttachInstance(std::move(copy.value()), parent);
}

namespace detail {

Result<GameObject*> AttachInstance(std::shared_ptr<GameObject> object, GameObject* parent) {
    GameObject* raw = object.get();
    if (parent) {
        raw->SetParent(parent, false);
        return raw;
    }
    Engine* engine = Engine::CurrentOrNull();
    // The failure drops this function's handle, and the tree goes with it unless someone else
    // holds one.
    if (!engine) return Failure("no engine is running to take \"" + raw->name() + "\"");
    engine->activeScene().AddRoot(std::move(object));
    return raw;
}

}  // namespace detail

}  // namespace engine
