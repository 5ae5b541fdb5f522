#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

/// State kept per owner under its type: one T per context, default-made on first use and
/// destroyed with the context, the last made first. An engine holds one, so what the game keeps
/// "static" lives as long as that engine and is seen by nobody else.
/// @warning Not thread-safe: a context belongs to the thread that runs its owner.
class Context {
public:
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() {
        while (!order_.empty()) {
            const size_t slot = order_.back();
            order_.pop_back();
            slots_[slot].reset();
        }
    }

    template <typename T>
    T& Get() {
        const size_t slot = SlotOf<T>();
        if (slot >= slots_.size()) slots_.resize(slot + 1);
        auto& held = slots_[slot];
        if (!held) {
            held = Holder{new T(), [](void* p) { delete static_cast<T*>(p); }};
            order_.push_back(slot);
        }
        return *static_cast<T*>(held.get());
    }

private:
    using Holder = std::unique_ptr<void, void (*)(void*)>;

    // Slots are numbered process-wide, so every context indexes a T at the same place: a read is
    // a vector index, cheap enough for values read every frame.
    static size_t NextSlot() {
        static std::atomic<size_t> next{0};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    template <typename T>
    static size_t SlotOf() {
        static const size_t slot = NextSlot();
        return slot;
    }

    struct Slot : Holder {
        Slot() : Holder(nullptr, [](void*) {}) {}
        Slot& operator=(Holder&& h) {
            Holder::operator=(std::move(h));
            return *this;
        }
    };
    std::vector<Slot> slots_;
    std::vector<size_t> order_;
};

/// The context of this thread's current engine (see Engine::Current); with none, one the thread
/// keeps for code that runs without an engine.
Context& CurrentEngineContext();

/// The current engine's T, made on first use: the storage behind the game's "static" state, so
/// two engines on two threads never see each other's.
template <typename T>
T& EngineState() {
    return CurrentEngineContext().Get<T>();
}

}  // namespace engine
