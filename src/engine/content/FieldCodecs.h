#pragma once

// How designer fields are read from JSON and copied: included by the code that registers
// components and loads content, so that component headers stay free of the JSON library.

#include <array>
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

#include "engine/content/Content.h"
#include "engine/content/Fields.h"
#include "engine/content/Result.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

namespace detail {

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

/// The fields ENGINE_FIELDS declares in T (not those it inherits).
template <detail::OwnsFieldList T>
FieldList FieldListOf() {
    FieldList fields;
    auto add = [&fields](const char* name, auto member) { fields.push_back(MakeField<T>(name, member)); };
    T::EngineVisitFields(add);
    return fields;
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
        static const FieldList fields = FieldListOf<T>();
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

namespace detail {
Result<std::string> ParseAddress(const nlohmann::json& j, std::string_view key, bool bareStringAllowed,
                                 ReadContext& ctx);
}

template <typename T>
Result<const T*> Content::LoadAsset(std::string_view address) {
    auto asset = detail::LoadAsset(address, AssetKindOf<T>());
    if (!asset) return Failure(asset.error());
    return static_cast<const T*>(asset.value());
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

template <>
struct FieldCodec<ObjectTemplateRef> : PlainCopy<ObjectTemplateRef> {
    static Result<void> Read(const nlohmann::json& j, ObjectTemplateRef& out, ReadContext& ctx);
};

}  // namespace engine
