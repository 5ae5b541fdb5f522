#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace korvex::test {

/// The hook calls of every Recorder sharing it, as "label.Hook" in call order.
class CallLog {
public:
    void Add(std::string entry) { calls_.push_back(std::move(entry)); }
    const std::vector<std::string>& calls() const { return calls_; }
    /// The calls so far, leaving the log empty for the next step of a test.
    std::vector<std::string> Take() { return std::exchange(calls_, {}); }
    /// Calls so far without the physics steps, whose count depends on the frame delta.
    std::vector<std::string> TakeWithoutPhysics() {
        std::vector<std::string> kept;
        for (auto& c : Take())
            if (c.find(".OnPhysicsStep") == std::string::npos) kept.push_back(std::move(c));
        return kept;
    }

private:
    std::vector<std::string> calls_;
};

/// Logs each lifecycle hook it receives; `on[hook]` adds behaviour after the entry is logged.
class Recorder : public engine::Component {
public:
    Recorder(CallLog& log, std::string label) : log_(log), label_(std::move(label)) {}

    std::map<std::string, std::function<void(Recorder&)>, std::less<>> on;
    const std::string& label() const { return label_; }

protected:
    void OnCreate() override { Record("OnCreate"); }
    void OnEnable() override { Record("OnEnable"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnStart() override { Record("OnStart"); }
    void OnPhysicsStep() override { Record("OnPhysicsStep"); }
    void OnFrame() override { Record("OnFrame"); }
    void OnLateFrame() override { Record("OnLateFrame"); }
    void OnDestroy() override { Record("OnDestroy"); }

private:
    void Record(std::string_view hook) {
        log_.Add(label_ + "." + std::string(hook));
        // A copy runs, so an action may erase itself.
        if (auto it = on.find(hook); it != on.end()) {
            auto action = it->second;
            action(*this);
        }
    }

    CallLog& log_;
    std::string label_;
};

}  // namespace korvex::test
