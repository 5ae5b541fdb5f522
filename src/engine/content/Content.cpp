/*
 * Turns content addresses into files and keeps what was read from them. A request goes through
 * Resolve, which applies the aliases of addresses.json and checks that the file exists; the
 * resolved address then keys the template or asset cache, and a miss reads the JSON and builds the
 * value. This state sits in one Store under a recursive lock, with two generation counters that
 * can be read without it. Layer names take a separate path, through a copy of the lookup per
 * thread.
 */
#include "engine/content/Content.h"

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/content/FieldCodecs.h"
#include "engine/content/JsonText.h"
#include "engine/content/ObjectBuilder.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/platform/Log.h"

namespace engine {

using nlohmann::json;

namespace {

// An entry of addresses.json. target is a content path, not another alias: Resolve looks up once
// and does not follow chains.
struct Alias {
    std::string target;
    std::vector<std::string> labels;
};

// A loaded settings asset with its type erased. The shared pointer still deletes it as its real
// type, and type guards the cast back.
struct CachedAsset {
    std::type_index type;
    std::string typeName;
    std::shared_ptr<void> value;
};

// One store for the process, guarded by one lock. Recursive: building a template loads the
// templates and assets it names while the lock is held.
struct Store {
    std::recursive_mutex mutex;
    std::filesystem::path root = KORVEX_CONTENT_DIR;
    std::atomic<uint64_t> rootGeneration{0};
    std::function<int(std::string_view)> layerLookup;
    // Bumped with each SetLayerLookup: threads keep their own copy of the lookup, since every
    // object a scene builds asks it, and races of a batch build scenes at once.
    std::atomic<uint64_t> layerLookupGeneration{0};

    bool aliasesLoaded = false;
    std::string aliasError;
    std::map<std::string, Alias, std::less<>> aliases;

    std::map<std::string, CachedAsset, std::less<>> assets;
    // Like templatesBuilding, holds addresses being worked on right now. The lock is held
    // throughout, so a hit comes from the same thread and means a cycle, not another thread's
    // work.
    std::set<std::string, std::less<>> assetsLoading;
    std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> templates;
    std::set<std::string, std::less<>> templatesBuilding;
    // Whatever was handed out stays alive after SetRoot: components hold raw pointers to it.
    std::vector<std::shared_ptr<const void>> retired;
};

Store& TheStore() {
    // Never destroyed: template prototypes hold components, which must not be torn down
    // after the rest of the engine during static destruction.
    static Store* store = new Store();
    return *store;
}

// Root "/game/content/" and "templates/Crate.json" give "content/templates/Crate.json": the
// trailing slash leaves an empty filename, so the parent path is taken first.
std::string DisplayName(const std::filesystem::path& root, const std::string& relative) {
    std::filesystem::path normal = root.lexically_normal();
    if (normal.filename().empty()) normal = normal.parent_path();
    return (normal.filename() / relative).generic_string();
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string temporaries.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// Accepts slash-separated names with no empty, "." or ".." part and no backslash:
// "templates/Crate" passes, "templates//Crate" and "a/../b" do not. A leading slash would make the
// path join drop the root, and a second spelling of one file would give it a second cache entry.
bool IsValidAddress(std::string_view address) {
    if (address.empty() || address.front() == '/' || address.back() == '/') return false;
    size_t start = 0;
    while (start <= address.size()) {
        size_t slash = address.find('/', start);
        std::string_view part =
            address.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return address.find('\\') == std::string_view::npos;
}

// Tries the file once per root, with the lock held; a missing file just means no aliases. It is
// all or nothing: the first bad entry clears those already read and leaves an error that Resolve
// returns for any address, alias or not.
void LoadAliases(Store& s) {
    if (s.aliasesLoaded) return;
    s.aliasesLoaded = true;
    std::filesystem::path path = s.root / "addresses.json";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    Content::File file{"addresses", path, DisplayName(s.root, "addresses.json")};
    auto doc = Content::ReadJson(file);
    auto fail = [&](const std::string& what) {
        s.aliasError = what;
        s.aliases.clear();
        Log::Error(what);
    };
    if (!doc) return fail(doc.error());
    if (!doc.value().is_object()) return fail(file.display + ": expected an object of addresses");
    for (auto& item : doc.value().items()) {
        std::string where = file.display + ": address \"" + item.key() + "\": ";
        // The key is the default target, so an entry with labels alone tags the file at that path:
        // "templates/Crate": {"labels": ["props"]}.
        Alias alias{item.key(), {}};
        const json& v = item.value();
        if (v.is_string()) {
            alias.target = v.get<std::string>();
        } else if (v.is_object()) {
            for (auto& field : v.items()) {
                if (field.key() == "path" && field.value().is_string()) {
                    alias.target = field.value().get<std::string>();
                } else if (field.key() == "labels" && field.value().is_array()) {
                    for (auto& label : field.value()) {
                        if (!label.is_string()) return fail(where + "labels must be strings");
                        alias.labels.push_back(label.get<std::string>());
                    }
                } else {
                    return fail(where + "unexpected \"" + field.key() +
                                "\" (an entry has \"path\" and \"labels\")");
                }
            }
        } else {
            return fail(where + "expected a path or {\"path\": ..., \"labels\": [...]}");
        }
        if (!IsValidAddress(alias.target))
            return fail(where + "\"" + alias.target + "\" is not a content path");
        s.aliases.emplace(item.key(), std::move(alias));
    }
}

}  // namespace

void Content::SetRoot(std::filesystem::path root) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.root = std::move(root);
    // Raised under the lock: a thread that sees the new number and then calls Root waits for the
    // lock and gets the new root.
    s.rootGeneration.fetch_add(1, std::memory_order_release);
    s.aliasesLoaded = false;
    s.aliasError.clear();
    s.aliases.clear();
    for (auto& [address, asset] : s.assets) s.retired.push_back(asset.value);
    for (auto& [address, t] : s.templates) s.retired.push_back(t);
    s.assets.clear();
    s.templates.clear();
}

std::filesystem::path Content::Root() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.root;
}

uint64_t Content::RootGeneration() {
    return TheStore().rootGeneration.load(std::memory_order_acquire);
}

void Content::SetLayerLookup(std::function<int(std::string_view)> lookup) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.layerLookup = std::move(lookup);
    s.layerLookupGeneration.fetch_add(1, std::memory_order_release);
}

