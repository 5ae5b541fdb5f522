/*
 * Turns request bodies and query strings into typed values, or into an ApiError that says what was
 * wrong. Each reader of a body field finds its field, treats null like a missing one, then checks
 * the type and after that any limits, so the first failure decides the answer. Nothing is kept
 * between calls. A handler runs RequireObject before the body readers; the query readers take the
 * parameter map instead.
 */
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backend/core/Error.h"
#include "backend/core/Text.h"

namespace korvex::backend::fields {

// Readers of request bodies and query parameters that say exactly which field was wrong.

inline ApiError Invalid(const std::string& field, const std::string& what) {
    return BadRequest("FieldInvalid", "\"" + field + "\" " + what);
}

// nlohmann's find returns end() on anything but an object, so without this check an array body
// would read as one whose fields are all missing.
inline Result<void> RequireObject(const nlohmann::json& body) {
    if (!body.is_object()) return BadRequest("BodyInvalid", "the request body must be a JSON object");
    return {};
}

/// Text of at most `maxBytes` bytes; `required` refuses a missing field, otherwise it reads as "".
inline Result<std::string> Text(const nlohmann::json& body, const char* field, size_t maxBytes,
                                bool required) {
    auto it = body.find(field);
    if (it == body.end() || it->is_null()) {
        if (required) return Invalid(field, "is missing");
        return std::string{};
    }
    if (!it->is_string()) return Invalid(field, "must be text");
    const std::string& text = it->get_ref<const std::string&>();
    // size() counts bytes, not characters: 40 two-byte UTF-8 letters are 80 bytes and fail a limit
    // of 64.
    if (text.size() > maxBytes)
        return Invalid(field, "is longer than " + std::to_string(maxBytes) + " bytes");
    return text;
}

/// A whole number from `min` to `max`; `fallback` when missing, or refused when there is none.
inline Result<int64_t> Integer(const nlohmann::json& body, const char* field, int64_t min, int64_t max,
                               std::optional<int64_t> fallback = std::nullopt) {
    auto it = body.find(field);
    if (it == body.end() || it->is_null()) {
        if (fallback) return *fallback;
        return Invalid(field, "is missing");
    }
    // A number written as 5.0 is parsed as floating point and refused, even though its value is
    // whole.
    if (!it->is_number_integer()) return Invalid(field, "must be a whole number");
    // Values above INT64_MAX are pinned to it before the range check. Converted directly,
    // 18446744073709551615 would become -1 and slip into a range that includes -1.
    int64_t value = it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX)
                        ? INT64_MAX
                        : it->get<int64_t>();
    if (value < min || value > max)
        return Invalid(field, "must be from " + std::to_string(min) + " to " + std::to_string(max));
    return value;
}

inline Result<bool> Boolean(const nlohmann::json& body, const char* field, bool fallback) {
    auto it = body.find(field);
    if (it == body.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) return Invalid(field, "must be true or false");
    return it->get<bool>();
}

inline Result<std::string> RequestId(const nlohmann::json& body) {
    auto id = Text(body, "requestId", 64, true);
    if (!id) return id.error();
    // Text has already refused a missing id and one over 64 bytes, so what is left to check is the
    // shape.
    if (!IsRequestId(id.value()))
        return Invalid("requestId", "must be 8 to 64 of the characters A-Z a-z 0-9 _ -");
    return id;
}

/// A query parameter read as a whole number; `fallback` when absent.
inline Result<int64_t> QueryInteger(const std::map<std::string, std::string>& query, const char* name,
                                    int64_t min, int64_t max, int64_t fallback) {
    auto it = query.find(name);
    // The fallback is returned without a range check, so the caller must pass one that suits it.
    if (it == query.end()) return fallback;
    auto value = ParseInteger(it->second);
    if (!value || *value < min || *value > max)
        return BadRequest("ParameterInvalid", std::string("query parameter \"") + name +
                                                  "\" must be a whole number from " + std::to_string(min) +
                                                  " to " + std::to_string(max));
    return *value;
}

/// The "keys" query parameter: a comma-separated list of data keys; empty when absent (all keys).
inline Result<std::vector<std::string>> KeysParameter(const std::map<std::string, std::string>& query,
                                                      size_t maxKeys) {
    std::vector<std::string> keys;
    auto it = query.find("keys");
    if (it == query.end()) return keys;
    keys = SplitList(it->second, ',');
    if (keys.size() > maxKeys)
        return BadRequest("ParameterInvalid", "ask for at most " + std::to_string(maxKeys) + " keys at once");
    for (const std::string& key : keys)
        if (!IsDataKey(key))
            return BadRequest("KeyInvalid",
                              "\"" + key + "\" is not a valid key (1 to 64 of A-Z a-z 0-9 _ . -)");
    return keys;
}

}  // namespace korvex::backend::fields
