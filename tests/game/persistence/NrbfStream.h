/*
 * Builds binary save streams record by record, so that tests can produce both valid input and
 * input no proper encoder would write. Stream wraps the real Writer and adds chainable helpers for
 * the common records, while its public writer and bytes let a test write or patch anything else.
 * Nothing checks that the records agree: the caller writes a header first, then a class followed
 * by its member values in declared order, then the end. References may name objects that are
 * defined later.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/nrbf/NrbfWriter.h"

namespace korvex::test {

using VelmorLib::Saving::Nrbf::BinaryArrayType;
using VelmorLib::Saving::Nrbf::BinaryType;
using VelmorLib::Saving::Nrbf::PrimitiveType;
using VelmorLib::Saving::Nrbf::RecordType;
using VelmorLib::Saving::Nrbf::Writer;

// The L in the type argument is the library name that Start() registers.
inline const std::string kItemList =
    "System.Collections.Generic.List`1[[VelmorLib.Saving.SaveGame+InventoryItem, L]]";
inline const std::string kWrapperList =
    "System.Collections.Generic.List`1[[VelmorLib.Saving.ComposedLevelDataList+Wrapper, L]]";
inline const std::string kLevelList =
    "System.Collections.Generic.List`1[[VelmorLib.Saving.SaveGame+LevelData, L]]";
inline const std::string kDictionary =
    "System.Collections.Generic.Dictionary`2[[System.String, mscorlib],[System.String, mscorlib]]";
inline const std::string kPair =
    "System.Collections.Generic.KeyValuePair`2[[System.String, mscorlib],[System.String, mscorlib]]";

/// A member of a hand-made class record.
struct M {
    std::string name;
    // Object is the default so that a bare name such as {"inventory"} declares a member whose
    // value is a record of its own.
    BinaryType type = BinaryType::Object;
    // Written only when type is Primitive or PrimitiveArray.
    PrimitiveType primitive = PrimitiveType::None;
};

/// Hand-made streams for tests, written one record at a time. Members without a type are records.
class Stream {
public:
    Stream() : w(bytes) {}
    // A copied writer would go on writing into the bytes of the stream it came from.
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Library id 2 is the default that Class() uses, so a class written without this call names an
    // undefined library.
    Stream& Start(int root = 1) {
        w.Header(root);
        w.Library(2, "L");
        return *this;
    }
    /// library < 0: a system class.
    Stream& Class(int id, const std::string& name, const std::vector<M>& members, int library = 2) {
        w.Record(library < 0 ? RecordType::SystemClassWithMembersAndTypes
                             : RecordType::ClassWithMembersAndTypes);
        w.I32(id);
        w.Lps(name);
        w.I32(static_cast<int32_t>(members.size()));
        // Names, types and primitive codes go out as three runs, not member by member. {"_items"}
        // and an Int32 "_size" give two names, two type bytes and a single primitive code.
        for (const M& m : members) w.Lps(m.name);
        for (const M& m : members) w.U8(static_cast<uint8_t>(m.type));
        for (const M& m : members)
            if (m.type == BinaryType::Primitive || m.type == BinaryType::PrimitiveArray)
                w.U8(static_cast<uint8_t>(m.primitive));
        if (library >= 0) w.I32(library);
        return *this;
    }
    // Writes the array header only; the caller must follow it with `length` elements.
    Stream& Objects(int id, int length) {
        w.Record(RecordType::ArraySingleObject);
        w.I32(id);
        w.I32(length);
        return *this;
    }
    // One record stands for `count` array elements in a row.
    Stream& Nulls(int count) {
        w.Record(RecordType::ObjectNullMultiple);
        w.I32(count);
        return *this;
    }
    // Id 1 matches the default root id of Start().
    Stream& Root(const std::vector<M>& members) { return Class(1, "KorvexSave", members); }
    /// A list record of `name` whose _items refers to object `items`.
    Stream& List(int id, const std::string& name, int items, int size) {
        // The array itself is a separate record, so `size` can disagree with its length on
        // purpose.
        Class(id, name, {{"_items"}, {"_size", BinaryType::Primitive, PrimitiveType::Int32}}, -1);
        w.Reference(items);
        w.I32(size);
        return *this;
    }
    std::vector<uint8_t> End() {
        w.MessageEnd();
        return bytes;
    }

    // Declared before the writer, which is constructed from it.
    std::vector<uint8_t> bytes;
    Writer w;
};

/// A stream with a list whose size exceeds its array.
inline std::vector<uint8_t> WrongCountStream() {
    Stream s;
    s.Start().Root({{"inventory"}}).w.Reference(3);
    s.List(3, kItemList, 4, 5).Objects(4, 3).Nulls(3);
    return s.End();
}

/// A stream whose list of worlds holds itself.
inline std::vector<uint8_t> CyclicStream() {
    Stream s;
    s.Start().Root({{"levels"}}).w.Reference(3);
    s.Class(3, "VelmorLib.Saving.ComposedLevelDataList", {{"levels"}}).w.Reference(4);
    s.List(4, kWrapperList, 5, 1).Objects(5, 1).w.Reference(4);
    return s.End();
}

}  // namespace korvex::test
