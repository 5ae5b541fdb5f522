#pragma once

#include <optional>
#include <string>
#include <utility>

namespace engine {

/// Why something from outside data could not be used, naming what was wrong and where.
struct Failure {
    explicit Failure(std::string text) : message(std::move(text)) {}
    std::string message;
};

/// A value or the text of what went wrong.
template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : error_(std::move(failure.message)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    /// Empty when ok().
    const std::string& error() const { return error_; }
    /// @warning Only when ok(): otherwise this throws std::bad_optional_access.
    T& value() & { return value_.value(); }
    const T& value() const& { return value_.value(); }
    T&& value() && { return std::move(value_.value()); }
    T* operator->() { return &value_.value(); }
    const T* operator->() const { return &value_.value(); }

private:
    std::optional<T> value_;
    std::string error_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Failure failure) : error_(std::move(failure.message)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace engine
