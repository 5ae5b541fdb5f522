/*
 * Turns animator JSON into a checked, shared, read-only controller in which names have been
 * resolved to indices. FromJson lets AnimatorControllerReader fill a fresh controller: parameters
 * first, then each layer with its states before its transitions, because later parts look up
 * earlier ones by name. The first problem found throws a LoadError carrying the place in the
 * document, and FromJson hands it back as an error value. Load reads a file and passes the parsed
 * text on to FromJson. Both LoadCached overloads go through one mutex-guarded map keyed by
 * normalized path, so callers naming the same path share one controller.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/content/JsonText.h"

namespace engine {

namespace {

using json = nlohmann::json;
using ControllerResult = Result<std::shared_ptr<const AnimatorController>>;

// Thrown inside the loader only and turned into the error value at its top: every read below can
// fail, and threading a status through each would bury the structure of the format.
struct LoadError {
    // Complete text of the form "where: what"; FromJson only puts the source name in front.
    std::string message;
};

// Never returning is what lets callers use a value straight after their check, as Required does
// when it dereferences its pointer.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw LoadError{where + ": " + what};
}

// Appended rather than `"\"" + std::string(s)`, which trips a false -Wrestrict in GCC 12.
std::string Quote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    out.append(s);
    out.push_back('"');
    return out;
}

// Keeps messages short: a dump over 40 characters is cut to 37 plus "...", so 40 again.
std::string Describe(const json& j) {
    std::string text = j.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// Fields nest with dots ("events[0].time"), but after a named scope the colon reads better:
// layer "Base": states[2] ("Jump").length.
std::string Join(const std::string& where, const std::string& field) {
    // At the top level there is no scope, so the field stands alone: "layers", not ".layers".
    if (where.empty()) return field;
    return where + (where.back() == '"' ? ": " : ".") + field;
}

// Run on an object before its fields are read, so a misspelt optional field is reported instead of
// silently leaving its default in place.
void CheckObject(const json& j, const std::string& where, std::initializer_list<std::string_view> allowed) {
    if (!j.is_object()) Fail(where, "expected an object, got " + Describe(j));
    for (const auto& [name, value] : j.items()) {
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            Fail(where, "unknown field " + Quote(name));
    }
}

// Null means the field is absent. A field written as JSON null is present, so it comes back as a
// pointer and then fails the type check of whichever reader gets it. The pointer refers into obj
// and lasts only as long as the document does.
const json* Optional(const json& obj, const char* field) {
    auto it = obj.find(field);
    return it == obj.end() ? nullptr : &*it;
}

const json& Required(const json& obj, const char* field, const std::string& where) {
    const json* j = Optional(obj, field);
    if (!j) Fail(Join(where, field), "missing");
    return *j;
}

std::string ReadName(const json& j, const std::string& where) {
    // The type test has to come first: get_ref on a value that isn't a string throws the JSON
    // library's own exception, which FromJson doesn't catch.
    if (!j.is_string() || j.get_ref<const std::string&>().empty())
        Fail(where, "expected a non-empty string, got " + Describe(j));
    return j.get<std::string>();
}

double ReadNumber(const json& j, const std::string& where) {
    // NaN stands in for "not a number at all", so the single test below rejects wrong types and
    // unusable values alike.
    double v = j.is_number() ? j.get<double>() : std::numeric_limits<double>::quiet_NaN();
    // The limit is float's although the result is a double, which keeps the cast in ReadFloat
    // within range: 1e39 is refused here. Conditions keep the full double.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        Fail(where, "expected a finite number, got " + Describe(j));
    return v;
}

float ReadFloat(const json& j, const std::string& where) {
    return static_cast<float>(ReadNumber(j, where));
}

int ReadInt(const json& j, const std::string& where) {
    // Unsigned is tested first because is_number_integer is also true for unsigned values. Read as
    // long long, 18446744073709551615 would turn into -1 and pass. A number written as 5.0 is
    // stored as floating point and is refused.
    bool fits = j.is_number_unsigned()  ? j.get<unsigned long long>() <= INT_MAX
                : j.is_number_integer() ? j.get<long long>() >= INT_MIN && j.get<long long>() <= INT_MAX
                                        : false;
    if (!fits) Fail(where, "expected a whole number, got " + Describe(j));
    return static_cast<int>(j.get<long long>());
}

bool ReadBool(const json& j, const std::string& where) {
    if (!j.is_boolean()) Fail(where, "expected true or false, got " + Describe(j));
    return j.get<bool>();
}

// Hands its argument back so a check can wrap a lookup, as in ReadArray(Required(...)).
const json& ReadArray(const json& j, const std::string& where) {
    if (!j.is_array()) Fail(where, "expected an array, got " + Describe(j));
    return j;
}

// Spelled as in the JSON "type" field, so messages use the words the file's writer knows. The
// return after the switch is reached only by a value outside the enum.
const char* TypeName(AnimatorController::ParameterType type) {
    switch (type) {
        case AnimatorController::ParameterType::Bool:
            return "bool";
        case AnimatorController::ParameterType::Float:
            return "float";
        case AnimatorController::ParameterType::Int:
            return "int";
        case AnimatorController::ParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

// Index counts from 0: an empty where, "layers" and 0 give "layers[0]"; with where layer "Base",
// field "states" and 2 the result is layer "Base": states[2].
std::string ElementWhere(const std::string& where, const char* field, size_t index) {
    return Join(where, std::string(field) + "[" + std::to_string(index) + "]");
}

}  // namespace

// Fills a controller's private members; a friend so the controller stays read-only for everyone else.
class AnimatorControllerReader {
public:
    // Keeps a reference, so the controller must outlive the reader. Reading appends to it, so it
    // should start out empty.
    explicit AnimatorControllerReader(AnimatorController& out) : out_(out) {}

    void Read(const json& root) {
        CheckObject(root, "top level", {"parameters", "layers"});
        // Parameters come before layers whatever their order in the file, since states and
        // conditions are stored with indices into the finished parameter list.
        if (const json* params = Optional(root, "parameters")) ReadParameters(*params);
        const json& layers = ReadArray(Required(root, "layers", ""), "layers");
        if (layers.empty()) Fail("layers", "a controller needs at least one layer");
        for (size_t i = 0; i < layers.size(); ++i) ReadLayer(layers[i], ElementWhere("", "layers", i));
    }

private:
    using Controller = AnimatorController;

    // Resolves a name to its index in out_.parameters_, so it works only once ReadParameters has
    // run. An unknown name fails the load, so the index returned is always valid.
    int Parameter(const json& j, const std::string& where) {
        std::string name = ReadName(j, where);
        int index = out_.FindParameter(name);
        if (index < 0) Fail(where, "unknown parameter " + Quote(name));
        return index;
    }

    void ReadParameters(const json& params) {
        ReadArray(params, "parameters");
        for (size_t i = 0; i < params.size(); ++i) {
            // Errors go by position until the name is known to be good and unique; after that
            // where becomes the name, so parameters[2] turns into parameter "Speed".
            std::string where = ElementWhere("", "parameters", i);
            const json& p = params[i];
            CheckObject(p, where, {"name", "type", "default"});
            Controller::Parameter param;
            param.name = ReadName(Required(p, "name", where), Join(where, "name"));
            // The list holds only the parameters before this one, as the push comes last, so a
            // match is a real duplicate.
            if (out_.FindParameter(param.name) >= 0)
                Fail(Join(where, "name"), "parameter " + Quote(param.name) + " is declared twice");
            where = "parameter " + Quote(param.name);
            const json& type = Required(p, "type", where);
            if (type == "bool") {
                param.type = Controller::ParameterType::Bool;
            } else if (type == "float") {
                param.type = Controller::ParameterType::Float;
            } else if (type == "int") {
                param.type = Controller::ParameterType::Int;
            } else if (type == "trigger") {
                param.type = Controller::ParameterType::Trigger;
            } else {
                Fail(Join(where, "type"), "expected bool, float, int or trigger, got " + Describe(type));
            }
            // Read after the type, which decides both how the value is checked and which default
            // field receives it. The other default fields keep their initial values.
            if (const json* def = Optional(p, "default")) {
                std::string at = Join(where, "default");
                switch (param.type) {
                    case Controller::ParameterType::Bool:
                        param.defaultBool = ReadBool(*def, at);
                        break;
                    case Controller::ParameterType::Float:
                        param.defaultFloat = ReadFloat(*def, at);
                        break;
                    case Controller::ParameterType::Int:
                        param.defaultInt = ReadInt(*def, at);
                        break;
                    case Controller::ParameterType::Trigger:
                        // No break is needed, as Fail throws.
                        Fail(at, "a trigger has no default; it starts unset");
                }
            }
            out_.parameters_.push_back(std::move(param));
        }
    }

    // Builds the layer in a local and appends it only once complete, so the duplicate check sees
    // earlier layers only. where is taken by value because it is rewritten to use the layer's
    // name.
    void ReadLayer(const json& j, std::string where) {
        CheckObject(j, where, {"name", "defaultState", "states", "transitions"});
        Controller::Layer layer;
        layer.name = ReadName(Required(j, "name", where), Join(where, "name"));
        if (out_.FindLayer(layer.name) >= 0)
            Fail(Join(where, "name"), "duplicate layer " + Quote(layer.name));
        where = "layer " + Quote(layer.name);

        // States must all be in place before defaultState and the transitions are read: both are
        // looked up in layer.states, and a transition may name a state listed after its source.
        const json& states = ReadArray(Required(j, "states", where), Join(where, "states"));
        if (states.empty()) Fail(Join(where, "states"), "a layer needs at least one state");
        for (size_t i = 0; i < states.size(); ++i)
            ReadState(states[i], ElementWhere(where, "states", i), layer);

        std::string defaultWhere = Join(where, "defaultState");
        std::string defaultName = ReadName(Required(j, "defaultState", where), defaultWhere);
        // FindState gives -1 for an unknown name; the check below keeps that from being stored as
        // an index.
        layer.defaultState = layer.FindState(defaultName);
        if (layer.defaultState < 0) Fail(defaultWhere, "unknown state " + Quote(defaultName));

        if (const json* transitions = Optional(j, "transitions")) {
            ReadArray(*transitions, Join(where, "transitions"));
            for (size_t i = 0; i < transitions->size(); ++i)
                ReadTransition((*transitions)[i], ElementWhere(where, "transitions", i), layer);
        }
        out_.layers_.push_back(std::move(layer));
    }

    // Appends one state to the layer, so indices follow file order. Optional fields that are
    // absent keep the defaults of the State struct.
    void ReadState(const json& j, std::string where, Controller::Layer& layer) {
        CheckObject(j, where, {"name", "length", "loop", "speed", "speedParameter", "events", "curves"});
        Controller::State state;
        std::string nameWhere = Join(where, "name");
        state.name = ReadName(Required(j, "name", where), nameWhere);
        // ReadTransition turns "any" into kAnyState before looking at state names, so a state
        // called that could never be named as a source.
        if (state.name == "any") Fail(nameWhere, "\"any\" is reserved for transitions from every state");
        if (layer.FindState(state.name) >= 0) Fail(nameWhere, "duplicate state " + Quote(state.name));
        where += " (" + Quote(state.name) + ")";

        state.length = ReadFloat(Required(j, "length", where), Join(where, "length"));
        // Tested after narrowing to float, so a tiny positive value such as 1e-50, which becomes
        // 0, is refused too.
        if (!(state.length > 0)) Fail(Join(where, "length"), "must be more than 0 seconds");
        if (const json* loop = Optional(j, "loop")) state.loop = ReadBool(*loop, Join(where, "loop"));
        if (const json* speed = Optional(j, "speed")) state.speed = ReadFloat(*speed, Join(where, "speed"));
        if (const json* param = Optional(j, "speedParameter")) {
            std::string at = Join(where, "speedParameter");
            state.speedParameter = Parameter(*param, at);
            // The index was just checked by Parameter, and the list no longer grows once layers
            // are being read, so the reference stays valid.
            const auto& p = out_.parameters_[state.speedParameter];
            if (p.type != Controller::ParameterType::Float)
                Fail(at, Quote(p.name) + " is a " + TypeName(p.type) + " parameter; speed needs a float one");
        }
        if (const json* events = Optional(j, "events")) {
            ReadArray(*events, Join(where, "events"));
            for (size_t i = 0; i < events->size(); ++i) {
                std::string at = ElementWhere(where, "events", i);
                const json& e = (*events)[i];
                CheckObject(e, at, {"time", "function"});
                Controller::Event event;
                event.time = ReadFloat(Required(e, "time", at), Join(at, "time"));
                // Both ends are allowed: 0 and 1 pass, 1.5 fails.
                if (event.time < 0 || event.time > 1)
                    Fail(Join(at, "time"), Describe(e["time"]) + " is outside 0..1 (normalized time)");
                event.function = ReadName(Required(e, "function", at), Join(at, "function"));
                state.events.push_back(std::move(event));
            }
            // Events may be written in any order. A stable sort keeps file order for equal times:
            // A at 0.5, B at 0.25 and C at 0.5 become B, A, C.
            std::stable_sort(
                state.events.begin(), state.events.end(),
                [](const Controller::Event& a, const Controller::Event& b) { return a.time < b.time; });
        }
        if (const json* curves = Optional(j, "curves")) {
            std::string at = Join(where, "curves");
            if (!curves->is_object())
                Fail(at, "expected an object of named curves, got " + Describe(*curves));
            for (const auto& [name, curveJson] : curves->items()) {
                // FloatCurve checks its own format; its error text is placed behind the state and
                // curve name so the message still points to the spot.
                auto curve = FloatCurve::FromJson(curveJson);
                if (!curve) Fail(Join(at, name), curve.error());
                state.curves.emplace(name, std::move(curve).value());
            }
        }
        layer.states.push_back(std::move(state));
    }

    // Needs the layer's states complete, because both ends are stored as indices into them.
    // Transitions are appended in file order, which is the order they are checked in.
    void ReadTransition(const json& j, std::string where, Controller::Layer& layer) {
        CheckObject(j, where, {"from", "to", "duration", "exitTime", "conditions"});
        Controller::Transition t;
        std::string fromWhere = Join(where, "from");
        std::string from = ReadName(Required(j, "from", where), fromWhere);
        if (from == "any") {
            t.from = Controller::kAnyState;
        } else {
            t.from = layer.FindState(from);
            // An unknown name gives -1, the same value as kAnyState, so without this check a
            // misspelt source would become a transition from every state.
            if (t.from < 0) Fail(fromWhere, "unknown state " + Quote(from));
        }
        where += " (from " + Quote(from) + ")";
        std::string toWhere = Join(where, "to");
        std::string to = ReadName(Required(j, "to", where), toWhere);
        t.to = layer.FindState(to);
        if (t.to < 0) Fail(toWhere, "unknown transition target " + Quote(to));

        if (const json* d = Optional(j, "duration")) {
            t.duration = ReadFloat(*d, Join(where, "duration"));
            if (t.duration < 0) Fail(Join(where, "duration"), "must not be negative");
        }
        if (const json* e = Optional(j, "exitTime")) {
            t.exitTime = ReadFloat(*e, Join(where, "exitTime"));
            if (*t.exitTime < 0) Fail(Join(where, "exitTime"), "must not be negative");
            // The kAnyState test must come first, as -1 can't index states. For a non-looping
            // source exactly 1 is allowed and 1.5 is refused; a looping one may use 1.5, halfway
            // through its second cycle. Transitions from "any" have no single source to check
            // against.
            if (t.from != Controller::kAnyState && !layer.states[t.from].loop && *t.exitTime > 1)
                Fail(Join(where, "exitTime"), "a non-looping state stops at 1 and would never leave");
        }
        if (const json* conditions = Optional(j, "conditions")) {
            ReadArray(*conditions, Join(where, "conditions"));
            for (size_t i = 0; i < conditions->size(); ++i)
                t.conditions.push_back(ReadCondition((*conditions)[i], ElementWhere(where, "conditions", i)));
        }
        if (t.conditions.empty() && !t.exitTime)
            Fail(where, "needs conditions or an exitTime; without either it would fire at once, every frame");
        layer.transitions.push_back(std::move(t));
    }

    // The parameter's type decides which tests are allowed and whether boolValue or number is
    // filled, so the parameter is resolved first.
    Controller::Condition ReadCondition(const json& j, const std::string& where) {
        using Test = Controller::Condition::Test;
        using Type = Controller::ParameterType;
        CheckObject(j, where, {"parameter", "equals", "greater", "less"});
        Controller::Condition c;
        c.parameter = Parameter(Required(j, "parameter", where), Join(where, "parameter"));
        const Controller::Parameter& p = out_.parameters_[c.parameter];

        const char* testName = nullptr;
        // Finds the one comparison present. With two, the message lists them in this order rather
        // than the file's.
        for (const char* name : {"equals", "greater", "less"}) {
            if (!j.contains(name)) continue;
            if (testName)
                Fail(where,
                     std::string("give one of equals, greater, less; got ") + testName + " and " + name);
            testName = name;
        }
        std::string kind = Quote(p.name) + " is a " + TypeName(p.type) + " parameter";
        // A trigger is complete with just its parameter, so it returns here, before the check that
        // demands a comparison.
        if (p.type == Type::Trigger) {
            if (testName)
                Fail(Join(where, testName), kind + "; a trigger condition names only the parameter");
            c.test = Test::TriggerSet;
            return c;
        }
        // Must precede the lines below, which use testName as a string and as a key.
        if (!testName) Fail(where, kind + "; say what to compare with (equals, greater or less)");
        std::string at = Join(where, testName);
        const json& value = j[testName];
        // Wrapped in a string_view so the text is compared, not the pointers.
        c.test = std::string_view(testName) == "equals"    ? Test::Equals
                 : std::string_view(testName) == "greater" ? Test::Greater
                                                           : Test::Less;
        switch (p.type) {
            case Type::Bool:
                if (c.test != Test::Equals) Fail(at, kind + "; use equals");
                c.boolValue = ReadBool(value, at);
                break;
            case Type::Float:
                // Exact equality is refused for floats, since computed values seldom land on a
                // given number exactly.
                if (c.test == Test::Equals) Fail(at, kind + "; compare floats with greater or less");
                c.number = ReadNumber(value, at);
                break;
            case Type::Int:
                // Equality with an int needs a whole number, so "equals": 2.5 fails, while
                // "greater": 2.5 is accepted and holds from 3 up. Every int fits a double exactly.
                c.number = c.test == Test::Equals ? ReadInt(value, at) : ReadNumber(value, at);
                break;
            // Triggers have already returned; the case keeps the switch complete over the enum.
            case Type::Trigger:
                break;
        }
        return c;
    }

    AnimatorController& out_;
};

// Linear search with exact, case-sensitive matching. The loader also uses it on half-filled
// layers, where it finds only the states added so far.
int AnimatorController::Layer::FindState(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// Searches in declaration order. The loader refuses duplicates, so at most one entry of a loaded
// controller can match.
int AnimatorController::FindParameter(std::string_view paramName) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == paramName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view layerName) const {
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].name == layerName) return static_cast<int>(i);
    return -1;
}

ControllerResult AnimatorController::FromJson(const nlohmann::json& json, std::string_view sourceName) {
    auto controller = std::make_shared<AnimatorController>();
    controller->sourceName_ = std::string(sourceName);
    try {
        // On failure the partly filled controller is dropped with the local pointer, so callers
        // never see one. Only LoadError is caught; other exceptions pass through to the caller.
        AnimatorControllerReader(*controller).Read(json);
    } catch (const LoadError& e) {
        return Failure(std::string(sourceName) + ": " + e.message);
    }
    // From here on the controller is reachable only as const, so it can be shared without copying.
    return std::shared_ptr<const AnimatorController>(std::move(controller));
}

ControllerResult AnimatorController::Load(const std::filesystem::path& path) {
    std::string source = path.string();
    // Binary mode hands the parser the file's bytes without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failure(source + ": cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Failure(source + ": read failed");
    // Parse errors are passed on as they are, without the source put in front, because
    // ParseJsonText is given the source itself.
    auto parsed = ParseJsonText(text.str(), source);
    if (!parsed) return Failure(parsed.error());
    return FromJson(parsed.value(), source);
}

namespace {
// Guards g_cache, and is held through a whole load.
std::mutex g_cacheMutex;
// Holds owning pointers, so a controller stays alive until ClearCache even when no animator uses
// it.
std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> g_cache;

// Parsing happens under the lock: two animators asking for the same new address get one controller.
template <typename LoadFn>
ControllerResult Cached(const std::string& key, LoadFn load) {
    // The mutex isn't recursive, so load must not call LoadCached or ClearCache, or it would
    // deadlock. Other callers wait meanwhile, even for addresses already cached.
    std::lock_guard lock(g_cacheMutex);
    if (auto it = g_cache.find(key); it != g_cache.end()) return it->second;
    ControllerResult loaded = load();
    if (loaded) g_cache.emplace(key, loaded.value());
    return loaded;
}
}  // namespace

ControllerResult AnimatorController::LoadCached(std::string_view address,
                                                const std::filesystem::path& contentRoot) {
    // Normalizing lets "a/../b" and "b" share an entry. It works on the text alone, so a relative
    // and an absolute path to one file remain two entries.
    std::filesystem::path path = (contentRoot / (std::string(address) + ".json")).lexically_normal();
    return Cached(path.string(), [&] { return Load(path); });
}

ControllerResult AnimatorController::LoadCached(std::string_view address) {
    // Through Content so aliases and the game's --content root apply as for every other file.
    auto file = Content::Resolve(address);
    // Resolving happens on each call, before the lock and even for cached controllers, because the
    // key is the resolved path.
    if (!file) return Failure(file.error());
    // Shares its map with the overload above. If both arrive at the same key, the first load
    // decides the controller's sourceName: the display name here, the path there.
    return Cached(file->path.lexically_normal().string(), [&]() -> ControllerResult {
        auto json = Content::ReadJson(file.value());
        if (!json) return Failure(json.error());
        return FromJson(json.value(), file->display);
    });
}

void AnimatorController::ClearCache() {
    // Waits for a load in progress. Later requests build new controllers, so pointers obtained
    // before and after differ even for the same address.
    std::lock_guard lock(g_cacheMutex);
    g_cache.clear();
}

}  // namespace engine
