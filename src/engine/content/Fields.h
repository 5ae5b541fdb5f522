#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/ForEachMacro.h"
#include "engine/content/Result.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

struct ComponentType;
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

/// Reads and copies one field type. Add one for types of your own; ours cover
/// bool, integers, float, double, std::string, Vec2, Vec3, Color, ENGINE_ENUM enums,
/// std::vector, std::array, structs with ENGINE_FIELDS, Ref, AssetRef and ObjectTemplateRef.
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
    { T::EngineFieldList() } -> std::same_as<FieldList>;
};
/// ENGINE_FIELDS was written in T itself, not only inherited from a base.
template <typename T>
concept OwnsFieldList = DeclaresFields<T> && std::is_same_v<typename T::EngineFieldsOwner, T>;

/// A plain struct with its own field list (components are read by the registry instead).
template <typename T>
concept ValueStruct = OwnsFieldList<T> && !std::is_base_of_v<Component, T>;
template <typename T>
concept WholeNumber = std::integral<T> && !std::is_same_v<T, bool>;
template <typename T>
concept Polymorphic = std::is_polymorphic_v<T>;

template <typename Owner>
Owner* FieldOwner(void* p) {
    if constexpr (std::is_base_of_v<Component, Owner>)
        return static_cast<Owner*>(static_cast<Component*>(p));
    else
        return static_cast<Owner*>(p);
}
template <typename Owner>
const Owner* FieldOwner(const void* p) {
    return FieldOwner<Owner>(const_cast<void*>(p));
}

/// Checks the JSON type and reads every key as a field (unknown keys are errors).
Result<void> ReadFieldObject(const nlohmann::json& value, void* owner, const FieldList& fields,
                             std::string_view typeName, ReadContext& ctx);
std::string JsonDescription(const nlohmann::json& value);
std::string DemangledName(const std::type_info& type);

// Implemented by the component registry and the content store.
const ComponentType* FindComponentType(std::string_view name);
const ComponentType* ComponentTypeOf(const std::type_info& type);
bool ComponentIsA(const Component& component, const ComponentType& type);

struct RefTarget {
    std::string path;
    std::string component;  // empty: the first component of the wanted type
};
/// Parses {"ref": path, "component": name}; an empty optional for null.
Result<std::optional<RefTarget>> ParseRef(const nlohmann::json& value, ReadContext& ctx,
                                          bool componentAllowed);
template <typename C>
Component* AsComponent(C* c) {
    return dynamic_cast<Component*>(c);
}

}  // namespace detail

/// Member `member` of `Owner` as a designer field (what ENGINE_FIELDS generates).
template <typename Owner, typename M>
class MemberField final : public FieldInfo {
public:
    MemberField(std::string fieldName, M Owner::*member) : FieldInfo(std::move(fieldName)), member_(member) {}

    Result<void> Read(void* owner, const nlohmann::json& value, ReadContext& ctx) const override {
        FieldScope scope(ctx, name);
        return FieldCodec<M>::Read(value, detail::FieldOwner<Owner>(owner)->*member_, ctx);
    }
    void Copy(const void* from, void* to, const CopyContext& ctx) const override {
        FieldCodec<M>::Copy(detail::FieldOwner<Owner>(from)->*member_,
                            detail::FieldOwner<Owner>(to)->*member_, ctx);
    }

private:
    M Owner::*member_;
};

template <typename Owner, typename M, typename C>
std::shared_ptr<const FieldInfo> MakeField(const char* name, M C::*member) {
    return std::make_shared<MemberField<Owner, M>>(name, static_cast<M Owner::*>(member));
}

// ---------------------------------------------------------------------------------------------
// Plain values

template <>
struct FieldCodec<bool> : PlainCopy<bool> {
    static Result<void> Read(const nlohmann::json& j, bool& out, ReadContext& ctx);
};
template <>
struct FieldCodec<float> : PlainCopy<float> {
    static Result<void> Read(const nlohmann::json& j, float& out, ReadContext& ctx);
};
template <>
struct FieldCodec<double> : PlainCopy<double> {
    static Result<void> Read(const nlohmann::json& j, double& out, ReadContext& ctx);
};
template <>
struct FieldCodec<std::string> : PlainCopy<std::string> {
    static Result<void> Read(const nlohmann::json& j, std::string& out, ReadContext& ctx);
};
template <>
struct FieldCodec<Vec2> : PlainCopy<Vec2> {
    static Result<void> Read(const nlohmann::json& j, Vec2& out, ReadContext& ctx);
};
/// [x, y, z], or [x, y] keeping z: 2D content rarely cares about depth.
template <>
struct FieldCodec<Vec3> : PlainCopy<Vec3> {
    static Result<void> Read(const nlohmann::json& j, Vec3& out, ReadContext& ctx);
};
/// [r, g, b, a] or [r, g, b] in 0..1, or "#rrggbbaa" / "#rrggbb".
template <>
struct FieldCodec<Color> : PlainCopy<Color> {
    static Result<void> Read(const nlohmann::json& j, Color& out, ReadContext& ctx);
};

