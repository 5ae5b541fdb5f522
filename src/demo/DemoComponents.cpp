/*
 * Logs what happens to demo objects and makes the demo's component types known to content. Physics
 * contacts and destruction reach one component as overridden callbacks, while another counts ticks
 * in a routine started with it. Their log lines share a game-time stamp.
 */
#include "demo/DemoComponents.h"

#include <cstdio>
#include <sstream>

#include "demo/ClickResponder.h"
#include "demo/PoseParade.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Log.h"

namespace demo {

namespace {
// The width of 6 pads short times so that lines align: 3.5 gives "[t=  3.50] ".
std::string Stamp() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "[t=%6.2f] ", engine::Time::GameTime());
    return buf;
}
}  // namespace

void EventReporter::OnTriggerEnter(engine::Collider& other) {
    engine::Log::Info(Stamp() + label + ": " + other.gameObject().name() + " entered");
}

void EventReporter::OnTriggerExit(engine::Collider& other) {
    engine::Log::Info(Stamp() + label + ": " + other.gameObject().name() + " left");
}

void EventReporter::OnCollisionEnter(const engine::Collision& collision) {
    engine::Log::Info(Stamp() + label + ": hit " + collision.collider->gameObject().name());
}

void EventReporter::OnDestroy() {
    engine::Vec3 p = transform().position();
    char buf[96];
    std::snprintf(buf, sizeof buf, " ends at (%.2f, %.2f)", p.x, p.y);
    engine::Log::Info(Stamp() + label + buf);
}

void Ticker::OnStart() {
    StartRoutine(Tick());
}

// Waits before it logs, so the first tick comes one interval after the start; a count of 0 or less
// logs nothing.
engine::Routine Ticker::Tick() {
    for (int i = 1; i <= count; ++i) {
        co_await engine::WaitSeconds(interval);
        engine::Log::Info(Stamp() + gameObject().name() + ": tick " + std::to_string(i));
    }
}

// These names are what content uses to ask for the types.
void RegisterDemoComponents(engine::ComponentRegistry& registry) {
    registry.Register<EventReporter>("EventReporter");
    registry.Register<Ticker>("Ticker");
    registry.Register<PoseParade>("PoseParade");
    registry.Register<ClickResponder>("ClickResponder");
}

}  // namespace demo
