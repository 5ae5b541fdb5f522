/*
 * Turns JSON values into typed field values, and turns what does not fit into an error saying
 * where in the content it sits. One ReadContext travels through the calls, and FieldScope objects
 * lengthen and shorten its field path, so a failure has to be built while its scope is alive.
 * Object references take two steps: the JSON shape is checked at once, then a callback queued on
 * ctx.refs writes the field when the target object is known. The codecs write their output only
 * after the value has passed its checks. Cloning takes the separate Copy path, which remaps
 * references through a CopyContext.
 */
#include "engine/content/FieldCodecs.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/ComponentType.h"

namespace engine {

using nlohmann::json;

// Searches the most derived type first and then walks up the bases, so a derived field hides a
// base field of the same name. The result stays owned by the type's field list; null means no type
// in the chain has the name.
const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
    for (const ComponentType* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f->name == fieldName) return f.get();
    return nullptr;
}

std::string ReadContext::Location() const {
    std::string text = file;
    // Becomes a comma after the first part written, whichever that is. With no object path, the
    // text reads: file: component "C", field "speed".
    const char* separator = ": ";
    auto add = [&](const char* what, const std::string& value) {
        if (value.empty()) return;
        text += separator;
        text += what;
        text += " \"" + value + "\"";
        separator = ", ";
    };
    add("object", objectPath);
    add("component", component);
    add("field", field);
    return text;
}

Failure ReadContext::Fail(std::string_view what) const {
    return Failure(Location() + ": " + std::string(what));
}

// Remembers the path length before appending, and the destructor cuts back to it. Nested scopes
// must therefore end in reverse order, as locals do. The dot is left out at the top level:
// "skills" stays as it is, then "jump" gives "skills.jump".
FieldScope::FieldScope(ReadContext& ctx, std::string_view name) : ctx_(ctx), size_(ctx.field.size()) {
    if (!ctx_.field.empty()) ctx_.field += '.';
    ctx_.field += name;
}

FieldScope::FieldScope(ReadContext& ctx, size_t index) : ctx_(ctx), size_(ctx.field.size()) {
    ctx_.field += '[';
    ctx_.field += std::to_string(index);
    ctx_.field += ']';
}

namespace detail {

std::string JsonDescription(const json& value) {
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    std::string text = value.dump();
    // Long strings would drown the message; the start is enough to find it in the file.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates the buffer with malloc, so it is copied into a string and released
    // with free, not delete. On failure the raw type name is used, and freeing null does nothing.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : type.name();
    std::free(name);
    return text;
}

// Applies the members of a JSON object to the owner one at a time, looking only in the given list,
// not in base types. It stops at the first failure, and fields read before that keep their new
// values. Fields the object does not mention are left untouched.
Result<void> ReadFieldObject(const json& value, void* owner, const FieldList& fields,
                             std::string_view typeName, ReadContext& ctx) {
    if (!value.is_object())
        return ctx.Fail("expected an object of " + std::string(typeName) + " fields, got " +
                        JsonDescription(value));
    for (auto& item : value.items()) {
        const FieldInfo* field = nullptr;
        for (auto& f : fields)
            if (f->name == item.key()) field = f.get();
        if (!field) {
            // Puts the unknown key into the path so that the message names it; the failure is
            // built before the scope ends.
            FieldScope scope(ctx, item.key());
            return ctx.Fail(std::string(typeName) + " has no such field");
        }
        auto r = field->Read(owner, item.value(), ctx);
        if (!r) return r;
    }
    return {};
}

// On success both outputs are set from the same number, so the caller can take the one matching
// its own signedness. With a range of -128..127, 200 fails in the unsigned branch and -129 in the
// signed one. A value such as 1.0 is stored as floating point and is refused as not whole.
Result<void> ReadInteger(const json& j, int64_t min, uint64_t max, int64_t& outSigned, uint64_t& outUnsigned,
                         ReadContext& ctx) {
    auto range = [&] {
        return " is out of range (" + std::to_string(min) + ".." + std::to_string(max) + ")";
    };
    // Has to come before the signed test, because is_number_integer is also true for unsigned
    // values, and those above the int64_t maximum would not survive the signed read.
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        if (u > max) return ctx.Fail(std::to_string(u) + range());
        outUnsigned = u;
        outSigned = static_cast<int64_t>(u);
        return {};
    }
    if (j.is_number_integer()) {
        int64_t s = j.get<int64_t>();
        // The sign is tested before the cast, since a negative number cast to uint64_t would wrap
        // to a huge value and seem to exceed max.
        if (s < min || (s > 0 && static_cast<uint64_t>(s) > max))
            return ctx.Fail(std::to_string(s) + range());
        outSigned = s;
        outUnsigned = static_cast<uint64_t>(s);
        return {};
    }
    return ctx.Fail("expected a whole number, got " + JsonDescription(j));
}

