#pragma once

#include <memory>
#include <type_traits>

namespace engine {

/// A non-owning reference to an engine-owned object (scene object, component).
/// Reads as empty once the object has been released, so nothing dangles: scene
/// singletons and cross-object links are all kept as Refs.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p), raw_(p.get()) {}
    // Without this a derived owner would convert both to shared_ptr<T> and weak_ptr<T>: ambiguous.
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const std::shared_ptr<U>& p) : ptr_(p), raw_(p.get()) {}
    Ref(std::weak_ptr<T> p) : ptr_(std::move(p)), raw_(ptr_.lock().get()) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.Weak()), raw_(other.Get()) {}

    /// The object, or nullptr when it is gone (or was never set).
    // Read every frame by every link between objects: a look at the owner count, where locking
    // would take and drop a strong reference each time.
    T* Get() const { return ptr_.expired() ? nullptr : raw_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        ptr_.reset();
        raw_ = nullptr;
    }
    std::shared_ptr<T> Lock() const { return ptr_.lock(); }
    const std::weak_ptr<T>& Weak() const { return ptr_; }

    /// Downcast; empty when the object is not a U.
    template <typename U>
    Ref<U> As() const {
        auto strong = ptr_.lock();
        return Ref<U>(std::dynamic_pointer_cast<U>(strong));
    }

private:
    std::weak_ptr<T> ptr_;
    /// What ptr_ points at; valid exactly while ptr_ has not expired.
    T* raw_ = nullptr;
};

}  // namespace engine
