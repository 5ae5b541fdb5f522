/*
 * Runs coroutines cooperatively: Start takes over a routine's frame and runs it to its first wait,
 * and the Step methods later resume those whose wait is over. The wait is kept in a shared
 * RoutineState, which Ready tests against the phase being stepped and Resume clears before
 * continuing. The scheduler's list owns these states, while handles only observe them. Stopping
 * may come from inside a running routine, so a frame is destroyed only once it is not executing,
 * and finished entries stay listed until no routine is on the stack.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"

namespace engine {

namespace detail {

namespace {
// Routines run on their engine's thread; each thread has its own.
thread_local RoutineState* g_running = nullptr;
}  // namespace

RoutineState* CurrentRoutine() {
    return g_running;
}

// The leaf is where Resume continues, which need not be the root coroutine. The frame and step
// stamps let Ready insist on a later one: a NextFrame wait armed in frame 10 is first ready in
// frame 11.
void ArmWait(RoutineState* s, std::coroutine_handle<> leaf, WaitKind kind) {
    s->leaf = leaf;
    s->wait = kind;
    Engine* e = Engine::CurrentOrNull();
    s->frame = e ? e->clock().frame : 0;
    s->physicsStep = e ? e->clock().physicsSteps : 0;
}

void LogRoutineException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Log::Error(std::string("Routine stopped by an exception: ") + ex.what());
    } catch (...) {
        Log::Error("Routine stopped by an unknown exception");
    }
}

}  // namespace detail

using detail::RoutineState;
using detail::WaitKind;

namespace {
// Frame deltas are floats: 50 frames of 1/50 s add up to a hair under 1 s. A wait that is due
// within this slack is due now, instead of a whole frame late.
double DueAt(double now, float seconds) {
    // Negative waits count as zero. The slack grows with the wait because rounding error does: 1 s
    // from time 0 is due at 0.999989.
    double s = seconds > 0 ? seconds : 0;
    return now + s - (1e-5 + s * 1e-6);
}
}  // namespace

detail::WaitAwaiter WaitSeconds(float seconds) {
    Engine* e = Engine::CurrentOrNull();
    // The deadline is fixed when this is called, not when the result is awaited.
    double now = !e ? 0 : (e->clock().inPhysicsStep ? e->clock().physicsTime : e->clock().gameTime);
    return {WaitKind::GameTime, DueAt(now, seconds), {}};
}

detail::WaitAwaiter WaitRealSeconds(float seconds) {
    Engine* e = Engine::CurrentOrNull();
    return {WaitKind::RealTime, DueAt(e ? e->clock().realTime : 0, seconds), {}};
}

detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {WaitKind::Until, 0, std::move(condition)};
}

detail::WaitAwaiter WaitWhile(std::function<bool()> condition) {
    return {WaitKind::While, 0, std::move(condition)};
}

bool RoutineHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->done && !s->stopRequested;
}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    if (!routine.valid()) return {};
    auto state = std::make_shared<RoutineState>();
    auto handle = routine.release();
    handle.promise().state = state.get();
    state->root = handle;
    state->leaf = handle;
    state->destroyRoot = [handle]() mutable { handle.destroy(); };
    state->owner = owner;
    // Listed before its first step, so a StopAll or StopOwnedBy made during that step finds it.
    // That step may also finish the routine, so the returned handle can already be not running.
    routines_.push_back(state);
    Resume(state);
    return RoutineHandle(state);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    if (s->done || s->stopRequested) return;
    // Cleared before resuming, since the routine arms its next wait while it runs.
    s->wait = WaitKind::None;
    s->predicate = nullptr;
    // A routine can start another, which nests Resume; the outer one must be current again
    // afterwards.
    RoutineState* previous = detail::g_running;
    detail::g_running = s.get();
    s->running = true;
    ++depth_;
    s->leaf.resume();
    --depth_;
    s->running = false;
    detail::g_running = previous;
    if (s->done || s->stopRequested) {
        // Frames are freed here, after they have stopped executing.
        if (s->destroyRoot) {
            // Moved out before the call: destructors in the frame may call Stop again, and must
            // not find a second destroy to run.
            auto destroy = std::move(s->destroyRoot);
            s->destroyRoot = nullptr;
            destroy();
        }
        s->done = true;
    }
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    auto s = handle.state().lock();
    if (!s || s->done) return;
    s->stopRequested = true;
    // A routine that is executing, even one stopping itself, is only flagged; Resume destroys its
    // frame once control returns.
    if (!s->running && s->destroyRoot) {
        auto destroy = std::move(s->destroyRoot);
        s->destroyRoot = nullptr;
        destroy();
        s->done = true;
    }
}

void RoutineScheduler::StopOwnedBy(const Component* owner) {
    // Null marks a routine without an owner, so matching it would stop every such routine.
    if (!owner) return;
    for (size_t i = 0; i < routines_.size(); ++i) {
        // Destroying a frame can run code that starts routines and reallocates the list, hence the
        // index and the copied pointer.
        auto s = routines_[i];
        if (s->owner == owner) Stop(RoutineHandle(s));
    }
}

void RoutineScheduler::StopAll() {
    for (size_t i = 0; i < routines_.size(); ++i) {
        auto s = routines_[i];
        Stop(RoutineHandle(s));
    }
    if (depth_ == 0) routines_.clear();
}

bool RoutineScheduler::Ready(const std::shared_ptr<RoutineState>& state, WaitKind phase, uint64_t frame,
                             double gameTime, double realTime, uint64_t physicsStep) {
    RoutineState& s = *state;
    if (s.done || s.stopRequested || s.running) return false;
    if (s.wait == WaitKind::Until || s.wait == WaitKind::While) {
        // Conditions are polled once per frame pass, starting with the frame after the wait was
        // armed. With no predicate, Until keeps waiting and While ends.
        if (phase != WaitKind::NextFrame || frame <= s.frame) return false;
        // A throwing condition is the routine's own failure: logged, and it stops.
        try {
            bool holds = s.predicate && s.predicate();
            return s.wait == WaitKind::Until ? holds : !holds;
        } catch (...) {
            detail::LogRoutineException(std::current_exception());
            Stop(RoutineHandle(state));
            return false;
        }
    }
    switch (s.wait) {
        case WaitKind::NextFrame:
            return phase == WaitKind::NextFrame && frame > s.frame;
        case WaitKind::EndOfFrame:
            // No stamp is compared, so a wait armed during the frame pass ends in the same frame.
            return phase == WaitKind::EndOfFrame;
        case WaitKind::PhysicsStep:
            return phase == WaitKind::PhysicsStep && physicsStep > s.physicsStep;
        case WaitKind::GameTime:
            return phase == WaitKind::NextFrame && frame > s.frame && gameTime >= s.until;
        case WaitKind::RealTime:
            return phase == WaitKind::NextFrame && frame > s.frame && realTime >= s.until;
        case WaitKind::Until:
        case WaitKind::While:
        case WaitKind::Routine: {
            // Without a frame check, a waiter listed after the routine it awaits can continue in
            // the same pass. An expired state counts as finished.
            if (phase != WaitKind::NextFrame) return false;
            auto awaited = s.awaited.lock();
            return !awaited || awaited->done || awaited->stopRequested;
        }
        case WaitKind::None:
            return false;
    }
    return false;
}

void RoutineScheduler::StepFrame(uint64_t frame, double gameTime, double realTime) {
    // Routines started during this pass run their first step at Start, so only the
    // ones present now are looked at.
    size_t count = routines_.size();
    // The size is checked again because a condition runs outside Resume, where StopAll empties the
    // list at once.
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        auto s = routines_[i];
        if (Ready(s, WaitKind::NextFrame, frame, gameTime, realTime, 0)) Resume(s);
    }
    Compact();
}

void RoutineScheduler::StepEndOfFrame(uint64_t frame) {
    size_t count = routines_.size();
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        auto s = routines_[i];
        if (Ready(s, WaitKind::EndOfFrame, frame, 0, 0, 0)) Resume(s);
    }
    Compact();
}

void RoutineScheduler::StepPhysics(uint64_t physicsStep) {
    size_t count = routines_.size();
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        auto s = routines_[i];
        if (Ready(s, WaitKind::PhysicsStep, 0, 0, 0, physicsStep)) Resume(s);
    }
    Compact();
}

void RoutineScheduler::Compact() {
    // Erasing while a routine runs would shift entries under a pass that is still walking the list
    // by index.
    if (depth_ > 0) return;
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& s) { return s->done; }),
                    routines_.end());
}

size_t RoutineScheduler::RunningCount() const {
    // A routine told to stop is no longer counted, even while its frame is still executing.
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                             [](auto& s) { return !s->done && !s->stopRequested; }));
}

}  // namespace engine
