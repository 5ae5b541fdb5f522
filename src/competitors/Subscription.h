#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace korvex {

/// A callback in one of the race's notification lists that remembers its owner, so the owner
/// can take it back when it goes (the lists hold plain functions and never shrink).
template <typename Owner>
struct Subscription {
    engine::Ref<Owner> self;
    const Owner* owner = nullptr;
    std::function<void(Owner&)> action;
    void operator()() const {
        if (Owner* o = self.Get()) action(*o);
    }
};

template <typename Owner>
void Subscribe(std::vector<std::function<void()>>& list, Owner& owner, std::function<void(Owner&)> action) {
    list.push_back(Subscription<Owner>{owner.template RefTo<Owner>(), &owner, std::move(action)});
}

/// Empties every entry of `list` that `owner` subscribed; the others keep their places.
template <typename Owner>
void Unsubscribe(std::vector<std::function<void()>>& list, const Owner& owner) {
    for (auto& callback : list)
        if (auto* s = callback.template target<Subscription<Owner>>(); s && s->owner == &owner)
            callback = nullptr;
}

}  // namespace korvex
