/*
 * Keeps one process-wide table of layer names and the matrix of which layers collide. A name's
 * position in the list is its layer number, and that number is also its row and its bit in the
 * masks. LoadMatrix looks names up in the current list, so custom names have to be set or added
 * before a matrix that mentions them is loaded. Both loading calls check their whole input before
 * touching the table, so a failure leaves it as it was. Changes raise a version number that lets
 * callers notice when masks they copied are out of date.
 */
#include "engine/physics/Layers.h"

#include <array>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/platform/Log.h"

namespace engine {

namespace {

struct LayerState {
    std::vector<std::string> names;
    // Bit j of masks[i]: layers i and j collide. Kept symmetric.
    std::array<uint32_t, Layers::kMaxLayers> masks;
    uint64_t version = 1;
};

LayerState MakeDefaults() {
    LayerState s;
    s.names = Layers::BuiltInNames();
    // Fills the rows of layers that have no name yet as well, so a pair collides unless it has
    // been switched off.
    s.masks.fill(LayerMask::kAll);
    return s;
}

// Built on first use, so it also works when called from another file's static initializers.
LayerState& State() {
    static LayerState state = MakeDefaults();
    return state;
}

// Checks the range of 32 slots, not whether the slot has a name.
bool Valid(int layer) {
    return layer >= 0 && layer < Layers::kMaxLayers;
}

std::string Prefix(std::string_view source) {
    return source.empty() ? std::string() : std::string(source) + ": ";
}

}  // namespace

const std::vector<std::string>& Layers::BuiltInNames() {
    static const std::vector<std::string> names{
        "Default", "Scenario", "Passthrough", "Runner", "Trigger", "Pickup", "Hook", "UI", "Ignore Raycast"};
    return names;
}

int Layers::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    const auto& names = State().names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// The returned view points into the name table, so it must not be kept across Add, SetNames or
// ResetToDefaults. Unknown numbers give an empty view.
std::string_view Layers::LayerToName(int layer) {
    const auto& names = State().names;
    if (layer < 0 || layer >= static_cast<int>(names.size())) return {};
    return names[static_cast<size_t>(layer)];
}

int Layers::Count() {
    return static_cast<int>(State().names.size());
}

// Adding a known name returns its existing number and changes nothing. An empty name or a full
// table gives -1.
int Layers::Add(std::string_view name) {
    if (name.empty()) return -1;
    if (int existing = NameToLayer(name); existing >= 0) return existing;
    auto& s = State();
    if (static_cast<int>(s.names.size()) >= kMaxLayers) return -1;
    int index = static_cast<int>(s.names.size());
    s.names.emplace_back(name);
    // A slot may have been cut off by SetNames with a narrower matrix row: start it fresh.
    s.masks[static_cast<size_t>(index)] = LayerMask::kAll;
    // The new layer's bit has to be set in the other rows too, or the matrix would lose its
    // symmetry. The first layer after the nine built-in ones gets index 9 and sets bit 9
    // everywhere.
    for (auto& m : s.masks) m |= 1u << index;
    ++s.version;
    return index;
}

bool Layers::Collides(int a, int b) {
    if (!Valid(a) || !Valid(b)) return false;
    return (State().masks[static_cast<size_t>(a)] >> b) & 1u;
}

uint32_t Layers::CollisionMask(int layer) {
    return Valid(layer) ? State().masks[static_cast<size_t>(layer)] : 0u;
}

void Layers::SetCollision(int a, int b, bool collide) {
    if (!Valid(a) || !Valid(b)) return;
    auto& s = State();
    // Comparing row `a` is enough: by symmetry row `b` changes exactly when it does. Setting a
    // pair to the value it already has keeps the version.
    uint32_t before = s.masks[static_cast<size_t>(a)];
    if (collide) {
        s.masks[static_cast<size_t>(a)] |= 1u << b;
        s.masks[static_cast<size_t>(b)] |= 1u << a;
    } else {
        s.masks[static_cast<size_t>(a)] &= ~(1u << b);
        s.masks[static_cast<size_t>(b)] &= ~(1u << a);
    }
    if (s.masks[static_cast<size_t>(a)] != before) ++s.version;
}

// Replaces the whole matrix: it starts with all pairs colliding and the list takes pairs away, so
// earlier SetCollision calls are lost.
Result<void> Layers::LoadMatrix(const nlohmann::json& ignored, std::string_view source) {
    std::string where = Prefix(source) + "ignoredCollisions";
    if (!ignored.is_array()) return Failure(where + ": expected a list of [layer, layer] pairs");
    std::array<uint32_t, kMaxLayers> masks;
    masks.fill(LayerMask::kAll);
    for (size_t i = 0; i < ignored.size(); ++i) {
        const auto& entry = ignored[i];
        std::string at = where + "[" + std::to_string(i) + "]";
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_string())
            return Failure(at + ": expected a pair of layer names like [\"Runner\", \"Runner\"], got " +
                           entry.dump());
        uint32_t sides[2];
        for (int k = 0; k < 2; ++k) {
            const auto& name = entry[static_cast<size_t>(k)].get_ref<const std::string&>();
            if (name == "*") {
                // The wildcard covers all 32 slots, including those without a name.
                sides[k] = LayerMask::kAll;
                continue;
            }
            int layer = NameToLayer(name);
            if (layer < 0) return Failure(at + ": unknown layer \"" + name + "\"");
            sides[k] = 1u << layer;
        }
        // Clears both directions to keep the matrix symmetric. For ["Runner", "Trigger"] the sides
        // are bit 3 and bit 4: row 3 loses bit 4 and row 4 loses bit 3.
        for (int a = 0; a < kMaxLayers; ++a) {
            if (sides[0] & (1u << a)) masks[static_cast<size_t>(a)] &= ~sides[1];
            if (sides[1] & (1u << a)) masks[static_cast<size_t>(a)] &= ~sides[0];
        }
    }
    auto& s = State();
    // Loading an identical matrix keeps the version, so callers need not refresh anything.
    if (s.masks != masks) {
        s.masks = masks;
        ++s.version;
    }
    return {};
}

