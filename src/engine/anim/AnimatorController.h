#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/Curve.h"

namespace engine {

/// The states, parameters and transitions animators play; loaded once and shared by every
/// Animator that uses it (animators keep their own playback and parameter values).
///
/// JSON (every field not marked optional is required; unknown fields are errors, so typos show):
/// {
///   "parameters": [                                   (optional)
///     { "name": "Grounded", "type": "bool", "default": true },   types: bool, float, int, trigger;
///     { "name": "Skill-Throw", "type": "trigger" }                "default" optional (false / 0),
///   ],                                                             not allowed on triggers
///   "layers": [                                       (at least one; layer 0 first)
///     { "name": "Base",
///       "defaultState": "GetReady",                   entered when the animator starts
///       "states": [
///         { "name": "Movement",
///           "length": 0.8,                            seconds at speed 1, > 0
///           "loop": true,                             (optional, false)
///           "speed": 1,                               (optional, 1; negative plays backwards)
///           "speedParameter": "Speed",                (optional) float parameter multiplying speed
///           "events": [ { "time": 0.25, "function": "Footstep" } ],   (optional) time normalized 0..1
///           "curves": { "lean": <FloatCurve JSON, see Curve.h> }       (optional) over normalized
///         } ],                                                          time 0..1 of one cycle
///       "transitions": [                              (optional) checked in this order
///         { "from": "Movement",                       a state of this layer, or "any"
///           "to": "Fall",
///           "duration": 0.1,                          (optional, 0) cross-fade seconds
///           "exitTime": 1.0,                          (optional) only once the state's normalized
///                                                     time (total progress) has reached it
///           "conditions": [                           (optional; all must hold)
///             { "parameter": "Grounded", "equals": false },      bool or int
///             { "parameter": "Speed", "greater": 0.1 },          float or int ("less" too)
///             { "parameter": "Skill-Throw" } ] } ] } ]           trigger: set (and consumed)
/// }
/// A transition needs conditions or an exitTime. "any" never re-enters the state already playing.
/// // comments are allowed; the file is read with them stripped.
class AnimatorController {
public:
    enum class ParameterType { Bool, Float, Int, Trigger };

    struct Parameter {
        std::string name;
        ParameterType type = ParameterType::Float;
        /// Default of a bool (or trigger: always false).
        bool defaultBool = false;
        float defaultFloat = 0;
        int defaultInt = 0;
    };

    /// Calls `function` on the object when the playhead passes `time` (normalized 0..1).
    struct Event {
        float time = 0;
        std::string function;
    };

    struct State {
        std::string name;
        /// Seconds one cycle lasts at speed 1.
        float length = 1;
        bool loop = false;
        float speed = 1;
        /// Index into parameters() of the float parameter multiplying speed, or -1.
        int speedParameter = -1;
        /// Sorted by time.
        std::vector<Event> events;
        /// Properties the presentation reads over one cycle's normalized time (pose weights).
        std::map<std::string, FloatCurve, std::less<>> curves;
    };

    struct Condition {
        enum class Test { Equals, Greater, Less, TriggerSet };
        /// Index into parameters().
        int parameter = 0;
        Test test = Test::TriggerSet;
        /// Compared with bool parameters.
        bool boolValue = false;
        /// Compared with float and int parameters.
        double number = 0;
    };

    struct Transition {
        /// Index into the layer's states, or kAnyState.
        int from = 0;
        int to = 0;
        float duration = 0;
        std::optional<float> exitTime;
        std::vector<Condition> conditions;
    };
    static constexpr int kAnyState = -1;

    struct Layer {
        std::string name;
        int defaultState = 0;
        std::vector<State> states;
        std::vector<Transition> transitions;

        /// Index of the state named `name`, or -1.
        int FindState(std::string_view name) const;
    };

    /// Reads the JSON form above; errors start with `sourceName` and name the layer, state and field.
    static Result<std::shared_ptr<const AnimatorController>> FromJson(const nlohmann::json& json,
                                                                      std::string_view sourceName);
    /// Reads and parses a file; errors name the path.
    static Result<std::shared_ptr<const AnimatorController>> Load(const std::filesystem::path& path);
    /// Loads `<contentRoot>/<address>.json` once per path and hands the same controller to every
    /// later caller. Failures are not cached, so a fixed file is picked up on the next try.
    static Result<std::shared_ptr<const AnimatorController>> LoadCached(
        std::string_view address, const std::filesystem::path& contentRoot);
    /// LoadCached from the game's content (engine::Content: its root, aliases allowed).
    static Result<std::shared_ptr<const AnimatorController>> LoadCached(std::string_view address);
    /// Forgets every cached controller (animators keep the ones they hold).
    static void ClearCache();

    /// Where the controller came from (the file path for Load); used in messages.
    const std::string& sourceName() const { return sourceName_; }
    const std::vector<Parameter>& parameters() const { return parameters_; }
    const std::vector<Layer>& layers() const { return layers_; }
    /// Index of the parameter named `name`, or -1.
    int FindParameter(std::string_view name) const;
    /// Index of the layer named `name`, or -1.
    int FindLayer(std::string_view name) const;

private:
    friend class AnimatorControllerReader;

    std::string sourceName_;
    std::vector<Parameter> parameters_;
    std::vector<Layer> layers_;
};

}  // namespace engine
