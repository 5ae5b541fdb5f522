/*
 * Turns parsed content JSON into live object trees, for both templates and scenes. BuildTemplate
 * and BuildScene each create one TreeBuilder per document and call Build, which recurses through
 * children and reads components, fields and instance overrides. References met on the way are only
 * queued, since their targets may not exist yet; ResolveRefs binds them after the builder has been
 * given its anchor or scene roots, so that order must hold. The first error ends the build and is
 * returned with its file, object and field location.
 */
#include "engine/content/ObjectBuilder.h"

#include "engine/content/Clone.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Scene.h"

namespace engine::detail {

using nlohmann::json;

namespace {

// Roots pass an empty parent and get no leading slash: "" and "A" give "A", then "A" and "B" give
// "A/B".
std::string JoinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Numeric layers must lie in 0..31; the range check and its message both derive from this value.
constexpr int kLayerCount = 32;

}  // namespace

// The location is turned into text right away, because the field path in `at` shrinks again as its
// scopes close. `holder` is kept as a raw pointer, so the object must stay alive until ResolveRefs
// runs.
void TreeBuilder::Defer(const ReadContext& at, std::string path, Bind bind) {
    pending_.push_back({at.Location(), at.holder, std::move(path), std::move(bind)});
}

// Paths starting at "." need a holder and give null without one. With an anchor, as in templates,
// other paths start below the root and leave out its name. In scenes the first segment names a
// root: "Door/Handle" looks for "Handle" under a root called "Door".
GameObject* TreeBuilder::FindPath(std::string_view path, GameObject* holder) const {
    if (path == ".") return holder;
    if (path.starts_with("./")) return holder ? holder->Find(path.substr(2)) : nullptr;
    if (anchor_) return anchor_->Find(path);
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (GameObject* root : sceneRoots_) {
        if (root->name() != head) continue;
        if (slash == std::string_view::npos) return root;
        // Several roots may share a name, so a miss under one goes on to the next instead of
        // giving up.
        if (GameObject* found = root->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// Needs the complete tree and the anchor or scene roots in place. It stops at the first reference
// that has no target or whose target `bind` turns down, for example for lacking the wanted
// component. The queued callbacks write into fields of the built objects, so those must not have
// moved or died since they were read.
Result<void> TreeBuilder::ResolveRefs() {
    for (auto& p : pending_) {
        GameObject* target = FindPath(p.path, p.holder);
        if (!target) return Failure(p.location + ": no object at path \"" + p.path + "\"");
        std::string problem = p.bind(*target);
        if (!problem.empty()) return Failure(p.location + ": object \"" + p.path + "\" " + problem);
    }
    pending_.clear();
    return {};
}

// `label` is the entry's position, such as "children[2]", and stands in for the name in error
// paths as long as no usable name is known. The mere presence of a "template" key makes the entry
// an instance, which accepts a different set of keys.
Result<std::shared_ptr<GameObject>> TreeBuilder::Build(const json& entry, const std::string& parentPath,
                                                       const std::string& label) {
    if (!entry.is_object()) {
        ReadContext ctx;
        ctx.file = file_;
        ctx.objectPath = JoinPath(parentPath, label);
        return ctx.Fail("expected an object entry, got " + JsonDescription(entry));
    }
    if (entry.contains("template")) return BuildInstance(entry, parentPath, label);
    return BuildPlain(entry, parentPath, label);
}

// Handles the keys that plain objects and template instances share. `handled` turns false only for
// a key it does not know, which is not an error here: the caller decides what to do with it. A
// failed read leaves it true, so callers must check the result first. Values are applied to the
// object only after they were read successfully.
Result<void> TreeBuilder::ReadCommonKey(GameObject& object, const std::string& key, const json& value,
                                        ReadContext& ctx, bool& handled) {
    handled = true;
    FieldScope scope(ctx, key);
    if (key == "tag") {
        std::string tag;
        auto r = FieldCodec<std::string>::Read(value, tag, ctx);
        if (r) object.SetTag(std::move(tag));
        return r;
    }
    if (key == "layer") {
        // A layer given by name relies on the content's layer names; a negative index means the
        // name was not found.
        if (value.is_string()) {
            const auto& name = value.get_ref<const std::string&>();
            int index = Content::LayerIndex(name);
            if (index < 0)
                return ctx.Fail(Content::HasLayerNames()
                                    ? "unknown layer \"" + name + "\""
                                    : "layer \"" + name +
                                          "\" is given by name, but no layer names are known");
            object.SetLayer(index);
            return {};
        }
        int index = 0;
        // Checked before the codec so that the message can mention names too. A fraction such as
        // 1.5 ends here, a whole number too big for int fails in the codec, and 32 or -1 fails in
        // the range check below.
        if (!value.is_number_integer())
            return ctx.Fail("expected a layer name or number, got " + JsonDescription(value));
        auto r = FieldCodec<int>::Read(value, index, ctx);
        if (!r) return r;
        if (index < 0 || index >= kLayerCount)
            return ctx.Fail("layer " + std::to_string(index) + " is out of range (0.." +
                            std::to_string(kLayerCount - 1) + ")");
        object.SetLayer(index);
        return {};
    }
    if (key == "active") {
        bool active = true;
        auto r = FieldCodec<bool>::Read(value, active, ctx);
        if (r) object.SetActive(active);
        return r;
    }
    if (key == "position") {
        // Starts from the current value because a two-element list keeps z. If a template's root
        // sits at z = 5, an instance with "position": [1, 2] ends up at (1, 2, 5).
        Vec3 p = object.transform().localPosition();
        auto r = FieldCodec<Vec3>::Read(value, p, ctx);
        if (r) object.transform().SetLocalPosition(p);
        return r;
    }
    if (key == "rotation") {
        float degrees = 0;
        auto r = FieldCodec<float>::Read(value, degrees, ctx);
        if (r) object.transform().SetLocalRotation(degrees);
        return r;
    }
    if (key == "scale") {
        // Seeded like the position, so [2, 2] leaves the z scale as it was.
        Vec3 s = object.transform().localScale();
        auto r = FieldCodec<Vec3>::Read(value, s, ctx);
        if (r) object.transform().SetLocalScale(s);
        return r;
    }
    handled = false;
    return {};
}

// The name is looked up before the other keys, because the object is created with it and error
// paths need it.
Result<std::shared_ptr<GameObject>> TreeBuilder::BuildPlain(const json& entry, const std::string& parentPath,
                                                            const std::string& label) {
    ReadContext ctx;
    ctx.file = file_;
    ctx.refs = this;
    auto name = entry.find("name");
    if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
        ctx.objectPath = JoinPath(parentPath, label);
        return ctx.Fail("an object needs a \"name\" string");
    }
    auto object = GameObject::Create(name->get<std::string>());
    ctx.objectPath = JoinPath(parentPath, object->name());
    ctx.holder = object.get();

    // nlohmann::json iterates object keys in sorted order, not file order, so "children" are built
    // before "components". References between them still work because they are bound later.
    for (auto& item : entry.items()) {
        const std::string& key = item.key();
        const json& value = item.value();
        if (key == "name") continue;
        bool handled = false;
        auto common = ReadCommonKey(*object, key, value, ctx, handled);
        if (!common) return Failure(common.error());
        if (handled) continue;
        if (key == "components") {
            FieldScope scope(ctx, key);
            if (!value.is_array())
                return ctx.Fail("expected a list of components, got " + JsonDescription(value));
            for (size_t i = 0; i < value.size(); ++i) {
                // Together with the scope above this gives "components[i]" as the location until
                // ReadComponent knows the type.
                FieldScope index(ctx, i);
                auto r = ReadComponent(*object, value[i], ctx);
                if (!r) return Failure(r.error());
            }
        } else if (key == "children") {
            if (!value.is_array()) {
                FieldScope scope(ctx, key);
                return ctx.Fail("expected a list of objects, got " + JsonDescription(value));
            }
            for (size_t i = 0; i < value.size(); ++i) {
                // Children share this builder and its queue, so their references are resolved
                // together with those of the whole document.
                auto child = Build(value[i], ctx.objectPath, "children[" + std::to_string(i) + "]");
                if (!child) return child;
                child.value()->SetParent(object.get(), false);
            }
        } else {
            return ctx.Fail(
                "unknown key \"" + key +
                "\" (an object has name, tag, layer, active, position, rotation, scale, components, "
                "children)");
        }
    }
    return object;
}

// Unlike a plain object, an instance may leave out its name and then keeps the one its clone came
// with. A name that is present but empty or not a string is still an error.
Result<std::shared_ptr<GameObject>> TreeBuilder::BuildInstance(const json& entry,
                                                               const std::string& parentPath,
                                                               const std::string& label) {
    ReadContext ctx;
    ctx.file = file_;
    ctx.refs = this;
    auto name = entry.find("name");
    bool named = name != entry.end() && name->is_string() && !name->get_ref<const std::string&>().empty();
    ctx.objectPath = JoinPath(parentPath, named ? name->get<std::string>() : label);
    if (name != entry.end() && !named) return ctx.Fail("\"name\" must be a non-empty string");

    const json& address = entry.at("template");
    if (!address.is_string()) {
        FieldScope scope(ctx, "template");
        return ctx.Fail("expected a template address, got " + JsonDescription(address));
    }
    auto loaded = Content::LoadTemplate(address.get<std::string>());
    if (!loaded) return ctx.Fail("template \"" + address.get<std::string>() + "\": " + loaded.error());
    // The prototype is shared by all uses of the template, so the keys and overrides below must
    // change a clone and not the prototype itself.
    auto instance = CloneDetached(loaded.value()->prototype());
    if (!instance) return ctx.Fail(instance.error());
    std::shared_ptr<GameObject> object = std::move(instance.value());
    if (named) object->SetName(name->get<std::string>());
    // Computed again because an unnamed instance was known only by its label until the clone
    // existed.
    ctx.objectPath = JoinPath(parentPath, object->name());
    ctx.holder = object.get();

    const json* overrides = nullptr;
    for (auto& item : entry.items()) {
        const std::string& key = item.key();
        if (key == "name" || key == "template") continue;
        if (key == "overrides") {
            // Only remembered here, and applied after every other key has been accepted.
            overrides = &item.value();
            continue;
        }
        bool handled = false;
        auto common = ReadCommonKey(*object, key, item.value(), ctx, handled);
        if (!common) return Failure(common.error());
        if (!handled)
            return ctx.Fail(
                "unknown key \"" + key +
                "\" (a template instance has template, name, tag, layer, active, position, rotation, "
                "scale, overrides)");
    }
    if (overrides) {
        auto r = ApplyOverrides(*object, *overrides, ctx.objectPath);
        if (!r) return Failure(r.error());
    }
    return object;
}

// Object paths are relative to the instance, and an empty path means the instance itself.
// References inside an override are queued in this builder, so they resolve against the document
// holding the instance, not against the template it came from.
Result<void> TreeBuilder::ApplyOverrides(GameObject& instance, const json& overrides,
                                         const std::string& instancePath) {
    ReadContext ctx;
    ctx.file = file_;
    ctx.refs = this;
    ctx.objectPath = instancePath;
    ctx.holder = &instance;
    if (!overrides.is_object())
        return ctx.Fail(R"(expected overrides as {"Child/Path": {"ComponentType": {"field": value}}}, got )" +
                        JsonDescription(overrides));
    for (auto& byPath : overrides.items()) {
        const std::string& path = byPath.key();
        GameObject* target = path.empty() ? &instance : instance.Find(path);
        ctx.objectPath = path.empty() ? instancePath : JoinPath(instancePath, path);
        // Moves along with the target so that "." in an overridden reference means the object
        // holding the field, not the instance root.
        ctx.holder = target;
        if (!target) return ctx.Fail("the overrides name an object the template does not have");
        if (!byPath.value().is_object())
            return ctx.Fail(R"(expected {"ComponentType": {"field": value}}, got )" +
                            JsonDescription(byPath.value()));
        for (auto& byType : byPath.value().items()) {
            ctx.component = byType.key();
            const ComponentType* type = ComponentRegistry::Get().Find(byType.key());
            if (!type) return ctx.Fail("unknown component type");
            Component* component = nullptr;
            // Takes the first component whose type passes IsA for the named one. When an object
            // has several that match, the later ones cannot be reached by that name.
            for (auto& c : target->components())
                if (ComponentRegistry::IsA(ComponentRegistry::Get().TypeOf(*c), type)) {
                    component = c.get();
                    break;
                }
            if (!component) return ctx.Fail("the object has no such component to override");
            if (!byType.value().is_object())
                return ctx.Fail(R"(expected {"field": value, ...}, got )" + JsonDescription(byType.value()));
            // Fields are looked up on the component's actual type, not on the type named in the
            // override, so naming a base type still gives access to the fields of the derived one.
            auto r = ReadComponentFields(*component, *ComponentRegistry::Get().TypeOf(*component),
                                         byType.value(), ctx);
            if (!r) return r;
        }
        // Otherwise an error about the next path would still name this component.
        ctx.component.clear();
    }
    return {};
}

// The component is attached only after all its fields were read, so a failure leaves the object
// without it. References already queued stay valid, since AddComponent takes over the pointer and
// the component itself does not move.
Result<void> TreeBuilder::ReadComponent(GameObject& object, const json& entry, ReadContext& ctx) {
    if (!entry.is_object())
        return ctx.Fail(R"(expected a component as {"type": "Name", ...}, got )" + JsonDescription(entry));
    auto typeName = entry.find("type");
    if (typeName == entry.end() || !typeName->is_string())
        return ctx.Fail("a component needs a \"type\" string");
    // The component's own location replaces "components[i]" once its type is known.
    ReadContext at = ctx;
    at.field.clear();
    at.component = typeName->get<std::string>();
    const ComponentType* type = ComponentRegistry::Get().Find(at.component);
    if (!type) return at.Fail("unknown component type");
    // A registered type without a `create` function can be named in overrides or references but
    // not built.
    if (!type->create) return at.Fail("the component type is abstract and cannot be created");
    std::shared_ptr<Component> component = type->create();
    auto r = ReadComponentFields(*component, *type, entry, at);
    if (!r) return r;
    object.AddComponent(std::move(component));
    return {};
}

// Used for new components and for overrides alike: only the keys present in `entry` are written,
// and the rest keep their current values. Fields read before a failing one stay changed.
Result<void> TreeBuilder::ReadComponentFields(Component& component, const ComponentType& type,
                                              const json& entry, ReadContext& ctx) {
    for (auto& item : entry.items()) {
        const std::string& key = item.key();
        if (key == "type") continue;
        if (key == "enabled") {
            FieldScope scope(ctx, key);
            bool enabled = true;
            auto r = FieldCodec<bool>::Read(item.value(), enabled, ctx);
            if (!r) return r;
            component.SetEnabled(enabled);
            continue;
        }
        const FieldInfo* field = type.FindField(key);
        if (!field) {
            // The scope is opened just for this message; a known field adds its own name in
            // MemberField::Read, and a scope around both would repeat it.
            FieldScope scope(ctx, key);
            return ctx.Fail(type.name + " has no such field");
        }
        // `component` must be passed as a Component pointer, because FieldOwner casts the void
        // pointer back to exactly that before going down to the owner type.
        auto r = field->Read(static_cast<void*>(&component), item.value(), ctx);
        if (!r) return r;
    }
    return {};
}

Result<std::unique_ptr<ObjectTemplate>> BuildTemplate(const Content::File& file, const json& document) {
    ReadContext ctx;
    ctx.file = file.display;
    if (!document.is_object() || !document.contains("object"))
        return ctx.Fail(R"(expected a template as {"object": {...}})");
    for (auto& item : document.items())
        if (item.key() != "object")
            return ctx.Fail("unknown key \"" + item.key() + "\" (a template has \"object\")");
    TreeBuilder builder(file.display);
    auto root = builder.Build(document.at("object"), "", "object");
    if (!root) return Failure(root.error());
    // Must come before ResolveRefs: without the anchor, FindPath would search the scene roots, and
    // a template has none.
    builder.AnchorAt(root.value().get());
    auto refs = builder.ResolveRefs();
    if (!refs) return Failure(refs.error());
    return std::make_unique<ObjectTemplate>(file.address, file.display, std::move(root.value()));
}

}  // namespace engine::detail

namespace engine {

using detail::JsonDescription;
using nlohmann::json;

// `progress` may be null. It reaches 0.1 once the JSON is read and then grows by equal steps per
// root object up to 0.85: after 2 of 4 roots it is 0.475. A scene without objects stays at 0.1.
Result<std::unique_ptr<Scene>> BuildScene(std::string_view address, std::atomic<float>* progress) {
    auto report = [&](float p) {
        if (progress) progress->store(p);
    };
    auto file = Content::Resolve(address);
    if (!file) return Failure(file.error());
    auto doc = Content::ReadJson(file.value());
    if (!doc) return Failure(doc.error());
    report(0.1f);

    ReadContext ctx;
    ctx.file = file.value().display;
    const json& d = doc.value();
    if (!d.is_object()) return ctx.Fail(R"(expected a scene as {"name": "...", "objects": [...]})");
    // The file name without its extension serves as the scene name unless the document gives one.
    std::string name = file.value().path.stem().string();
    const json* objects = nullptr;
    for (auto& item : d.items()) {
        if (item.key() == "name" && item.value().is_string()) {
            name = item.value().get<std::string>();
        } else if (item.key() == "objects" && item.value().is_array()) {
            objects = &item.value();
        } else {
            // Also reached by known keys with the wrong type, such as a number for "name", which
            // is why the message says what was found.
            FieldScope scope(ctx, item.key());
            return ctx.Fail("unexpected " + JsonDescription(item.value()) +
                            R"( (a scene has "name": string and "objects": list))");
        }
    }

    auto scene = std::make_unique<Scene>(std::move(name), file.value().address);
    detail::TreeBuilder builder(file.value().display);
    size_t count = objects ? objects->size() : 0;
    for (size_t i = 0; i < count; ++i) {
        auto root = builder.Build((*objects)[i], "", "objects[" + std::to_string(i) + "]");
        if (!root) return Failure(root.error());
        // The raw pointer has to be taken before the next line moves ownership to the scene, which
        // then keeps the root alive for ResolveRefs.
        builder.AddSceneRoot(root.value().get());
        scene->AddRoot(std::move(root.value()));
        report(0.1f + 0.75f * static_cast<float>(i + 1) / static_cast<float>(count));
    }
    // Runs after the loop because an object may refer to a root listed after it. On failure the
    // scene is destroyed with everything built so far.
    auto refs = builder.ResolveRefs();
    if (!refs) return Failure(refs.error());
    return scene;
}

}  // namespace engine