// Writes the ignored pairs in the form LoadMatrix reads. Starting `b` at `a` lists a pair once and
// includes a layer paired with itself. Only named layers are written, and a loaded "*" comes back
// as separate pairs.
nlohmann::json Layers::SaveMatrix() {
    nlohmann::json out = nlohmann::json::array();
    const auto& s = State();
    int count = Count();
    for (int a = 0; a < count; ++a)
        for (int b = a; b < count; ++b)
            if (!Collides(a, b))
                out.push_back({s.names[static_cast<size_t>(a)], s.names[static_cast<size_t>(b)]});
    return out;
}

// The list must begin with the built-in names in their order, which keeps their numbers fixed.
// Custom names may follow, up to 32 layers in total, without blanks or repeats.
Result<void> Layers::SetNames(const std::vector<std::string>& names, std::string_view source) {
    std::string where = Prefix(source) + "layers";
    const auto& builtIn = BuiltInNames();
    if (names.size() > static_cast<size_t>(kMaxLayers))
        return Failure(where + ": " + std::to_string(names.size()) + " layers, at most 32 are possible");
    std::set<std::string, std::less<>> seen;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string at = where + "[" + std::to_string(i) + "]";
        if (i < builtIn.size() && names[i] != builtIn[i])
            return Failure(at + ": expected the built-in layer \"" + builtIn[i] + "\" here, got \"" +
                           names[i] + "\"");
        if (names[i].empty()) return Failure(at + ": a layer needs a name");
        if (!seen.insert(names[i]).second)
            return Failure(at + ": layer \"" + names[i] + "\" is listed twice");
    }
    if (names.size() < builtIn.size())
        return Failure(where + ": the built-in layer \"" + builtIn[names.size()] + "\" is missing");
    auto& s = State();
    size_t old = s.names.size();
    s.names = names;
    // Only slots beyond the old count are reset to collide with everything: going from 9 to 11
    // names resets 9 and 10. Masks follow the slot and not the name, so reordering custom names
    // does not move their settings.
    for (size_t i = old; i < names.size(); ++i) {
        s.masks[i] = LayerMask::kAll;
        for (auto& m : s.masks) m |= 1u << i;
    }
    ++s.version;
    return {};
}

void Layers::ResetToDefaults() {
    // Carries the version across the reset. Starting again at 1 could match a number a caller
    // remembers and hide the change; from 7 it goes to 8.
    uint64_t version = State().version;
    State() = MakeDefaults();
    State().version = version + 1;
}

uint64_t Layers::Version() {
    return State().version;
}

// Collects one bit per known name: {"Runner", "Hook"} are layers 3 and 6, giving 8 + 64 = 72.
// Names are looked up at the time of the call, so a mask made before a custom layer is added lacks
// its bit.
uint32_t LayerMask::Of(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        int layer = Layers::NameToLayer(name);
        if (layer >= 0) {
            mask |= 1u << layer;
            continue;
        }
        // Remembers reported names for the life of the process, so a call repeated each frame logs
        // an unknown name once. The mutex guards this set only.
        static std::mutex mutex;
        static std::set<std::string, std::less<>> reported;
        std::lock_guard lock(mutex);
        if (reported.insert(std::string(name)).second)
            Log::Warning("LayerMask::Of: no layer is called \"" + std::string(name) +
                         "\"; it adds nothing to the mask");
    }
    return mask;
}

}  // namespace engine
