/*
 * Plays a controller's states layer by layer: an update moves each playhead, fires the events it
 * passed, then tests the layer's transitions against the parameters. The controller is shared and
 * read-only; playheads, fades and parameter values live here, indexed in step with the
 * controller's own lists. Listeners run in the middle of an update and may change the state or
 * replace the controller, so the advancing code checks for both after each event. Setters, state
 * changes and updates first pick up a changed controller address; const queries read what is
 * already loaded.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/content/ContentErrors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

using Controller = AnimatorController;
using ParameterType = AnimatorController::ParameterType;

// A runaway speed (a huge parameter on a very short loop) must not stall the frame on events.
constexpr size_t kMaxEventsPerAdvance = 256;

const char* TypeName(ParameterType type) {
    switch (type) {
        case ParameterType::Bool:
            return "bool";
        case ParameterType::Float:
            return "float";
        case ParameterType::Int:
            return "int";
        case ParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

// An event due in this advance. `at` is in cycles on the playhead's scale, and `function` points
// into the controller, which must stay alive until the event has fired.
struct PendingEvent {
    double at;
    const std::string* function;
};

// Half-open windows: passing from a to b fires what lies in [a, b), so consecutive advances never
// fire an event twice or skip one, and an event at 0 fires on the first advance after entering.
// A non-looping state reaching its end closes the window to include an event at exactly 1.
void CollectEvents(const Controller::State& state, double from, double to, std::vector<PendingEvent>& out) {
    // A playhead that did not move passes nothing; otherwise an event right under it would fire
    // again on each update.
    if (state.events.empty() || from == to) return;
    bool forward = to > from;
    if (state.loop) {
        for (const Controller::Event& e : state.events) {
            if (forward) {
                // k is the first cycle whose copy of the event is not before `from`. With an event
                // at 0.25, moving from 0.9 to 1.3 gives k = ceil(0.65) = 1, and 1.25 fires.
                double k = std::ceil(from - e.time);
                while (k + e.time < from) ++k;
                for (; k + e.time < to && out.size() < kMaxEventsPerAdvance; ++k)
                    out.push_back({k + e.time, &e.function});
            } else {
                // Backwards the window is (to, from], the mirror image: moving from 1.3 to 0.9
                // gives k = floor(1.05) = 1, and the same event fires at 1.25.
                double k = std::floor(from - e.time);
                while (k + e.time > from) --k;
                for (; k + e.time > to && out.size() < kMaxEventsPerAdvance; --k)
                    out.push_back({k + e.time, &e.function});
            }
        }
    } else {
        for (const Controller::Event& e : state.events) {
            if (forward) {
                if (from >= 1) break;
                // The end counts as reached once `to` is 1: moving from 0.9 to 1 fires an event at
                // exactly 1, which the half-open window alone would leave out.
                if (e.time >= from && (e.time < to || to >= 1)) out.push_back({e.time, &e.function});
            } else if (from > 0 && e.time <= from && (e.time > to || to <= 0)) {
                out.push_back({e.time, &e.function});
            }
        }
    }
    // Events were gathered one definition at a time, so over several cycles they are out of order.
    // Sorting puts them in the order the playhead met them; the stable sort keeps the controller's
    // order for equal times.
    std::stable_sort(out.begin(), out.end(), [forward](const PendingEvent& a, const PendingEvent& b) {
        return forward ? a.at < b.at : a.at > b.at;
    });
}

// Maps a playhead to its place within one cycle: when looping, 2.25 gives 0.25 and -0.25 gives
// 0.75.
double CyclePosition(const Controller::State& state, double time) {
    return state.loop ? time - std::floor(time) : std::clamp(time, 0.0, 1.0);
}

}  // namespace

void Animator::OnCreate() {
    // Set before loading, so that a failed load can name the object.
    attached_ = true;
    ResolveAddress();
}

void Animator::OnDestroy() {
    attached_ = false;
}

void Animator::OnFrame() {
    if (!manualUpdate) Update(Time::Delta());
}

std::string Animator::Who() const {
    return attached_ ? "Animator on \"" + gameObject().name() + "\"" : std::string("Animator");
}

// The key, not the message, decides what counts as a repeat. Keys are forgotten when the
// controller is replaced.
void Animator::WarnOnce(std::string key, std::string_view message) const {
    if (!warned_.insert(std::move(key)).second) return;
    Log::Warning(Who() + ": " + std::string(message));
}

void Animator::ResolveAddress() {
    if (controller == resolvedAddress_) return;
    // Remembered before the load is tried, so a bad address is reported once and not again on each
    // update.
    resolvedAddress_ = controller;
    // Clearing the address keeps the controller that is already playing.
    if (controller.empty()) return;
    auto loaded = AnimatorController::LoadCached(controller);
    if (!loaded) {
        ReportContentError(Who() + ": field \"controller\": \"" + controller +
                           "\" did not load: " + loaded.error());
        return;
    }
    SetController(loaded.value());
}

void Animator::SetController(std::shared_ptr<const AnimatorController> newController) {
    if (newController == controller_) return;
    controller_ = std::move(newController);
    // Everything below holds indices into the old controller or warnings about it, so none of it
    // may outlive the swap.
    layers_.clear();
    parameters_.clear();
    warned_.clear();
    found_ = {};
    if (!controller_) return;
    // Values are stored in the controller's parameter order, so one index serves both lists.
    // Triggers start unset.
    for (const Controller::Parameter& p : controller_->parameters())
        parameters_.push_back({p.type == ParameterType::Bool && p.defaultBool, p.defaultFloat, p.defaultInt});
    for (const Controller::Layer& layer : controller_->layers()) {
        LayerPlayback playback;
        playback.state = layer.defaultState;
        layers_.push_back(playback);
    }
}

// Guards the indexing of layers_: callers must stop when it returns false. `call` names the public
// method in the warning, and its prefix also decides whether a missing controller is worth one.
bool Animator::ValidLayer(int layer, std::string_view call) const {
    if (!controller_) {
        // Queries stay quiet: drawing code asks every frame, and the failed load was reported already.
        bool query = call.starts_with("Get") || call.starts_with("Is");
        if (!query)
            WarnOnce("nocontroller:call:" + std::string(call),
                     std::string(call) + " before any controller was set");
        return false;
    }
    if (layer < 0 || layer >= layerCount()) {
        WarnOnce("layer:" + std::to_string(layer), "layer " + std::to_string(layer) + " does not exist in " +
                                                       controller_->sourceName() + " (it has " +
                                                       std::to_string(layerCount()) + ")");
        return false;
    }
    return true;
}

// Needs a valid layer and state index. Entering the state that is already current restarts it and,
// through the new generation, drops its events still waiting to fire.
void Animator::Enter(int layer, int state, double time) {
    LayerPlayback& p = layers_[layer];
    const Controller::State& s = controller_->layers()[layer].states[state];
    p.state = state;
    p.time = s.loop ? time : std::clamp(time, 0.0, 1.0);
    p.fadeFrom = -1;
    ++p.generation;
}

void Animator::StartFade(int layer, int state, float duration) {
    // Written this way round so that NaN also lands here along with zero and negative durations. A
    // running fade therefore has a positive duration, which GetBlend divides by.
    if (!(duration > 0)) {
        Enter(layer, state, 0);
        return;
    }
    LayerPlayback& p = layers_[layer];
    // Only one source is kept. If a fade from A to B is interrupted by one to C, the new fade
    // starts from B and A drops out at once.
    p.fadeFrom = p.state;
    p.fadeFromTime = p.time;
    p.fadeElapsed = 0;
    p.fadeDuration = duration;
    p.state = state;
    p.time = 0;
    ++p.generation;
}

int Animator::StateOrWarn(std::string_view state, int layer, std::string_view call) {
    // Lets a call made right after `controller` was changed look up its state in the new
    // controller.
    ResolveAddress();
    if (!ValidLayer(layer, call)) return -1;
    const Controller::Layer& data = controller_->layers()[layer];
    int index = data.FindState(state);
    if (index < 0)
        WarnOnce("state:" + std::to_string(layer) + ":" + std::string(state),
                 std::string(call) + ": no state \"" + std::string(state) + "\" on layer \"" + data.name +
                     "\" of " + controller_->sourceName());
    return index;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    int index = StateOrWarn(state, layer, "Play");
    // NaN or infinity would leave a playhead that no later advance could move sensibly, so it
    // starts at 0 instead.
    if (index >= 0) Enter(layer, index, std::isfinite(normalizedTime) ? normalizedTime : 0.0);
}

void Animator::CrossFade(std::string_view state, float duration, int layer) {
    int index = StateOrWarn(state, layer, "CrossFade");
    if (index >= 0) StartFade(layer, index, duration);
}

// Returns the new playhead without storing it, for both the current and the fading state. At speed
// 2 and length 0.5, a dt of 0.1 moves it 0.1 * 2 / 0.5 = 0.4 cycles.
double Animator::Advanced(const Controller::State& state, double time, float dt) const {
    double rate = state.speed;
    // The parameter multiplies the state's own speed, so 0 holds the state and a negative value
    // runs it backwards.
    if (state.speedParameter >= 0) rate *= parameters_[state.speedParameter].f;
    double next = time + dt * rate / state.length;
    // A zero length or an overflowing rate leaves the playhead where it was.
    if (!std::isfinite(next)) return time;
    return state.loop ? next : std::clamp(next, 0.0, 1.0);
}

void Animator::Fire(std::string_view function) {
    if (attached_) gameObject().SendEvent(function);
    // By index: a listener may add listeners.
    for (size_t i = 0; i < onEvent.size(); ++i) {
        // Called through a copy, because adding a listener can reallocate the vector and destroy
        // the function while it runs.
        auto listener = onEvent[i];
        if (listener) listener(function);
    }
}

void Animator::AdvanceLayer(int layer, float dt) {
    const Controller::Layer& data = controller_->layers()[layer];
    LayerPlayback& p = layers_[layer];
    if (p.fadeFrom >= 0) {
        // The fading-out state keeps moving so its pose does not freeze, but its events stay silent.
        p.fadeFromTime = Advanced(data.states[p.fadeFrom], p.fadeFromTime, dt);
        // Fades finish in real progress even when a negative speed plays the states backwards.
        p.fadeElapsed += std::fabs(dt);
        if (p.fadeElapsed >= p.fadeDuration) p.fadeFrom = -1;
    }
    const Controller::State& state = data.states[p.state];
    double from = p.time;
    // Stored before any event fires, so listeners that query the layer see where this advance
    // ended.
    p.time = Advanced(state, from, dt);

    std::vector<PendingEvent> events;
    CollectEvents(state, from, p.time, events);
    if (events.size() >= kMaxEventsPerAdvance)
        WarnOnce("flood:" + state.name, "state \"" + state.name + "\" passed more than " +
                                            std::to_string(kMaxEventsPerAdvance) +
                                            " events in one advance; the rest were dropped");
    if (events.empty()) return;
    // Copied out because a listener that swaps the controller clears layers_, after which `p` must
    // not be used.
    uint32_t generation = p.generation;
    // Held while listeners run: one may swap the controller that owns these events.
    auto held = controller_;
    // After each event the controller is compared first: once it has been swapped, this layer
    // index may no longer exist.
    for (const PendingEvent& e : events) {
        Fire(*e.function);
        // A listener that changed state or controller ends this state's events.
        if (controller_ != held || layers_[layer].generation != generation) break;
    }
}

// Float and int comparisons are strict, so a value equal to the threshold passes neither Greater
// nor the less-than case.
bool Animator::Holds(const Controller::Condition& c) const {
    using Test = Controller::Condition::Test;
    const ParameterValue& v = parameters_[c.parameter];
    switch (controller_->parameters()[c.parameter].type) {
        case ParameterType::Bool:
            return v.b == c.boolValue;
        case ParameterType::Trigger:
            return v.b;
        case ParameterType::Float:
            return c.test == Test::Greater ? v.f > c.number : v.f < c.number;
        case ParameterType::Int:
            return c.test == Test::Equals    ? v.i == c.number
                   : c.test == Test::Greater ? v.i > c.number
                                             : v.i < c.number;
    }
    return false;
}

// Tries the transitions in the controller's order and takes the first that fits, so earlier ones
// have priority.
void Animator::TakeTransition(int layer) {
    const Controller::Layer& data = controller_->layers()[layer];
    const LayerPlayback& p = layers_[layer];
    for (const Controller::Transition& t : data.transitions) {
        // A transition from any state skips the state already playing, or it would restart it for
        // as long as its conditions hold. One from a named state may lead back to itself.
        bool applies = t.from == Controller::kAnyState ? t.to != p.state : t.from == p.state;
        // The playhead is compared unwrapped: with an exit time of 0.9, a looping state at 1.2 has
        // already passed it.
        if (!applies || (t.exitTime && p.time < *t.exitTime)) continue;
        if (!std::all_of(t.conditions.begin(), t.conditions.end(),
                         [this](const Controller::Condition& c) { return Holds(c); }))
            continue;
        // Triggers are used up only once the whole transition is taken; one that fails on another
        // condition leaves them set. Layers share the parameters, so a later layer no longer sees
        // a trigger used here.
        for (const Controller::Condition& c : t.conditions)
            if (c.test == Controller::Condition::Test::TriggerSet) parameters_[c.parameter].b = false;
        StartFade(layer, t.to, t.duration);
        return;
    }
}

void Animator::Update(float dt) {
    ResolveAddress();
    if (!controller_ || !std::isfinite(dt)) return;
    float step = dt * speed;
    // Frozen (time scale or speed 0) means frozen: no transitions either.
    if (step == 0) return;
    // A swap during the advance happens while the old controller is still held there, so the
    // new one never reuses its address.
    const AnimatorController* held = controller_.get();
    for (int layer = 0; layer < layerCount(); ++layer) {
        AdvanceLayer(layer, step);
        // The remaining layers now belong to the new controller, which starts moving on the next
        // update.
        if (controller_.get() != held) return;
        TakeTransition(layer);
    }
}

const Animator::ParameterValue* Animator::Find(std::string_view name, ParameterType type,
                                               std::string_view call) const {
    // Unlike the layer queries, parameter getters also warn when there is no controller.
    if (!controller_) {
        WarnOnce("nocontroller:parameter:" + std::string(name),
                 std::string(call) + "(\"" + std::string(name) + "\") before any controller was set");
        return nullptr;
    }
    int index = -1;
    // A hit still compares the name: the text behind a remembered pointer may have changed.
    for (const FoundParameter& f : found_)
        if (f.index >= 0 && f.name == name.data() && f.size == name.size() &&
            controller_->parameters()[f.index].name == name) {
            index = f.index;
            break;
        }
    if (index < 0) {
        index = controller_->FindParameter(name);
        if (index >= 0) {
            found_[nextFound_] = {name.data(), name.size(), index};
            // The oldest entry is overwritten in turn, so a fifth name replaces the first.
            nextFound_ = (nextFound_ + 1) % found_.size();
        }
    }
    if (index < 0) {
        WarnOnce("parameter:" + std::string(name), std::string(call) + ": no parameter \"" +
                                                       std::string(name) + "\" in " +
                                                       controller_->sourceName());
        return nullptr;
    }
    ParameterType actual = controller_->parameters()[index].type;
    // Shares its warning key with the unknown-name case, so a name is reported once in all for
    // this controller.
    if (actual != type) {
        WarnOnce("parameter:" + std::string(name), std::string(call) + ": \"" + std::string(name) +
                                                       "\" is a " + TypeName(actual) + " parameter, not a " +
                                                       TypeName(type));
        return nullptr;
    }
    // Points into parameters_, so it is good only until the controller is replaced.
    return &parameters_[index];
}

Animator::ParameterValue* Animator::Find(std::string_view name, ParameterType type, std::string_view call) {
    return const_cast<ParameterValue*>(std::as_const(*this).Find(name, type, call));
}

void Animator::SetBool(std::string_view name, bool value) {
    // The address is resolved before the value is written, here and in the other setters.
    // Otherwise loading a changed controller later would reset the new value to its default.
    ResolveAddress();
    if (ParameterValue* v = Find(name, ParameterType::Bool, "SetBool")) v->b = value;
}
bool Animator::GetBool(std::string_view name) const {
    const ParameterValue* v = Find(name, ParameterType::Bool, "GetBool");
    return v && v->b;
}
void Animator::SetFloat(std::string_view name, float value) {
    ResolveAddress();
    if (ParameterValue* v = Find(name, ParameterType::Float, "SetFloat")) v->f = value;
}
float Animator::GetFloat(std::string_view name) const {
    const ParameterValue* v = Find(name, ParameterType::Float, "GetFloat");
    return v ? v->f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    ResolveAddress();
    if (ParameterValue* v = Find(name, ParameterType::Int, "SetInteger")) v->i = value;
}
int Animator::GetInteger(std::string_view name) const {
    const ParameterValue* v = Find(name, ParameterType::Int, "GetInteger");
    return v ? v->i : 0;
}
void Animator::SetTrigger(std::string_view name) {
    ResolveAddress();
    if (ParameterValue* v = Find(name, ParameterType::Trigger, "SetTrigger")) v->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    ResolveAddress();
    if (ParameterValue* v = Find(name, ParameterType::Trigger, "ResetTrigger")) v->b = false;
}
bool Animator::IsTriggerSet(std::string_view name) const {
    const ParameterValue* v = Find(name, ParameterType::Trigger, "IsTriggerSet");
    return v && v->b;
}

// The name is copied, so the result stays usable after the controller is replaced.
AnimatorStateInfo Animator::Info(int layer, int state, double time) const {
    const Controller::State& s = controller_->layers()[layer].states[state];
    return {s.name, static_cast<float>(time), s.length, s.loop};
}

AnimatorStateInfo Animator::GetCurrentState(int layer) const {
    if (!ValidLayer(layer, "GetCurrentState")) return {};
    return Info(layer, layers_[layer].state, layers_[layer].time);
}

bool Animator::IsInState(std::string_view state, int layer) const {
    if (!ValidLayer(layer, "IsInState")) return false;
    // During a cross-fade the incoming state counts, not the one fading out.
    return controller_->layers()[layer].states[layers_[layer].state].name == state;
}

bool Animator::IsInCrossFade(int layer) const {
    return ValidLayer(layer, "IsInCrossFade") && layers_[layer].fadeFrom >= 0;
}

AnimatorBlend Animator::GetBlend(int layer) const {
    if (!ValidLayer(layer, "GetBlend")) return {};
    const LayerPlayback& p = layers_[layer];
    AnimatorBlend blend;
    blend.to = Info(layer, p.state, p.time);
    if (p.fadeFrom < 0) {
        blend.from = blend.to;
        return blend;
    }
    blend.from = Info(layer, p.fadeFrom, p.fadeFromTime);
    // With 0.05 seconds gone of a 0.2 second fade, the weight is 0.25: a quarter `to`, three
    // quarters `from`.
    blend.weight = std::clamp(p.fadeElapsed / p.fadeDuration, 0.0f, 1.0f);
    return blend;
}

std::optional<float> Animator::GetCurveValue(std::string_view name, int layer) const {
    if (!ValidLayer(layer, "GetCurveValue")) return std::nullopt;
    const LayerPlayback& p = layers_[layer];
    // Only the current state is sampled, even during a cross-fade; the curve of the state fading
    // out is not mixed in.
    const Controller::State& s = controller_->layers()[layer].states[p.state];
    auto it = s.curves.find(name);
    if (it == s.curves.end()) return std::nullopt;
    return it->second.Evaluate(static_cast<float>(CyclePosition(s, p.time)));
}

}  // namespace engine
