#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/content/FieldCodecs.h"
#include "engine/content/Fields.h"
#include "engine/core/ComponentType.h"

namespace engine {

namespace detail {
template <typename T>
concept DeclaresMethods = requires {
    typename T::EngineMethodsOwner;
};
/// ENGINE_METHODS was written in T itself, not only inherited from a base.
template <typename T>
concept OwnsMethodList = DeclaresMethods<T> && std::is_same_v<typename T::EngineMethodsOwner, T>;
template <typename T>
concept InheritsFieldList = DeclaresFields<T> && !OwnsFieldList<T>;
}  // namespace detail

/// The component types content can name. Each module registers its types in one function
/// called at start-up (RegisterPhysicsComponents(r), ...): registration from static
/// initialisers would be dropped by the linker from our static library.
/// @warning Register everything before the first load: loading threads read the registry unlocked.
class ComponentRegistry {
public:
    ComponentRegistry() = default;
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    /// The process-wide registry content loading uses.
    static ComponentRegistry& Get();

    /// Registers T under `name`; `Base` is a registered base whose fields and methods T inherits.
    /// Returns null (and logs why) when the name or the type is taken or Base is not registered.
    template <typename T, typename Base = void>
    const ComponentType* Register(std::string name);

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* TypeOf(std::type_index type) const;
    /// The component's descriptor, from Type() or else by its dynamic type.
    const ComponentType* TypeOf(const Component& component) const;
    /// Every registered type in registration order.
    std::vector<const ComponentType*> All() const;

    /// Whether `type` is `base` or registered as derived from it.
    static bool IsA(const ComponentType* type, const ComponentType* base);

private:
    const ComponentType* Add(std::unique_ptr<ComponentType> type, const std::type_info& id,
                             const std::type_info* base);

    std::vector<std::unique_ptr<ComponentType>> types_;
    std::map<std::string, const ComponentType*, std::less<>> byName_;
    std::unordered_map<std::type_index, const ComponentType*> byId_;
};

template <typename T, typename Base>
const ComponentType* ComponentRegistry::Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>, "only components are registered");
    static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T>, "Base must be a base class of T");
    if constexpr (detail::InheritsFieldList<T>)
        static_assert(std::is_base_of_v<typename T::EngineFieldsOwner, T>,
                      "ENGINE_FIELDS names a type that is not this class or a base of it");

    auto type = std::make_unique<ComponentType>();
    type->name = std::move(name);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        type->create = [descriptor = type.get()] {
            std::shared_ptr<Component> c = std::make_shared<T>();
            ComponentType::Assign(*c, descriptor);
            return c;
        };
    }
    // A class without its own lists inherits its base's; those come through `base`, not copies.
    if constexpr (detail::OwnsFieldList<T>) type->fields = FieldListOf<T>();
    if constexpr (detail::OwnsMethodList<T>) T::EngineMethodList(type->methods);
    const std::type_info* base = nullptr;
    if constexpr (!std::is_void_v<Base>) base = &typeid(Base);
    return Add(std::move(type), typeid(T), base);
}

}  // namespace engine
