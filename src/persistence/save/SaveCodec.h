#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/content/Result.h"
#include "persistence/nrbf/NrbfReader.h"
#include "persistence/save/SaveGame.h"

namespace VelmorLib::Saving {

/// The library the save classes are written as belonging to. Readers here accept any name; a
/// .NET reader maps this one to its own assembly.
inline constexpr std::string_view kSaveLibraryName =
    "Korvex, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

/// Caps on reading one save, on top of the stream's own: shared objects are copied each time they
/// are referenced, so the copies are counted too.
struct SaveLimits {
    Nrbf::Limits stream;
    /// Objects visited while building the record, a shared one once per reference.
    size_t maxVisits = size_t{1} << 19;
    /// Bytes of text copied into the record.
    size_t maxTextBytes = size_t{32} << 20;
};

/// The record as an MS-NRBF stream, the same graph a .NET formatter writes for these classes:
/// a KorvexSave as "KorvexSave", anything else as "VelmorLib.Saving.SaveGame".
std::vector<uint8_t> EncodeSave(const SaveGame& record);

/// Reads a stream whose root is a KorvexSave or a plain SaveGame. Members are matched by name
/// (missing ones keep their defaults, unknown ones are skipped); only the save's own classes and
/// the .NET collections they use are accepted; bytes after the message-end record are ignored.
/// The error says where in the stream or in the record the problem is.
engine::Result<std::unique_ptr<SaveGame>> DecodeSave(std::span<const uint8_t> bytes,
                                                     const SaveLimits& limits = {});

}  // namespace VelmorLib::Saving
