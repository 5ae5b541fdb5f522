#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
template <typename F>
class ListenerList;
}

/// Keeps one subscription to an Event or a Query alive: it ends when the handle is destroyed or
/// reset. Move-only; a default one holds nothing.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&&) noexcept = default;

    void Reset() { token_.reset(); }
    bool active() const { return token_ != nullptr; }

private:
    template <typename F>
    friend class detail::ListenerList;
    explicit Subscription(std::shared_ptr<const void> token) : token_(std::move(token)) {}
    std::shared_ptr<const void> token_;
};

namespace detail {

// One subscriber, called while `alive` has not expired: a handle's token or an owner object.
template <typename F>
struct Listener {
    std::weak_ptr<const void> alive;
    F call;
};

template <typename F>
class ListenerList {
public:
    Subscription AddWithHandle(F call) {
        auto token = std::make_shared<char>();
        Add(token, std::move(call));
        return Subscription(std::move(token));
    }
    void Add(std::weak_ptr<const void> alive, F call) {
        // Ended ones are dropped here, never while a send walks the list.
        std::erase_if(items_, [](const auto& l) { return l->alive.expired(); });
        items_.push_back(std::make_shared<Listener<F>>(Listener<F>{std::move(alive), std::move(call)}));
    }
    const std::vector<std::shared_ptr<Listener<F>>>& items() const { return items_; }

private:
    // Shared, so a subscriber added or dropped while the list is being sent to leaves the one
    // being called intact.
    std::vector<std::shared_ptr<Listener<F>>> items_;
};

}  // namespace detail

/// A notification a lower layer sends and higher ones subscribe to, in the order they
/// subscribed. A subscription lasts as long as its handle, or as its owner object (a component):
/// nothing a destroyed subscriber left behind is ever called.
template <typename... Args>
class Event {
public:
    using Action = std::function<void(Args...)>;

    /// `action` runs on every send until the returned handle goes.
    [[nodiscard]] Subscription Subscribe(Action action) {
        return listeners_.AddWithHandle(std::move(action));
    }
    /// `action(owner, args...)` runs on every send while `owner` lives.
    template <typename Owner, typename F>
    void Subscribe(Owner& owner, F action) {
        listeners_.Add(owner.weak_from_this(), [o = &owner, action = std::move(action)](Args... args) {
            action(*o, std::forward<Args>(args)...);
        });
    }

    /// Sends to every live subscriber; one subscribed during the send waits for the next.
    void operator()(Args... args) const {
        const size_t count = listeners_.items().size();
        for (size_t i = 0; i < count && i < listeners_.items().size(); ++i) {
            auto listener = listeners_.items()[i];
            if (!listener->alive.expired()) listener->call(args...);
        }
    }
    /// Someone listens.
    explicit operator bool() const { return Count() > 0; }
    /// How many subscriptions are live.
    size_t Count() const {
        size_t live = 0;
        for (const auto& l : listeners_.items())
            if (!l->alive.expired()) ++live;
        return live;
    }

private:
    detail::ListenerList<Action> listeners_;
};

template <typename Signature>
class Query;

/// A question a lower layer asks and a higher one answers: the latest provider still alive
/// answers. Providers end like Event subscriptions.
template <typename R, typename... Args>
class Query<R(Args...)> {
public:
    using Answer = std::function<R(Args...)>;

    [[nodiscard]] Subscription Provide(Answer answer) { return providers_.AddWithHandle(std::move(answer)); }
    /// `answer(owner, args...)` answers while `owner` lives.
    template <typename Owner, typename F>
    void Provide(Owner& owner, F answer) {
        providers_.Add(owner.weak_from_this(), [o = &owner, answer = std::move(answer)](Args... args) -> R {
            return answer(*o, std::forward<Args>(args)...);
        });
    }

    /// Someone answers.
    explicit operator bool() const { return Live() != nullptr; }
    /// @warning Only when someone answers (operator bool).
    R operator()(Args... args) const {
        auto provider = Live();
        return provider->call(std::forward<Args>(args)...);
    }

private:
    std::shared_ptr<detail::Listener<Answer>> Live() const {
        const auto& all = providers_.items();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (!(*it)->alive.expired()) return *it;
        return nullptr;
    }
    detail::ListenerList<Answer> providers_;
};

}  // namespace engine