namespace detail {
Result<void> ReadInteger(const nlohmann::json& j, int64_t min, uint64_t max, int64_t& outSigned,
                         uint64_t& outUnsigned, ReadContext& ctx);
}

/// Whole numbers only; values the type cannot hold are errors, not wrapped.
template <detail::WholeNumber T>
struct FieldCodec<T> : PlainCopy<T> {
    static Result<void> Read(const nlohmann::json& j, T& out, ReadContext& ctx) {
        int64_t s = 0;
        uint64_t u = 0;
        auto r = detail::ReadInteger(j, static_cast<int64_t>(std::numeric_limits<T>::min()),
                                     static_cast<uint64_t>(std::numeric_limits<T>::max()), s, u, ctx);
        if (!r) return r;
        out = std::is_signed_v<T> ? static_cast<T>(s) : static_cast<T>(u);
        return {};
    }
};

// ---------------------------------------------------------------------------------------------
// Enums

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

namespace detail {
std::string UnknownEnumValue(std::string_view typeName, std::string_view given,
                             const std::vector<std::string_view>& names);
}

template <NamedEnum E>
struct FieldCodec<E> : PlainCopy<E> {
    static Result<void> Read(const nlohmann::json& j, E& out, ReadContext& ctx) {
        const EnumNames<E>& names = EngineEnumNames(E{});
        if (!j.is_string())
            return ctx.Fail("expected a " + std::string(names.typeName) + " name, got " +
                            detail::JsonDescription(j));
        const auto& text = j.get_ref<const std::string&>();
        std::vector<std::string_view> all;
        for (auto& [value, name] : names.values) {
            if (name == text) {
                out = value;
                return {};
            }
            all.push_back(name);
        }
        return ctx.Fail(detail::UnknownEnumValue(names.typeName, text, all));
    }
};

/// The name content gives `value` ("Bomb"); empty for a value the enum does not name.
template <NamedEnum E>
std::string_view EnumName(E value) {
    for (const auto& [v, name] : EngineEnumNames(E{}).values)
        if (v == value) return name;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Containers and nested structs

template <typename T>
struct FieldCodec<std::vector<T>> {
    static Result<void> Read(const nlohmann::json& j, std::vector<T>& out, ReadContext& ctx) {
        if (!j.is_array()) return ctx.Fail("expected a list, got " + detail::JsonDescription(j));
        // Read in place: deferred refs point at the elements, which must not move afterwards.
        out.clear();
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            FieldScope scope(ctx, i);
            auto r = FieldCodec<T>::Read(j[i], out[i], ctx);
            if (!r) return r;
        }
        return {};
    }
    static void Copy(const std::vector<T>& from, std::vector<T>& to, const CopyContext& ctx) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) FieldCodec<T>::Copy(from[i], to[i], ctx);
    }
};

template <typename T, size_t N>
struct FieldCodec<std::array<T, N>> {
    static Result<void> Read(const nlohmann::json& j, std::array<T, N>& out, ReadContext& ctx) {
        if (!j.is_array()) return ctx.Fail("expected a list, got " + detail::JsonDescription(j));
        if (j.size() != N)
            return ctx.Fail("expected exactly " + std::to_string(N) + " elements, got " +
                            std::to_string(j.size()));
        for (size_t i = 0; i < N; ++i) {
            FieldScope scope(ctx, i);
            auto r = FieldCodec<T>::Read(j[i], out[i], ctx);
            if (!r) return r;
        }
        return {};
    }
    static void Copy(const std::array<T, N>& from, std::array<T, N>& to, const CopyContext& ctx) {
        for (size_t i = 0; i < N; ++i) FieldCodec<T>::Copy(from[i], to[i], ctx);
    }
};

/// A plain struct with its own ENGINE_FIELDS, read from a JSON object (keys it leaves out keep
/// their defaults).
template <detail::ValueStruct T>
struct FieldCodec<T> {
    static const FieldList& Fields() {
        static const FieldList fields = T::EngineFieldList();
        return fields;
    }
    static Result<void> Read(const nlohmann::json& j, T& out, ReadContext& ctx) {
        return detail::ReadFieldObject(j, &out, Fields(), T::EngineTypeName(), ctx);
    }
    static void Copy(const T& from, T& to, const CopyContext& ctx) {
        if constexpr (std::is_copy_assignable_v<T>) to = from;
        for (auto& f : Fields()) f->Copy(&from, &to, ctx);
    }
};

// ---------------------------------------------------------------------------------------------
// References to scene objects: {"ref": "Path/To/Object"} relative to the template or scene
// root, "." for the object holding the field, "./Child" below it; null for none.