// Both generations start at 0, so before SetLayerLookup a thread takes no lock and answers -1.
// After its first call the counter is 1: a thread still at 0 copies the function under the lock,
// and later calls run on that copy without locking. Several threads can therefore be inside their
// copies at once, which the lookup must allow.
int Content::LayerIndex(std::string_view name) {
    Store& s = TheStore();
    struct Copy {
        uint64_t generation = 0;
        std::function<int(std::string_view)> lookup;
    };
    thread_local Copy mine;
    if (const uint64_t now = s.layerLookupGeneration.load(std::memory_order_acquire);
        mine.generation != now) {
        std::lock_guard lock(s.mutex);
        mine.lookup = s.layerLookup;
        mine.generation = s.layerLookupGeneration.load(std::memory_order_relaxed);
    }
    return mine.lookup ? mine.lookup(name) : -1;
}

bool Content::HasLayerNames() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return static_cast<bool>(s.layerLookup);
}

Result<Content::File> Content::Resolve(std::string_view address) {
    Store& s = TheStore();
    File file;
    {
        std::lock_guard lock(s.mutex);
        LoadAliases(s);
        if (!s.aliasError.empty()) return Failure(s.aliasError);
        std::string target(address);
        // Aliases are matched before ".json" is cut, so an alias must be given exactly, while
        // "templates/Crate.json" and "templates/Crate" end as one address and share one cache
        // entry.
        if (auto it = s.aliases.find(address); it != s.aliases.end()) target = it->second.target;
        if (target.size() > 5 && target.ends_with(".json")) target.resize(target.size() - 5);
        if (!IsValidAddress(target)) return Failure(Quoted(address) + " is not a content address");
        file = {target, s.root / (target + ".json"), DisplayName(s.root, target + ".json")};
    }
    // Asked of the file system outside the lock: the races of a batch resolve addresses at once.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file.path, ec))
        return Failure("no content at address \"" + std::string(address) + "\" (" + file.display +
                       " does not exist)");
    return file;
}

bool Content::Exists(std::string_view address) {
    return Resolve(address).ok();
}

