#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace engine {
class ComponentRegistry;
}

namespace demo {

/// Reports what happens to its object: contacts, and where it is at the end of the run.
class EventReporter : public engine::Component {
public:
    /// Printed in front of every line, so several reporters can be told apart.
    std::string label;
    ENGINE_FIELDS(EventReporter, label)

protected:
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnDestroy() override;
};

/// A routine that logs a line every `interval` seconds of game time, `count` times.
class Ticker : public engine::Component {
public:
    float interval = 1;
    int count = 3;
    ENGINE_FIELDS(Ticker, interval, count)

protected:
    void OnStart() override;

private:
    engine::Routine Tick();
};

void RegisterDemoComponents(engine::ComponentRegistry& registry);

}  // namespace demo
