#pragma once

// What a component, settings asset or value struct needs to declare its designer fields. Reading
// them from JSON lives in FieldCodecs.h, which only registration and loading code include.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/ForEachMacro.h"
#include "engine/content/Result.h"
#include "engine/core/ComponentType.h"

namespace engine {

class Component;
class GameObject;
class ObjectTemplate;
class ReadContext;
class CopyContext;

/// One designer field of a component, settings asset or value struct: content sets it by
/// name, cloning copies it.
struct FieldInfo {
    explicit FieldInfo(std::string fieldName) : name(std::move(fieldName)) {}
    virtual ~FieldInfo() = default;

    std::string name;

    /// Reads `value` into the field. `owner` is the Component* for components, else the struct itself.
    virtual Result<void> Read(void* owner, const nlohmann::json& value, ReadContext& ctx) const = 0;
    /// Copies the field between two owners of the same type, remapping refs through `ctx`.
    virtual void Copy(const void* from, void* to, const CopyContext& ctx) const = 0;
};

using FieldList = std::vector<std::shared_ptr<const FieldInfo>>;

/// Object references are bound once the whole tree is built, so they may point forward.
class RefResolver {
public:
    /// Returns an empty string when `target` fits, else what is wrong with it.
    using Bind = std::function<std::string(GameObject& target)>;
    virtual ~RefResolver() = default;
    /// Queues a reference to `path` read at `at`; bound after the tree is complete.
    virtual void Defer(const ReadContext& at, std::string path, Bind bind) = 0;
};

/// Where a value being read sits (for error messages) and where its object refs go.
class ReadContext {
public:
    std::string file;              ///< content file as shown in messages, e.g. "content/scenes/demo.json"
    std::string objectPath;        ///< empty outside object trees (settings assets)
    std::string component;         ///< component type name; empty for the object's own keys
    std::string field;             ///< "speed", "skills.jump", "points[2]"
    GameObject* holder = nullptr;  ///< the object "." refers to
    RefResolver* refs = nullptr;   ///< null where object refs are not allowed

    /// "file: object "A/B", component "C", field "f"", leaving out what is not set.
    std::string Location() const;
    /// The failure `what` at this location.
    Failure Fail(std::string_view what) const;
};

/// Extends the field path for the lifetime of the scope ("skills" + "jump" = "skills.jump").
class FieldScope {
public:
    FieldScope(ReadContext& ctx, std::string_view name);
    /// An element of a list: "points" + 2 = "points[2]".
    FieldScope(ReadContext& ctx, size_t index);
    ~FieldScope() { ctx_.field.resize(size_); }
    FieldScope(const FieldScope&) = delete;
    FieldScope& operator=(const FieldScope&) = delete;

private:
    ReadContext& ctx_;
    size_t size_;
};

/// Maps objects of an original tree to their copies while cloning; refs to anything outside
/// the copied tree keep pointing where they pointed.
class CopyContext {
public:
    virtual ~CopyContext() = default;
    /// The copy of `original`, or null when it is outside the copied tree.
    virtual GameObject* MapObject(const GameObject* original) const = 0;
    virtual Component* MapComponent(const Component* original) const = 0;
};

/// Reads and copies one field type. Add one for a type of your own in its header, declaring
/// Read there and defining it in a .cpp; ours (FieldCodecs.h) cover bool, integers, float, double,
/// std::string, Vec2, Vec3, Color, ENGINE_ENUM enums, std::vector, std::array, structs with
/// ENGINE_FIELDS, Ref, AssetRef and ObjectTemplateRef.
template <typename T>
struct FieldCodec {
    static_assert(sizeof(T) == 0,
                  "no content codec for this field type: give it ENGINE_FIELDS, ENGINE_ENUM or a FieldCodec");
};

/// Codecs of plain values copy by assignment.
template <typename T>
struct PlainCopy {
    static void Copy(const T& from, T& to, const CopyContext&) { to = from; }
};

namespace detail {

template <typename T>
concept DeclaresFields = requires {
    typename T::EngineFieldsOwner;
    { T::EngineTypeName() } -> std::convertible_to<const char*>;
};
/// ENGINE_FIELDS was written in T itself, not only inherited from a base.
template <typename T>
concept OwnsFieldList = DeclaresFields<T> && std::is_same_v<typename T::EngineFieldsOwner, T>;

/// The type's C++ name as messages show it.
std::string DemangledName(const std::type_info& type);

}  // namespace detail

/// The names of an enum's values, as content spells them.
template <typename E>
struct EnumNames {
    std::string_view typeName;
    std::vector<std::pair<E, std::string_view>> values;
};

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { EngineEnumNames(e) } -> std::same_as<const EnumNames<E>&>;
};

