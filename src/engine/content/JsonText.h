#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/content/Result.h"

namespace engine {

/// Parses JSON text from outside (content, saves, recordings, input timelines). Every failure is
/// a value, never an exception: "<source>: line L, column C: <what>", and for a number a double
/// cannot hold (1e999) also the path of the field ("objects[2] \"Ground\".components[0].size[0]",
/// an object named by its "name" member where it has one). An empty `source` leaves out its
/// part. `comments` allows // and /* */.
Result<nlohmann::json> ParseJsonText(std::string_view text, std::string_view source, bool comments = true);
/// The same into an ordered object, for files written back in their own member order.
Result<nlohmann::ordered_json> ParseOrderedJsonText(std::string_view text, std::string_view source,
                                                    bool comments = true);

}  // namespace engine
