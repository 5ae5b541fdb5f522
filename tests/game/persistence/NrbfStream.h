/*
 * Builds .NET binary formatter streams by hand, so that tests can feed the save reader input that
 * a regular encoder would not produce. A test calls Start, then writes records in the order the
 * reader meets them, then calls End. Class and Root write only a record's layout, apart from
 * Root's default values; the values of the listed members must follow at once, in the same order.
 * The chained methods and the public writer append to one shared buffer, so both can be mixed
 * freely.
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

// The L in these names is the library Start declares; the names ending in mscorlib belong to
// system classes, which carry no library id.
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
    BinaryType type = BinaryType::Object;
    // Reaches the stream only for Primitive and PrimitiveArray members; for other types it is
    // ignored.
    PrimitiveType primitive = PrimitiveType::None;
};

/// Every member of a LevelData record and of a string dictionary, in the formatter's order.
inline const std::vector<M> kLevelMembers = {{"unlocked", BinaryType::Primitive, PrimitiveType::Boolean},
                                             {"finished", BinaryType::Primitive, PrimitiveType::Boolean},
                                             {"ranking"},
                                             {"customData"}};
inline const std::vector<M> kDictionaryMembers = {{"Version", BinaryType::Primitive, PrimitiveType::Int32},
                                                  {"Comparer"},
                                                  {"HashSize", BinaryType::Primitive, PrimitiveType::Int32},
                                                  {"KeyValuePairs"}};

/// Hand-made streams for tests, written one record at a time. Members without a type are records.
class Stream {
public:
    // The writer appends to bytes, which is declared before it and so is constructed first.
    // Swapping the two members would hand it a vector that does not exist yet.
    Stream() : w(bytes) {}
    // A copied writer would go on appending to the source's buffer, so copying is ruled out.
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    Stream& Start(int root = 1) {
        // Library 2 is the default library of Class, so Start has to come before any class that
        // relies on it.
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
        // The format wants all names first, then all type bytes, then the extra type codes of
        // primitive members alone. {"currency", Primitive, Int32} adds such a code, {"inventory"}
        // adds none.
        for (const M& m : members) w.Lps(m.name);
        for (const M& m : members) w.U8(static_cast<uint8_t>(m.type));
        for (const M& m : members)
            if (m.type == BinaryType::Primitive || m.type == BinaryType::PrimitiveArray)
                w.U8(static_cast<uint8_t>(m.primitive));
        if (library >= 0) w.I32(library);
        return *this;
    }
    // Writes the array's head only; the caller owes it exactly length elements, inline, as
    // references or as nulls.
    Stream& Objects(int id, int length) {
        w.Record(RecordType::ArraySingleObject);
        w.I32(id);
        w.I32(length);
        return *this;
    }
    Stream& Nulls(int count) {
        w.Record(RecordType::ObjectNullMultiple);
        w.I32(count);
        return *this;
    }
    /// The KorvexSave root with `members`, whose values the caller writes next. Every other
    /// member the reader requires comes first, already written as null, 0 or false.
    Stream& Root(const std::vector<M>& members) {
        const std::vector<M> all = {
            {"fetchedFromCloud", BinaryType::Primitive, PrimitiveType::Boolean},
            {"userData"},
            {"sessionCount", BinaryType::Primitive, PrimitiveType::Int32},
            {"currency", BinaryType::Primitive, PrimitiveType::Int32},
            {"timePlayed", BinaryType::Primitive, PrimitiveType::Single},
            {"levels"},
            {"inventory"},
            {"dirty", BinaryType::Primitive, PrimitiveType::Boolean},
        };
        std::vector<M> filled;
        for (const M& m : all) {
            bool given = false;
            // A derived class may list a base member with the base's name in front, so
            // "SaveGame+currency" also replaces the default currency.
            for (const M& g : members) given = given || g.name == m.name || g.name == "SaveGame+" + m.name;
            if (!given) filled.push_back(m);
        }
        // Counted before the caller's members are appended, so the loop below writes values for
        // the defaults alone. Root({{"inventory"}}) writes seven of them and leaves inventory's
        // value as the next thing due.
        const size_t defaults = filled.size();
        filled.insert(filled.end(), members.begin(), members.end());
        Class(1, "KorvexSave", filled);
        for (size_t i = 0; i < defaults; ++i) {
            if (filled[i].primitive == PrimitiveType::Boolean)
                w.Bool(false);
            else if (filled[i].primitive == PrimitiveType::Int32)
                w.I32(0);
            else if (filled[i].primitive == PrimitiveType::Single)
                w.F32(0);
            else
                w.Null();
        }
        return *this;
    }
    /// A list record of `name` whose _items refers to object `items`.
    Stream& List(int id, const std::string& name, int items, int size) {
        Class(id, name, {{"_items"}, {"_size", BinaryType::Primitive, PrimitiveType::Int32}}, -1);
        w.Reference(items);
        w.I32(size);
        return *this;
    }
    std::vector<uint8_t> End() {
        w.MessageEnd();
        return bytes;
    }

    std::vector<uint8_t> bytes;
    Writer w;
};

/// A stream with a list whose size exceeds its array.
inline std::vector<uint8_t> WrongCountStream() {
    Stream s;
    // The list claims 5 entries while its array, object 4, has room for 3.
    s.Start().Root({{"inventory"}}).w.Reference(3);
    s.List(3, kItemList, 4, 5).Objects(4, 3).Nulls(3);
    return s.End();
}

/// A stream whose list of worlds holds itself.
inline std::vector<uint8_t> CyclicStream() {
    Stream s;
    s.Start().Root({{"levels"}}).w.Reference(3);
    s.Class(3, "VelmorLib.Saving.ComposedLevelDataList", {{"levels"}}).w.Reference(4);
    // List 4 keeps its entries in array 5, whose single element refers back to list 4.
    s.List(4, kWrapperList, 5, 1).Objects(5, 1).w.Reference(4);
    return s.End();
}

}  // namespace korvex::test