std::string UnknownEnumValue(std::string_view typeName, std::string_view given,
                             const std::vector<std::string_view>& names) {
    // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string temporaries.
    std::string text = "\"";
    text += given;
    text += "\" is not a ";
    text += typeName;
    text += " (one of ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) text += ", ";
        text += names[i];
    }
    return text + ")";
}

// Has three outcomes: a failure, success with an empty optional for JSON null, and success with a
// target. Callers test the result first and the optional second. The path is only stored here, not
// looked up.
Result<std::optional<RefTarget>> ParseRef(const json& value, ReadContext& ctx, bool componentAllowed) {
    if (value.is_null()) return std::optional<RefTarget>{};
    const char* shape = componentAllowed
                            ? R"(expected {"ref": "Path/To/Object"} (with an optional "component"))"
                            : R"(expected {"ref": "Path/To/Object"})";
    if (!value.is_object()) return ctx.Fail(std::string(shape) + " or null, got " + JsonDescription(value));
    RefTarget target;
    bool hasPath = false;
    for (auto& item : value.items()) {
        if (item.key() == "ref" && item.value().is_string()) {
            target.path = item.value().get<std::string>();
            hasPath = true;
        } else if (item.key() == "component" && item.value().is_string()) {
            if (!componentAllowed) return ctx.Fail("\"component\" only applies to references to components");
            target.component = item.value().get<std::string>();
        } else {
            return ctx.Fail(std::string(shape) + ", got an object with \"" + item.key() +
                            "\": " + JsonDescription(item.value()));
        }
    }
    if (!hasPath) return ctx.Fail(std::string(shape) + ", got an object without \"ref\"");
    return std::optional<RefTarget>(std::move(target));
}

// JSON null runs clear immediately. Otherwise the component type name is checked now, while the
// search for the component waits until the target object is bound.
Result<void> DeferComponentRef(const json& j, ReadContext& ctx, std::string wantedName,
                               std::function<bool(Component&)> assign, std::function<void()> clear) {
    auto parsed = ParseRef(j, ctx, true);
    // The error already carries its location from ctx.Fail, so it is only rewrapped for this
    // return type instead of being located twice.
    if (!parsed) return Failure(parsed.error());
    if (!parsed.value()) {
        clear();
        return {};
    }
    if (!ctx.refs) return ctx.Fail("references to scene objects are not allowed here");
    const ComponentType* named = nullptr;
    if (!parsed.value()->component.empty()) {
        named = FindComponentType(parsed.value()->component);
        if (!named) return ctx.Fail("unknown component type \"" + parsed.value()->component + "\"");
    }
    ctx.refs->Defer(ctx, parsed.value()->path,
                    [named, wanted = std::move(wantedName), assign = std::move(assign)](GameObject& target) {
                        bool namedSeen = false;
                        for (auto& c : target.components()) {
                            if (named && !ComponentIsA(*c, *named)) continue;
                            namedSeen = true;
                            if (assign(*c)) return std::string();
                        }
                        if (named && namedSeen) return "has a " + named->name + " that is not a " + wanted;
                        return "has no " + (named ? named->name : wanted) + " component";
                    });
    return {};
}

