/*
 * Keeps the table of component types, which is filled by registration and then searched by name or
 * by C++ class. Add stores each accepted descriptor once and indexes it under both keys, and the
 * lookups return borrowed pointers into that storage. The free functions at the end pass queries
 * from code such as the field readers on to the one shared registry.
 */
#include "engine/content/ComponentRegistry.h"

#include "engine/platform/Log.h"

namespace engine {

void ComponentType::Assign(Component& component, const ComponentType* type) {
    component.type_ = type;
}

ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry* registry = [] {
        // The first Get() call installs this hook; until then nothing here has set
        // g_componentTypeLookup.
        g_componentTypeLookup = [](const Component& c) { return Get().TypeOf(typeid(c)); };
        // Never destroyed: components built from it may outlive static destruction order.
        return new ComponentRegistry();
    }();
    return *registry;
}

// Takes ownership of the descriptor. Every check comes before the first insertion, so a refused
// type leaves the registry unchanged and its descriptor is destroyed on return.
const ComponentType* ComponentRegistry::Add(std::unique_ptr<ComponentType> type, const std::type_info& id,
                                            const std::type_info* base) {
    if (byName_.count(type->name)) {
        Log::Error("component type \"" + type->name + "\" is registered twice");
        return nullptr;
    }
    if (byId_.count(id)) {
        Log::Error("component class " + detail::DemangledName(id) + " is registered twice (now as \"" +
                   type->name + "\", before as \"" + byId_.at(id)->name + "\")");
        return nullptr;
    }
    if (base) {
        // The base must already be present, so a chain runs from later to earlier registrations
        // and cannot loop back on itself in IsA.
        type->base = TypeOf(*base);
        if (!type->base) {
            Log::Error("component type \"" + type->name + "\": its base " + detail::DemangledName(*base) +
                       " must be registered first");
            return nullptr;
        }
    }
    const ComponentType* raw = type.get();
    types_.push_back(std::move(type));
    byName_.emplace(raw->name, raw);
    byId_.emplace(id, raw);
    return raw;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::TypeOf(std::type_index type) const {
    auto it = byId_.find(type);
    return it == byId_.end() ? nullptr : it->second;
}

// A descriptor stamped by Assign wins. Otherwise typeid finds the dynamic class, which gives null
// when that class was not registered.
const ComponentType* ComponentRegistry::TypeOf(const Component& component) const {
    if (component.Type()) return component.Type();
    return TypeOf(typeid(component));
}

std::vector<const ComponentType*> ComponentRegistry::All() const {
    std::vector<const ComponentType*> all;
    for (auto& t : types_) all.push_back(t.get());
    return all;
}

bool ComponentRegistry::IsA(const ComponentType* type, const ComponentType* base) {
    // Starting at the type itself makes IsA(t, t) true; a null type or a null base gives false.
    for (const ComponentType* t = type; t; t = t->base)
        if (t == base) return true;
    return false;
}

std::string_view ComponentTypeName(const ComponentType& type) {
    return type.name;
}

namespace detail {

const ComponentType* FindComponentType(std::string_view name) {
    return ComponentRegistry::Get().Find(name);
}

const ComponentType* ComponentTypeOf(const std::type_info& type) {
    return ComponentRegistry::Get().TypeOf(type);
}

bool ComponentIsA(const Component& component, const ComponentType& type) {
    return ComponentRegistry::IsA(ComponentRegistry::Get().TypeOf(component), &type);
}

}  // namespace detail

}  // namespace engine
