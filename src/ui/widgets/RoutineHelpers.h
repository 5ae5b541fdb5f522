#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace VelmorLib::Utils {

/// A background task a routine can wait for: `co_await task.Wait()` lasts while the task runs.
/// The task must not touch the scene; its result is read on the main thread after the wait.
template <typename T = void>
class YieldableTask {
public:
    explicit YieldableTask(std::future<T> task) : task_(std::move(task)) {}

    bool IsCompleted() const {
        return !task_.valid() || task_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    engine::detail::WaitAwaiter Wait() const {
        return engine::WaitUntil([this] { return IsCompleted(); });
    }
    /// Blocks until the task is done; call after Wait. Only once: the result is moved out.
    T GetResult() { return task_.get(); }

private:
    std::future<T> task_;
};

/// Runs a routine that produces a T and keeps that value: start it with Run, wait on the
/// handle, then read `result` (empty when the routine was stopped before it finished).
template <typename T>
class ReturnRoutine {
public:
    std::optional<T> result;

    /// Started as a routine of `owner`; the ReturnRoutine must outlive it.
    engine::RoutineHandle Run(engine::Component& owner, engine::Task<T> routine) {
        result.reset();
        return owner.StartRoutine(Collect(this, std::move(routine)));
    }

private:
    static engine::Routine Collect(ReturnRoutine* self, engine::Task<T> routine) {
        self->result = co_await std::move(routine);
    }
};

}  // namespace VelmorLib::Utils