// Null is refused here although the message offers it, so a caller that allows null must handle it
// first. The object form must have exactly one key.
Result<std::string> ParseAddress(const json& j, std::string_view key, bool bareStringAllowed,
                                 ReadContext& ctx) {
    if (bareStringAllowed && j.is_string()) return j.get<std::string>();
    if (j.is_object() && j.size() == 1 && j.contains(key) && j.at(key).is_string())
        return j.at(key).get<std::string>();
    std::string shape = std::string("{\"") + std::string(key) + "\": \"address\"}";
    if (bareStringAllowed) shape = "\"address\" or " + shape;
    return ctx.Fail("expected " + shape + " or null, got " + JsonDescription(j));
}

}  // namespace detail

namespace {

// Collects into a local array first, so a bad element leaves out unchanged. maxCount must not
// exceed 4, the size of that array. Entries of out beyond the list's length keep what the caller
// put there, which is how optional trailing numbers get their defaults.
Result<void> ReadNumbers(const json& j, float* out, size_t minCount, size_t maxCount, const char* shape,
                         ReadContext& ctx) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        return ctx.Fail(std::string("expected ") + shape + ", got " + detail::JsonDescription(j));
    float values[4];
    for (size_t i = 0; i < j.size(); ++i) {
        FieldScope scope(ctx, i);
        auto r = FieldCodec<float>::Read(j[i], values[i], ctx);
        if (!r) return r;
    }
    for (size_t i = 0; i < j.size(); ++i) out[i] = values[i];
    return {};
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Result<void> FieldCodec<bool>::Read(const json& j, bool& out, ReadContext& ctx) {
    if (!j.is_boolean()) return ctx.Fail("expected true or false, got " + detail::JsonDescription(j));
    out = j.get<bool>();
    return {};
}

Result<void> FieldCodec<float>::Read(const json& j, float& out, ReadContext& ctx) {
    if (!j.is_number()) return ctx.Fail("expected a number, got " + detail::JsonDescription(j));
    double d = j.get<double>();
    // Tested after narrowing, because a number such as 1e39 is finite as a double but not as a
    // float.
    if (!std::isfinite(static_cast<float>(d)))
        return ctx.Fail(detail::JsonDescription(j) + " is out of range");
    out = static_cast<float>(d);
    return {};
}

Result<void> FieldCodec<double>::Read(const json& j, double& out, ReadContext& ctx) {
    if (!j.is_number()) return ctx.Fail("expected a number, got " + detail::JsonDescription(j));
    out = j.get<double>();
    return {};
}

Result<void> FieldCodec<std::string>::Read(const json& j, std::string& out, ReadContext& ctx) {
    if (!j.is_string()) return ctx.Fail("expected a string, got " + detail::JsonDescription(j));
    out = j.get<std::string>();
    return {};
}

Result<void> FieldCodec<Vec2>::Read(const json& j, Vec2& out, ReadContext& ctx) {
    float v[2] = {out.x, out.y};
    auto r = ReadNumbers(j, v, 2, 2, "[x, y]", ctx);
    if (r) out = {v[0], v[1]};
    return r;
}

Result<void> FieldCodec<Vec3>::Read(const json& j, Vec3& out, ReadContext& ctx) {
    // Preloaded with the current value, so [1, 2] read into a vector whose z is 5 gives (1, 2, 5).
    float v[3] = {out.x, out.y, out.z};
    auto r = ReadNumbers(j, v, 2, 3, "[x, y, z] or [x, y]", ctx);
    if (r) out = {v[0], v[1], v[2]};
    return r;
}

Result<void> FieldCodec<Color>::Read(const json& j, Color& out, ReadContext& ctx) {
    const char* shape = "[r, g, b, a], [r, g, b] or \"#rrggbbaa\"";
    if (j.is_string()) {
        const auto& text = j.get_ref<const std::string&>();
        if ((text.size() == 7 || text.size() == 9) && text[0] == '#') {
            float channels[4] = {1, 1, 1, 1};
            bool valid = true;
            // Each step reads two digits into one channel. "#ff8000" gives 1, 128/255 (about
            // 0.502) and 0, and alpha keeps its preset 1. The length test above limits c to 3.
            // After a bad digit the loop runs on, but valid keeps the result from being used.
            for (size_t i = 1, c = 0; i + 1 < text.size(); i += 2, ++c) {
                int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
                if (hi < 0 || lo < 0) valid = false;
                channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (valid) {
                out = {channels[0], channels[1], channels[2], channels[3]};
                return {};
            }
        }
        return ctx.Fail(std::string("expected ") + shape + ", got " + detail::JsonDescription(j));
    }
    // A list of three numbers sets alpha to 1 rather than keeping the old alpha, matching the
    // six-digit string form.
    float v[4] = {out.r, out.g, out.b, 1};
    auto r = ReadNumbers(j, v, 3, 4, shape, ctx);
    if (r) out = {v[0], v[1], v[2], v[3]};
    return r;
}

Result<void> FieldCodec<Ref<GameObject>>::Read(const json& j, Ref<GameObject>& out, ReadContext& ctx) {
    auto parsed = detail::ParseRef(j, ctx, false);
    if (!parsed) return Failure(parsed.error());
    if (!parsed.value()) {
        out.Reset();
        return {};
    }
    if (!ctx.refs) return ctx.Fail("references to scene objects are not allowed here");
    // The callback holds a reference to the field itself, so the field must stay alive and at the
    // same address until the references are bound.
    ctx.refs->Defer(ctx, parsed.value()->path, [&out](GameObject& target) {
        out = target.RefTo();
        return std::string();
    });
    return {};
}

void FieldCodec<Ref<GameObject>>::Copy(const Ref<GameObject>& from, Ref<GameObject>& to,
                                       const CopyContext& ctx) {
    GameObject* mapped = from ? ctx.MapObject(from.Get()) : nullptr;
    // A target outside the copied tree, or a null reference, has no mapped object and is copied as
    // it is.
    to = mapped ? mapped->RefTo() : from;
}

Result<void> FieldCodec<Ref<Transform>>::Read(const json& j, Ref<Transform>& out, ReadContext& ctx) {
    auto parsed = detail::ParseRef(j, ctx, false);
    if (!parsed) return Failure(parsed.error());
    if (!parsed.value()) {
        out.Reset();
        return {};
    }
    if (!ctx.refs) return ctx.Fail("references to scene objects are not allowed here");
    ctx.refs->Defer(ctx, parsed.value()->path, [&out](GameObject& target) {
        out = target.TransformRef();
        return std::string();
    });
    return {};
}

void FieldCodec<Ref<Transform>>::Copy(const Ref<Transform>& from, Ref<Transform>& to,
                                      const CopyContext& ctx) {
    Transform* original = from.Get();
    // CopyContext maps objects and components, so a transform is remapped through the object that
    // owns it.
    GameObject* mapped = original ? ctx.MapObject(&original->gameObject()) : nullptr;
    to = mapped ? mapped->TransformRef() : from;
}

Result<void> FieldCodec<ObjectTemplateRef>::Read(const json& j, ObjectTemplateRef& out, ReadContext& ctx) {
    if (j.is_null()) {
        out = {};
        return {};
    }
    auto address = detail::ParseAddress(j, "template", true, ctx);
    if (!address) return Failure(address.error());
    auto loaded = detail::LoadTemplateForRef(address.value());
    // Unlike the address error above, the loader's error is given this field's location here. A
    // failed load leaves out unchanged.
    if (!loaded) return ctx.Fail(loaded.error());
    out = ObjectTemplateRef(address.value(), loaded.value());
    return {};
}

}  // namespace engine
