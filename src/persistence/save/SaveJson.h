#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/content/Result.h"

namespace VelmorLib::Saving {

class SaveGame;

/// The JSON text form of a record: its public members by name, in declaration order (the base
/// class's first), levels as an array of worlds each an array of levels. The private dirty flag
/// is not part of it. `indent` < 0 writes one line.
std::string SaveToJson(const SaveGame& record, int indent = -1);

/// Reads the JSON text form. A KorvexSave when any of its own keys is present, else a plain
/// SaveGame. Missing keys keep their defaults; unknown keys and wrong types are errors naming
/// the key path ("levels[1][0].ranking").
engine::Result<std::unique_ptr<SaveGame>> SaveFromJson(std::string_view json);

}  // namespace VelmorLib::Saving
