#pragma once

#include <optional>
#include <string>
#include <utility>

namespace korvex::backend {

/// Why a request could not be served: the HTTP status, a stable code programs can compare and a
/// message for people. Every refusal of the service is one of these, sent as a JSON error record.
struct ApiError {
    int status = 500;
    std::string code;
    std::string message;
    /// Why, more finely than `code`, where a caller may act on it (a refused challenge run);
    /// empty when there is nothing to add.
    std::string reason = {};
};

inline ApiError BadRequest(std::string code, std::string message) {
    return {400, std::move(code), std::move(message)};
}
inline ApiError Unauthorized(std::string code, std::string message) {
    return {401, std::move(code), std::move(message)};
}
inline ApiError Forbidden(std::string code, std::string message) {
    return {403, std::move(code), std::move(message)};
}
inline ApiError NotFound(std::string code, std::string message) {
    return {404, std::move(code), std::move(message)};
}
inline ApiError Conflict(std::string code, std::string message) {
    return {409, std::move(code), std::move(message)};
}
inline ApiError TooLarge(std::string code, std::string message) {
    return {413, std::move(code), std::move(message)};
}
inline ApiError Refused(std::string code, std::string message) {
    return {422, std::move(code), std::move(message)};
}
inline ApiError Unavailable(std::string code, std::string message) {
    return {503, std::move(code), std::move(message)};
}

/// A value or the error that stood in its way.
template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(ApiError error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    /// Meaningful only when !ok().
    const ApiError& error() const { return error_; }
    /// @warning Only when ok(): otherwise this throws std::bad_optional_access.
    T& value() & { return value_.value(); }
    const T& value() const& { return value_.value(); }
    T&& value() && { return std::move(value_.value()); }
    T* operator->() { return &value_.value(); }
    const T* operator->() const { return &value_.value(); }

private:
    std::optional<T> value_;
    ApiError error_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(ApiError error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const ApiError& error() const { return error_; }

private:
    ApiError error_;
    bool failed_ = false;
};

}  // namespace korvex::backend
