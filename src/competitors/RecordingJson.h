#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "competitors/MPRecord.h"
#include "engine/content/Result.h"

namespace korvex::recording {

/// A float as the shortest JSON number that reads back to the same float.
nlohmann::ordered_json ShortestNumber(float v);

/// Samples as the editable JSON text form: an array with one object per sample, one a line,
/// every flag written out. SamplesFromJson reads it back to the same samples.
std::string SamplesToJson(const std::vector<MPRecord>& samples);

/// Reads the JSON text form: "time" and "position" are required, flags default to false, an
/// unknown key or a value of the wrong kind is refused; the error names `source` and the sample.
engine::Result<std::vector<MPRecord>> SamplesFromJson(std::string_view text, const std::string& source);

}  // namespace korvex::recording
