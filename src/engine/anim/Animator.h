#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace engine {

/// Where one layer's playhead is.
struct AnimatorStateInfo {
    /// Empty when nothing plays (no controller, or no such layer).
    std::string name;
    /// Progress in cycles: a looping state counts on past 1 (2.5 = middle of the third cycle);
    /// a non-looping one stops at 1.
    float normalizedTime = 0;
    /// Seconds per cycle at speed 1.
    float length = 0;
    bool loop = false;
};

/// What the drawing code mixes on one layer: `from` posed with weight 1 - weight, `to` with weight.
/// Outside a cross-fade both are the current state and weight is 1.
struct AnimatorBlend {
    AnimatorStateInfo from;
    AnimatorStateInfo to;
    float weight = 1;
};

/// Plays an AnimatorController: per layer a current state whose playhead advances with game time,
/// fires the state's events, and follows the controller's automatic transitions.
///
/// Each advance first moves every layer's playhead (firing events it passes), then takes at most one
/// automatic transition per layer, so a transition waiting on an exit time leaves on the frame the
/// end event fired.
class Animator final : public Component {
public:
    /// Content address of the controller ("anim/stickman" is <content>/anim/stickman.json); loaded
    /// on create (and whenever it changes), shared with every animator naming the same address.
    std::string controller;
    /// Playback rate of the whole animator, cross-fades included; 0 holds every layer.
    float speed = 1;
    /// The owner calls Update itself; OnFrame leaves the animator alone.
    bool manualUpdate = false;
    ENGINE_FIELDS(Animator, controller, speed, manualUpdate)

    /// Told of every event fired, after the object's components got it through SendEvent.
    std::vector<std::function<void(std::string_view function)>> onEvent;

    /// Replaces the controller: parameters return to their defaults and each layer enters its
    /// default state at time 0. The same controller again changes nothing.
    void SetController(std::shared_ptr<const AnimatorController> newController);
    const std::shared_ptr<const AnimatorController>& controllerData() const { return controller_; }

    /// Jumps to `state` at once, ending any cross-fade on that layer. An unknown state or layer is
    /// warned about and changes nothing.
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    /// Makes `state` current at once (from time 0) while the previous one fades out over `duration`
    /// seconds; see GetBlend. A duration of 0 is Play.
    void CrossFade(std::string_view state, float duration, int layer = 0);

    /// Advances by `dt` seconds (times speed). OnFrame does this with game time unless manualUpdate.
    void Update(float dt);

    /// Unknown parameters and type mismatches are warned about once per name and ignored
    /// (getters then return false / 0).
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    /// Stays set until a transition that tests it is taken, or until ResetTrigger.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;

    AnimatorStateInfo GetCurrentState(int layer = 0) const;
    bool IsInState(std::string_view state, int layer = 0) const;
    AnimatorBlend GetBlend(int layer = 0) const;
    bool IsInCrossFade(int layer = 0) const;
    /// The current state's curve `name` at the playhead's place in its cycle; nullopt when the
    /// state has no such curve.
    std::optional<float> GetCurveValue(std::string_view name, int layer = 0) const;
    int layerCount() const { return static_cast<int>(layers_.size()); }

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    struct LayerPlayback {
        int state = 0;
        double time = 0;
        // Cross-fade source; -1 when not fading.
        int fadeFrom = -1;
        double fadeFromTime = 0;
        float fadeElapsed = 0;
        float fadeDuration = 0;
        // Bumped whenever the state changes, so events queued for the old one stop.
        uint32_t generation = 0;
    };
    struct ParameterValue {
        bool b = false;
        float f = 0;
        int i = 0;
    };

    void ResolveAddress();
    // Index of `state` on `layer`, or -1 after warning (once per name) about what was wrong.
    int StateOrWarn(std::string_view state, int layer, std::string_view call);
    void Enter(int layer, int state, double time);
    void StartFade(int layer, int state, float duration);
    double Advanced(const AnimatorController::State& state, double time, float dt) const;
    void AdvanceLayer(int layer, float dt);
    void TakeTransition(int layer);
    bool Holds(const AnimatorController::Condition& condition) const;
    void Fire(std::string_view function);
    AnimatorStateInfo Info(int layer, int state, double time) const;
    bool ValidLayer(int layer, std::string_view call) const;
    const ParameterValue* Find(std::string_view name, AnimatorController::ParameterType type,
                               std::string_view call) const;
    ParameterValue* Find(std::string_view name, AnimatorController::ParameterType type,
                         std::string_view call);
    void WarnOnce(std::string key, std::string_view message) const;
    std::string Who() const;

    // The parameter a name was last found at: runners set the same few by name every frame.
    struct FoundParameter {
        const char* name = nullptr;
        size_t size = 0;
        int index = -1;
    };

    std::shared_ptr<const AnimatorController> controller_;
    std::string resolvedAddress_;
    std::vector<LayerPlayback> layers_;
    std::vector<ParameterValue> parameters_;
    mutable std::array<FoundParameter, 4> found_{};
    mutable size_t nextFound_ = 0;
    mutable std::set<std::string, std::less<>> warned_;
    // gameObject() is only safe between OnCreate and OnDestroy; a bare animator can still be driven.
    bool attached_ = false;
};

}  // namespace engine
