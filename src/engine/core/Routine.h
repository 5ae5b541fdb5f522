#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace engine {

class Component;
class RoutineScheduler;

namespace detail {

enum class WaitKind : uint8_t {
    None,
    NextFrame,
    EndOfFrame,
    PhysicsStep,
    GameTime,
    RealTime,
    Until,
    While,
    Routine
};

struct RoutineState;

/// What every routine frame knows: the top-level routine it runs inside.
struct PromiseBase {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;
};

}  // namespace detail

/// Handle to a started routine; reports done once it finished or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    const std::weak_ptr<detail::RoutineState>& state() const { return state_; }

private:
    std::weak_ptr<detail::RoutineState> state_;
};

/// A routine: a coroutine stepped once per frame on the main thread. `co_await` one of the
/// waits below, another Task (nested, yielding its result), or a RoutineHandle.
template <typename T = void>
class Task;

namespace detail {

template <typename T>
struct TaskPromise;

struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept;
    void await_resume() noexcept {}
};

template <typename T>
struct TaskPromiseStorage : PromiseBase {
    std::optional<T> value;
    template <typename U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};
template <>
struct TaskPromiseStorage<void> : PromiseBase {
    void return_void() {}
};

template <typename T>
struct TaskPromise : TaskPromiseStorage<T> {
    Task<T> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept;
};

struct RoutineState {
    std::coroutine_handle<> root;       // owned through the Task kept in `task`
    std::coroutine_handle<> leaf;       // innermost suspended frame to resume
    std::function<void()> destroyRoot;  // destroys the root frame (and every nested one)
    Component* owner = nullptr;         // valid while the routine runs (stopped with the owner)
    WaitKind wait = WaitKind::None;
    double until = 0;    // game or real time target
    uint64_t frame = 0;  // frame the wait was entered in
    uint64_t physicsStep = 0;
    std::function<bool()> predicate;
    std::weak_ptr<RoutineState> awaited;
    bool done = false;
    bool stopRequested = false;
    bool running = false;  // being resumed right now
};

/// The running routine whose frame is executing (set by the scheduler around resumption).
RoutineState* CurrentRoutine();
void ArmWait(RoutineState* s, std::coroutine_handle<> leaf, WaitKind kind);
void LogRoutineException(std::exception_ptr e);

template <typename P>
std::coroutine_handle<> FinalAwaiter::await_suspend(std::coroutine_handle<P> h) noexcept {
    auto& p = h.promise();
    // A routine stopped by an exception must not hand control back to its awaiting parent.
    if (p.continuation && !(p.state && p.state->stopRequested)) return p.continuation;
    if (p.state) p.state->done = true;
    return std::noop_coroutine();
}

/// Base of the engine's waits: records the wait on the routine running this frame.
struct WaitAwaiter {
    WaitKind kind;
    double until = 0;
    std::function<bool()> predicate;

    bool await_ready() const {
        if (kind == WaitKind::Until) return predicate && predicate();
        if (kind == WaitKind::While) return !(predicate && predicate());
        return false;
    }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) {
        RoutineState* s = h.promise().state;
        s->until = until;
        s->predicate = std::move(predicate);
        ArmWait(s, h, kind);
    }
    void await_resume() const noexcept {}
};

}  // namespace detail

template <typename T>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    // Awaiting a Task runs it nested in the awaiting routine and yields its result.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiting) {
        auto& p = handle_.promise();
        p.state = awaiting.promise().state;
        p.continuation = awaiting;
        return handle_;
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>) return std::move(*handle_.promise().value);
    }

private:
    Handle handle_;
};

using Routine = Task<void>;

namespace detail {
template <typename T>
Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
template <typename T>
void TaskPromise<T>::unhandled_exception() noexcept {
    LogRoutineException(std::current_exception());
    if (this->state) this->state->stopRequested = true;
}
}  // namespace detail

/// Resumes on the next frame, after the frame step.
inline detail::WaitAwaiter NextFrame() {
    return {detail::WaitKind::NextFrame, 0, {}};
}
/// Resumes at the end of this frame (after late frame and drawing).
inline detail::WaitAwaiter EndOfFrame() {
    return {detail::WaitKind::EndOfFrame, 0, {}};
}
/// Resumes after the next physics step.
inline detail::WaitAwaiter NextPhysicsStep() {
    return {detail::WaitKind::PhysicsStep, 0, {}};
}
/// Resumes on the first frame at which `seconds` of game time have passed (never at time scale 0).
detail::WaitAwaiter WaitSeconds(float seconds);
/// Resumes on the first frame at which `seconds` of real time have passed.
detail::WaitAwaiter WaitRealSeconds(float seconds);
/// Continues at once if `condition` already holds, else checks it once per frame.
detail::WaitAwaiter WaitUntil(std::function<bool()> condition);
/// Continues at once if `condition` is false, else checks it once per frame.
detail::WaitAwaiter WaitWhile(std::function<bool()> condition);

/// Waiting on a separately started routine: resumes once it is done (finished or stopped).
struct RoutineAwaiter {
    RoutineHandle handle;
    bool await_ready() const noexcept { return !handle.IsRunning(); }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::RoutineState* s = h.promise().state;
        s->awaited = handle.state();
        detail::ArmWait(s, h, detail::WaitKind::Routine);
    }
    void await_resume() const noexcept {}
};
inline RoutineAwaiter operator co_await(RoutineHandle h) {
    return {std::move(h)};
}

/// Steps every running routine at the frame's routine phases, in start order.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    /// Runs the routine at once up to its first wait; `owner` may be null (engine-owned).
    RoutineHandle Start(Routine routine, Component* owner);
    void Stop(const RoutineHandle& handle);
    void StopOwnedBy(const Component* owner);
    void StopAll();

    /// Resumes routines whose wait is over. Called by the engine's frame loop.
    void StepFrame(uint64_t frame, double gameTime, double realTime);
    void StepEndOfFrame(uint64_t frame);
    void StepPhysics(uint64_t physicsStep);
    size_t RunningCount() const;

private:
    void Resume(const std::shared_ptr<detail::RoutineState>& s);
    void Compact();
    bool Ready(const std::shared_ptr<detail::RoutineState>& s, detail::WaitKind phase, uint64_t frame,
               double gameTime, double realTime, uint64_t physicsStep);

    std::vector<std::shared_ptr<detail::RoutineState>> routines_;
    int depth_ = 0;  // nested stepping guard
};

}  // namespace engine