template <>
struct FieldCodec<Ref<GameObject>> {
    static Result<void> Read(const nlohmann::json& j, Ref<GameObject>& out, ReadContext& ctx);
    static void Copy(const Ref<GameObject>& from, Ref<GameObject>& to, const CopyContext& ctx);
};
template <>
struct FieldCodec<Ref<Transform>> {
    static Result<void> Read(const nlohmann::json& j, Ref<Transform>& out, ReadContext& ctx);
    static void Copy(const Ref<Transform>& from, Ref<Transform>& to, const CopyContext& ctx);
};

namespace detail {
/// Defers a component reference; `assign` takes a candidate and says whether it was a fit.
Result<void> DeferComponentRef(const nlohmann::json& j, ReadContext& ctx, std::string wantedName,
                               std::function<bool(Component&)> assign, std::function<void()> clear);
}  // namespace detail

std::string_view ComponentTypeName(const ComponentType& type);

/// Ref to a component: the first component of type C on the object, or the one named by
/// "component" (a registered type name).
template <detail::Polymorphic C>
struct FieldCodec<Ref<C>> {
    static Result<void> Read(const nlohmann::json& j, Ref<C>& out, ReadContext& ctx) {
        const ComponentType* registered = detail::ComponentTypeOf(typeid(C));
        std::string wanted =
            registered ? std::string(ComponentTypeName(*registered)) : detail::DemangledName(typeid(C));
        return detail::DeferComponentRef(
            j, ctx, std::move(wanted),
            [&out](Component& c) {
                auto typed = std::dynamic_pointer_cast<C>(c.shared_from_this());
                if (!typed) return false;
                out = Ref<C>(typed);
                return true;
            },
            [&out] { out.Reset(); });
    }
    static void Copy(const Ref<C>& from, Ref<C>& to, const CopyContext& ctx) {
        C* original = from.Get();
        Component* mapped = original ? ctx.MapComponent(detail::AsComponent(original)) : nullptr;
        if (mapped)
            to = Ref<C>(std::dynamic_pointer_cast<C>(mapped->shared_from_this()));
        else
            to = from;
    }
};

// ---------------------------------------------------------------------------------------------
// Assets and templates by address

/// What the content store needs to load a settings asset of some type.
struct AssetKind {
    std::type_index type;
    std::string_view name;
    std::function<std::shared_ptr<void>()> create;
    const FieldList* fields;
};

namespace detail {
Result<const void*> LoadAsset(std::string_view address, const AssetKind& kind);
/// Null (without an error) while that template is itself being built: a template may refer
/// to itself (a spawner of its own kind), and then it is looked up on first use.
Result<const ObjectTemplate*> LoadTemplateForRef(std::string_view address);
}  // namespace detail

template <detail::OwnsFieldList T>
const AssetKind& AssetKindOf() {
    static const AssetKind kind{typeid(T), T::EngineTypeName(),
                                [] { return std::static_pointer_cast<void>(std::make_shared<T>()); },
                                &FieldCodec<T>::Fields()};
    return kind;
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

namespace detail {
Result<std::string> ParseAddress(const nlohmann::json& j, std::string_view key, bool bareStringAllowed,
                                 ReadContext& ctx);
}

template <typename T>
struct FieldCodec<AssetRef<T>> : PlainCopy<AssetRef<T>> {
    static Result<void> Read(const nlohmann::json& j, AssetRef<T>& out, ReadContext& ctx) {
        if (j.is_null()) {
            out = {};
            return {};
        }
        auto address = detail::ParseAddress(j, "asset", false, ctx);
        if (!address) return Failure(address.error());
        auto asset = detail::LoadAsset(address.value(), AssetKindOf<T>());
        if (!asset) return ctx.Fail(asset.error());
        out = AssetRef<T>(address.value(), static_cast<const T*>(asset.value()));
        return {};
    }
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

template <>
struct FieldCodec<ObjectTemplateRef> : PlainCopy<ObjectTemplateRef> {
    static Result<void> Read(const nlohmann::json& j, ObjectTemplateRef& out, ReadContext& ctx);
};

}  // namespace engine

// ---------------------------------------------------------------------------------------------
// Declaring fields

/// Declares the designer fields of a component, settings asset or value struct, once, next to
/// the members: ENGINE_FIELDS(Spinner, speed, target). Place it in a public section.
#define ENGINE_FIELDS(Type, ...)                            \
    using EngineFieldsOwner = Type;                         \
    static constexpr const char* EngineTypeName() {         \
        return #Type;                                       \
    }                                                       \
    static ::engine::FieldList EngineFieldList() {          \
        ::engine::FieldList engineFields;                   \
        ENGINE_FOR_EACH(ENGINE_PP_FIELD, Type, __VA_ARGS__) \
        return engineFields;                                \
    }
#define ENGINE_PP_FIELD(Type, member) \
    engineFields.push_back(::engine::MakeField<Type>(#member, &Type::member));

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
