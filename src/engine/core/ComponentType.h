#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;
struct FieldInfo;  // engine/content/Fields.h

/// Run-time description of a component type: how to make one, its designer fields
/// (set from content) and the methods content may call by name (animation events,
/// interface callbacks). Built once per type by the component registry.
struct ComponentType {
    std::string name;
    std::function<std::shared_ptr<Component>()> create;
    std::vector<std::shared_ptr<const FieldInfo>> fields;
    std::map<std::string, std::function<void(Component&)>, std::less<>> methods;
    /// The registered base type whose fields and methods this one inherits.
    const ComponentType* base = nullptr;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const std::function<void(Component&)>* FindMethod(std::string_view methodName) const;

    /// Sets a component's descriptor (the registry's factories and content loading do).
    static void Assign(Component& component, const ComponentType* type);
};

/// Finds the registered descriptor of a component added in code; set by the content layer.
inline const ComponentType* (*g_componentTypeLookup)(const Component&) = nullptr;

}  // namespace engine