/// The name content gives `value` ("Bomb"); empty for a value the enum does not name.
template <NamedEnum E>
std::string_view EnumName(E value) {
    for (const auto& [v, name] : EngineEnumNames(E{}).values)
        if (v == value) return name;
    return {};
}

/// A settings asset (a plain struct with ENGINE_FIELDS) by address, e.g. {"asset": "settings/physics"}.
/// Resolved when the content holding it is loaded; settings assets live until the process ends.
template <typename T>
class AssetRef {
public:
    AssetRef() = default;
    AssetRef(std::string address, const T* asset) : address_(std::move(address)), asset_(asset) {}

    const T* Get() const { return asset_; }
    const T* operator->() const { return asset_; }
    const T& operator*() const { return *asset_; }
    explicit operator bool() const { return asset_ != nullptr; }
    const std::string& address() const { return address_; }

private:
    std::string address_;
    const T* asset_ = nullptr;
};

/// An object template by address ("templates/Crate" or {"template": "templates/Crate"}),
/// instantiated later with engine::Instantiate.
class ObjectTemplateRef {
public:
    ObjectTemplateRef() = default;
    explicit ObjectTemplateRef(std::string address, const ObjectTemplate* resolved = nullptr)
        : address_(std::move(address)), resolved_(resolved) {}

    const std::string& address() const { return address_; }
    explicit operator bool() const { return !address_.empty(); }
    /// The template; a template that refers to itself is looked up here on first use.
    Result<const ObjectTemplate*> Get() const;

private:
    std::string address_;
    const ObjectTemplate* resolved_ = nullptr;
};

/// What ENGINE_METHODS fills: method name to a call on a component of the declaring type.
using MethodTable = decltype(ComponentType::methods);

}  // namespace engine

// ---------------------------------------------------------------------------------------------
// Declaring fields and methods

/// Declares the designer fields of a component, settings asset or value struct, once, next to
/// the members: ENGINE_FIELDS(Spinner, speed, target). Place it in a public section.
// A template, so that only the code that reads content (which calls it with its visitor)
// compiles the readers of every field type.
#define ENGINE_FIELDS(Type, ...)                                                      \
    using EngineFieldsOwner = Type;                                                   \
    static constexpr const char* EngineTypeName() {                                   \
        return #Type;                                                                 \
    }                                                                                 \
    template <typename EngineFieldVisitor>                                            \
    static void EngineVisitFields([[maybe_unused]] EngineFieldVisitor& engineVisit) { \
        ENGINE_FOR_EACH(ENGINE_PP_FIELD, Type, __VA_ARGS__)                           \
    }
#define ENGINE_PP_FIELD(Type, member) engineVisit(#member, &Type::member);

/// Declares an enum whose values content names: ENGINE_ENUM(Mode, Walk, Run). Namespace scope only.
#define ENGINE_ENUM(Name, ...)       \
    enum class Name { __VA_ARGS__ }; \
    ENGINE_ENUM_NAMES(Name, __VA_ARGS__)

/// Names the values of an enum declared elsewhere (e.g. with explicit values), in its namespace.
#define ENGINE_ENUM_NAMES(Name, ...)                                                 \
    [[maybe_unused]] inline const ::engine::EnumNames<Name>& EngineEnumNames(Name) { \
        static const ::engine::EnumNames<Name> engineNames{                          \
            #Name, {ENGINE_FOR_EACH(ENGINE_PP_ENUM_ENTRY, Name, __VA_ARGS__)}};      \
        return engineNames;                                                          \
    }
#define ENGINE_PP_ENUM_ENTRY(Name, value) {Name::value, #value},

/// Declares the void() methods of a component that content may call by name (animation
/// events, interface callbacks): ENGINE_METHODS(Spinner, Spin). Place it in a public section.
#define ENGINE_METHODS(Type, ...)                                                     \
    using EngineMethodsOwner = Type;                                                  \
    static void EngineMethodList([[maybe_unused]] ::engine::MethodTable& engineOut) { \
        ENGINE_FOR_EACH(ENGINE_PP_METHOD, Type, __VA_ARGS__)                          \
    }
#define ENGINE_PP_METHOD(Type, method) \
    engineOut.emplace(#method, [](::engine::Component& c) { static_cast<Type&>(c).method(); });