bool Content::FileExists(std::string_view path) {
    if (path.empty()) return false;
    std::filesystem::path file(path);
    if (file.is_relative()) file = Root() / file;
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

Result<json> Content::ReadJson(const File& file) {
    std::ifstream in(file.path, std::ios::binary);
    if (!in) return Failure(file.display + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseJsonText(text.str(), file.display);
}

// Gives an empty list, without an error, when addresses.json is missing or broken.
std::vector<std::string> Content::FindByLabel(std::string_view label) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    LoadAliases(s);
    std::vector<std::string> found;
    for (auto& [name, alias] : s.aliases)
        for (auto& l : alias.labels)
            if (l == label) {
                found.push_back(name);
                break;
            }
    return found;
}

namespace {

// The template of a resolved file, built on first use; the caller holds the store's lock.
Result<const ObjectTemplate*> TemplateOf(Store& s, const Content::File& file) {
    if (auto it = s.templates.find(file.address); it != s.templates.end()) return it->second.get();
    // Reached when building A needs B and B holds an instance of A: A is marked but not yet
    // cached, and going on would recurse without end.
    if (s.templatesBuilding.count(file.address))
        return Failure(file.display + ": the template contains an instance of itself");
    auto doc = Content::ReadJson(file);
    if (!doc) return Failure(doc.error());
    s.templatesBuilding.insert(file.address);
    auto built = detail::BuildTemplate(file, doc.value());
    // Unmarked before the result is checked; otherwise a failed build would look like a cycle on
    // the next request. Failures are not cached, so that request reads the file again.
    s.templatesBuilding.erase(file.address);
    if (!built) return Failure(built.error());
    std::shared_ptr<const ObjectTemplate> shared = std::move(built.value());
    s.templates.emplace(file.address, shared);
    return shared.get();
}

}  // namespace

Result<const ObjectTemplate*> Content::LoadTemplate(std::string_view address) {
    Store& s = TheStore();
    // Resolved before the lock is taken, so the file system is not asked under it.
    auto file = Resolve(address);
    if (!file) return Failure(file.error());
    std::lock_guard lock(s.mutex);
    return TemplateOf(s, file.value());
}

// resolved_ is not filled in here, so a ref without it goes through LoadTemplate, and its file
// check, on each call.
Result<const ObjectTemplate*> ObjectTemplateRef::Get() const {
    if (resolved_) return resolved_;
    if (address_.empty()) return Failure("the template reference is empty");
    return Content::LoadTemplate(address_);
}

namespace detail {

Result<const ObjectTemplate*> LoadTemplateForRef(std::string_view address) {
    Store& s = TheStore();
    auto file = Content::Resolve(address);
    if (!file) return Failure(file.error());
    std::lock_guard lock(s.mutex);
    // Must come before TemplateOf, which would report the marked address as a cycle. The null
    // success lets a field name its own template, while a nested instance of it stays an error.
    if (s.templatesBuilding.count(file.value().address)) return static_cast<const ObjectTemplate*>(nullptr);
    return TemplateOf(s, file.value());
}

Result<const void*> LoadAsset(std::string_view address, const AssetKind& kind) {
    Store& s = TheStore();
    auto file = Content::Resolve(address);
    if (!file) return Failure(file.error());
    std::lock_guard lock(s.mutex);
    const std::string& key = file.value().address;
    if (auto it = s.assets.find(key); it != s.assets.end()) {
        // The cached pointer carries no type, and Content::LoadAsset casts it to T unchecked, so a
        // request for another type has to be refused here.
        if (it->second.type != kind.type)
            return Failure(file.value().display + ": loaded as a " + it->second.typeName +
                           ", asked for as a " + std::string(kind.name));
        return static_cast<const void*>(it->second.value.get());
    }
    // An asset whose fields lead back to it, directly or through another asset, arrives here while
    // still marked; unlike a template ref, it gets no null answer.
    if (s.assetsLoading.count(key))
        return Failure(file.value().display + ": the settings asset refers to itself");
    auto doc = Content::ReadJson(file.value());
    if (!doc) return Failure(doc.error());
    // Starts from the type's defaults, which stay for keys the file leaves out. A failed read
    // drops the value before it reaches the cache.
    std::shared_ptr<void> value = kind.create();
    ReadContext ctx;
    ctx.file = file.value().display;
    s.assetsLoading.insert(key);
    auto read = ReadFieldObject(doc.value(), value.get(), *kind.fields, kind.name, ctx);
    s.assetsLoading.erase(key);
    if (!read) return Failure(read.error());
    s.assets.emplace(key, CachedAsset{kind.type, std::string(kind.name), value});
    return static_cast<const void*>(value.get());
}

}  // namespace detail

}  // namespace engine
