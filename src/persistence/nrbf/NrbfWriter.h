/*
 * Encodes values and whole records onto the end of a byte vector owned by the caller, which must
 * outlive the writer. Each record method emits its type byte first and then its fields, built from
 * the small primitives, so byte order and length encoding are settled in one place. Nothing checks
 * the sequence, so calls must come in stream order, from Header to MessageEnd.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "persistence/nrbf/NrbfTypes.h"

namespace VelmorLib::Saving::Nrbf {

/// Appends MS-NRBF records to a byte buffer. It writes what it is told: ids, metadata reuse and
/// the order of objects are the caller's.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

    void U8(uint8_t v) { out_.push_back(v); }
    // Shifts put the low byte first whatever the host's byte order: 1 becomes 01 00 00 00.
    void I32(int32_t v) {
        auto u = static_cast<uint32_t>(v);
        uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
        out_.insert(out_.end(), b, b + 4);
    }
    void F32(float v) { I32(std::bit_cast<int32_t>(v)); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    /// A length-prefixed UTF-8 string.
    void Lps(std::string_view text);
    void Record(RecordType type) { U8(static_cast<uint8_t>(type)); }

    void Header(int32_t rootId) {
        Record(RecordType::SerializedStreamHeader);
        I32(rootId);
        // The header id is -1; the format version follows as major 1, minor 0.
        I32(-1);
        I32(1);
        I32(0);
    }
    void Library(int32_t id, std::string_view name) {
        Record(RecordType::BinaryLibrary);
        I32(id);
        Lps(name);
    }
    void Reference(int32_t id) {
        Record(RecordType::MemberReference);
        I32(id);
    }
    void Null() { Record(RecordType::ObjectNull); }
    void String(int32_t id, std::string_view text) {
        Record(RecordType::BinaryObjectString);
        I32(id);
        Lps(text);
    }
    void ClassWithId(int32_t id, int32_t metadataId) {
        Record(RecordType::ClassWithId);
        I32(id);
        I32(metadataId);
    }
    void MessageEnd() { Record(RecordType::MessageEnd); }

private:
    std::vector<uint8_t>& out_;
};

// Writes the byte count seven bits at a time, low group first, with the top bit set while more
// follow: 300 gives AC 02.
inline void Writer::Lps(std::string_view text) {
    auto length = static_cast<uint32_t>(text.size());
    while (length >= 0x80) {
        U8(static_cast<uint8_t>(length | 0x80));
        length >>= 7;
    }
    U8(static_cast<uint8_t>(length));
    out_.insert(out_.end(), text.begin(), text.end());
}

}  // namespace VelmorLib::Saving::Nrbf
