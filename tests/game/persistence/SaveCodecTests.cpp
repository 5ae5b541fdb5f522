/*
 * Checks the save codec from both sides: records it encodes must decode to equal records, and
 * files written by the .NET formatter must load. Damaged, cut or hostile-looking input must come
 * back as an error text instead of a crash or a half-read record. The first tests damage real
 * encodings byte by byte; the later ones assemble streams with the Stream helper, each with one
 * chosen fault, and look for the text naming it. Decoding reads the records first and then maps
 * them onto the save classes, and errors of the second kind start with the path of the member,
 * such as KorvexSave.inventory.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/persistence/NrbfStream.h"
#include "game/persistence/SaveSamples.h"
#include "persistence/save/SaveCodec.h"
#include "support/TempFolder.h"

namespace korvex::test {
namespace {

using VelmorLib::Saving::DecodeSave;
using VelmorLib::Saving::EncodeSave;
using namespace VelmorLib::Saving::Nrbf;

using Bytes = std::vector<uint8_t>;

// Reads a recorded save from the test data folder, whose path the build passes in as a macro.
Bytes FileBytes(const std::string& name) {
    std::string text = ReadFile(std::filesystem::path(KORVEX_TEST_DATA_DIR) / "save" / name);
    return Bytes(text.begin(), text.end());
}

// ---- round trips ----

TEST(SaveCodec, RecordsSurviveARoundTrip) {
    KorvexSave fresh;
    fresh.Initialize();
    KorvexSave bare;  // no matrix, no player data
    KorvexSave odd = MonoSample();
    // A NaN is unequal to itself under plain float comparison, so this case also needs the
    // record's own equality to treat two NaNs as equal.
    odd.timePlayed = std::nanf("");
    odd.currency = INT_MIN;
    odd.inventory = {{"", 0}, {"\u00e9", -7}};
    // A dictionary that is present but empty, which must not come back as an absent one.
    odd.levels->GetLevel(0, 0).customData = StringDictionary{};
    SaveGame old = MonoSampleOld();
    KorvexSave rich = RichRecord();
    struct Case {
        const char* name;
        // A pointer to the base class, so that plain SaveGame and KorvexSave records share one
        // table.
        const SaveGame* record;
    };
    const Case cases[] = {
        {"fresh", &fresh}, {"bare", &bare}, {"odd values", &odd}, {"older class", &old}, {"rich", &rich}};
    for (const Case& c : cases) {
        Bytes bytes = EncodeSave(*c.record);
        auto decoded = DecodeSave(bytes);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
        const SaveGame& got = *decoded.value();
        // typeid looks at the object's real class, so an older SaveGame that came back as a
        // KorvexSave, or the reverse, fails here whatever its fields hold.
        EXPECT_EQ(typeid(got), typeid(*c.record)) << c.name;
        EXPECT_TRUE(*decoded.value() == *c.record) << c.name << "\n"
                                                   << decoded.value()->ToJson() << "\n"
                                                   << c.record->ToJson();
    }
}

TEST(SaveCodec, BytesAfterTheMessageEndAreIgnored) {
    KorvexSave record = MonoSample();
    Bytes bytes = EncodeSave(record);
    Bytes longer = EncodeSave(RichRecord());
    // Appends the rest of a longer save from a point inside its records, like the leftover of a
    // bigger file that a shorter one was written over. The reader must stop at the first message
    // end and never look at this.
    bytes.insert(bytes.end(), longer.begin() + static_cast<long>(bytes.size() / 2), longer.end());
    auto decoded = DecodeSave(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_TRUE(*decoded.value() == record);
}

TEST(SaveCodec, ReadsFilesTheDotNetFormatterWrote) {
    // Written by tests/data/save/Interchange.cs under Mono; the library is named "Interchange".
    auto korvex = DecodeSave(FileBytes("mono_korvex.dat"));
    ASSERT_TRUE(korvex) << korvex.error();
    EXPECT_TRUE(*korvex.value() == MonoSample()) << korvex.value()->ToJson();
    auto old = DecodeSave(FileBytes("mono_savegame.dat"));
    ASSERT_TRUE(old) << old.error();
    // The older file has SaveGame itself as its root, so the reader has to accept both classes
    // there.
    EXPECT_TRUE(*old.value() == MonoSampleOld()) << old.value()->ToJson();
}

TEST(SaveCodec, EveryTruncationFailsCleanly) {
    Bytes bytes = EncodeSave(MonoSample());
    // Runs from the empty input up to one byte short of the whole, so even a stream lacking
    // nothing but its message-end byte must fail.
    for (size_t size = 0; size < bytes.size(); ++size) {
        auto decoded = DecodeSave(std::span(bytes.data(), size));
        EXPECT_FALSE(decoded) << "a prefix of " << size << " bytes loaded";
    }
}

TEST(SaveCodec, DamagedBytesNeverCrashAndWhatLoadsWritesBack) {
    Bytes good = EncodeSave(MonoSample());
    for (size_t i = 0; i < good.size(); ++i) {
        // The masks flip the whole byte, its lowest bit and its highest bit. Small changes to
        // lengths, ids and type codes are thereby tried as well as large ones.
        for (uint8_t flip : {uint8_t{0xff}, uint8_t{0x01}, uint8_t{0x80}}) {
            Bytes bytes = good;
            bytes[i] ^= flip;
            auto decoded = DecodeSave(bytes);
            // A refusal is a fine outcome. Some damage, such as a changed digit or flag, still
            // gives a valid record with another value, and that record must then survive encoding
            // and decoding unchanged.
            if (!decoded) continue;
            auto again = DecodeSave(EncodeSave(*decoded.value()));
            ASSERT_TRUE(again) << "byte " << i << ": " << again.error();
            EXPECT_TRUE(*again.value() == *decoded.value()) << "byte " << i;
        }
    }
}

// One flipped bit in a member's name leaves its class record without that member: refused, as
// the standard formatter refuses it, never read as an empty list or a zero.
TEST(SaveCodec, ARecordLackingAMemberItsClassHasIsRefused) {
    const Bytes good = FileBytes("mono_korvex.dat");
    const std::string text(good.begin(), good.end());
    const char* names[] = {"levels",   "inventory", "currency",   "userData",      "sessionCount", "dirty",
                           "unlocked", "ranking",   "customData", "itemId",        "amount",       "list",
                           "_size",    "_items",    "HashSize",   "KeyValuePairs", "key"};
    for (const char* name : names) {
        // In a class record's member list: the name's length byte, then the name, which a
        // derived class prefixes with its base's.
        size_t at = std::string::npos;
        for (std::string prefix : {"", "SaveGame+"}) {
            const std::string full = prefix + name;
            // Searching with the length byte in front keeps a name from matching inside a longer
            // one: "levels" is looked up as a byte 6 and the name, "SaveGame+levels" as a byte 15
            // and the name. All names here are short enough for a one-byte length.
            at = text.find(std::string(1, static_cast<char>(full.size())) + full);
            if (at != std::string::npos) {
                // Steps over the length byte and the base's prefix to the first letter of the bare
                // name. The flip below then turns "levels" into "mevels" while its length still
                // fits, so the stream itself stays well formed.
                at += 1 + prefix.size();
                break;
            }
        }
        ASSERT_NE(at, std::string::npos) << name;
        Bytes bytes = good;
        bytes[at] ^= 0x01;
        auto decoded = DecodeSave(bytes);
        ASSERT_FALSE(decoded) << name << " damaged still loads";
        // The error has to name the member the class expects, not the damaged name found in the
        // file.
        EXPECT_NE(decoded.error().find(std::string("without its member \"") + name + "\""), std::string::npos)
            << decoded.error();
    }
}

// Failure texts go to logs and terminals: whatever bytes the file held, they show as printable
// ASCII.
TEST(SaveCodec, FailureTextsShowTheFilesBytesEscaped) {
    const Bytes good = FileBytes("mono_korvex.dat");
    for (size_t i = 0; i < good.size(); ++i) {
        // Tries every single-bit change of the file, eight per byte, since each may break a
        // different check and so reach a different error text.
        for (int bit = 0; bit < 8; ++bit) {
            Bytes bytes = good;
            bytes[i] ^= static_cast<uint8_t>(1 << bit);
            auto decoded = DecodeSave(bytes);
            if (decoded) continue;
            for (unsigned char c : decoded.error())
                ASSERT_TRUE(c >= 0x20 && c < 0x7f)
                    << "byte " << i << " bit " << bit << ": " << decoded.error();
        }
    }
    Stream s;
    // The name holds an escape character that starts a terminal command, a byte that is not valid
    // UTF-8, and a quote. The quote is escaped too, because error texts put names in quotes and a
    // raw one would seem to end the name early.
    s.Start().Class(1, "Evil\x1b[2J\xff\"Name", {});
    auto decoded = DecodeSave(s.End());
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().find("Evil\\x1b[2J\\xff\\x22Name"), std::string::npos) << decoded.error();
}

TEST(SaveCodec, RandomBytesAreRefused) {
    // A fixed seed makes the generator give the same bytes on each run, so a failing round can be
    // repeated.
    std::mt19937 random(1234);
    Bytes header = EncodeSave(KorvexSave{});
    // The stream header is one record type byte and four 32-bit integers, 17 bytes in all. Odd
    // rounds keep it so that the random bytes reach the record reader; even rounds start with
    // random bytes straight away.
    header.resize(17);
    for (int round = 0; round < 400; ++round) {
        Bytes bytes = round % 2 ? header : Bytes{};
        size_t size = random() % 400;
        for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(random()));
        EXPECT_FALSE(DecodeSave(bytes)) << "round " << round;
    }
}

// ---- hand-made streams ----

struct Malformed {
    const char* name;
    // A function rather than ready bytes, so each stream is built only when its case runs.
    std::function<Bytes()> build;
    // A part of the expected text; the reader may put more before or after it.
    const char* error;
};

TEST(SaveCodecMalformed, EachFaultIsNamed) {
    const Malformed cases[] = {
        {"empty", [] { return Bytes{}; }, "byte 0: stream ends inside the stream header"},
        {"not a stream",
         [] {
             // The letter P is 80, the number the error quotes.
             return Bytes{'P', 'K', 3, 4};
         },
         "not a .NET binary stream (first byte is 80)"},
        {"other version",
         [] {
             Stream s;
             s.w.Header(1);
             // Byte 0 is the record type, 1 to 4 the root id and 5 to 8 the header id, so byte 9
             // is the low byte of the major version.
             s.bytes[9] = 2;
             return s.End();
         },
         "stream version 2.0 is not 1.0"},
        {"message end missing",
         [] {
             Stream s;
             s.Start().Root({});
             // Returns the buffer directly, because End would add the missing record.
             return s.bytes;
         },
         "the message-end record is missing"},
        {"a list longer than its array", WrongCountStream,
         "KorvexSave.inventory: holds 5 entries in an array of 3"},
        {"a negative list size",
         [] {
             Stream s;
             s.Start().Root({{"inventory"}}).w.Reference(3);
             // The array is valid and empty, so the size alone is at fault.
             s.List(3, kItemList, 4, -1).Objects(4, 0);
             return s.End();
         },
         "KorvexSave.inventory: holds -1 entries"},
        {"a cycle", CyclicStream, "KorvexSave.levels.levels[0]: refers back to object 4, which contains it"},
        {"a dangling reference",
         [] {
             Stream s;
             s.Start().Root({{"inventory"}}).w.Reference(99);
             return s.End();
         },
         "KorvexSave.inventory: refers to object 99, which the stream lacks"},
        {"a foreign class",
         [] {
             Stream s;
             s.Start().Class(1, "System.Diagnostics.Process", {});
             return s.End();
         },
         "class \"System.Diagnostics.Process\" is not one a save may hold"},
        {"a save class under another generic argument",
         [] {
             Stream s;
             s.Start().Root({{"inventory"}}).w.Reference(3);
             // The class is a list like the permitted ones, but the whole name counts, generic
             // argument included. Array 4 is never written: the refusal comes at the class record
             // already.
             s.List(3, "System.Collections.Generic.List`1[[System.Object, mscorlib]]", 4, 0);
             return s.End();
         },
         "is not one a save may hold"},
        {"more members than bytes",
         [] {
             Stream s;
             s.Start();
             // Written by hand because Class would write the true member count. The claim has to
             // be compared with the bytes left before memory is set aside for a billion names.
             s.w.Record(RecordType::ClassWithMembersAndTypes);
             s.w.I32(1);
             s.w.Lps("KorvexSave");
             s.w.I32(1000000000);
             return s.End();
         },
         "class \"KorvexSave\" claims 1000000000 members, more than the bytes left"},
        {"a null run past its array",
         [] {
             Stream s;
             // Two elements are due and the run covers three, so accepting it would write past the
             // array.
             s.Start().Objects(1, 2).Nulls(3);
             return s.End();
         },
         "a run of 3 nulls where 2 elements are left"},
        {"a null run as a member",
         [] {
             Stream s;
             s.Start().Root({{"inventory"}}).Nulls(1);
             return s.End();
         },
         "a run of nulls outside an array"},
        {"an array too large to hold",
         [] {
             Stream s;
             // A few bytes claim more than two billion nulls, which fit the array exactly. Only a
             // cap on the total number of values, 2097152, keeps this from using up memory.
             s.Start().Objects(1, INT_MAX).Nulls(INT_MAX);
             return s.End();
         },
         "more than 2097152 member and element values"},
        {"primitive data past the end",
         [] {
             Stream s;
             s.Start();
             s.w.Record(RecordType::ArraySinglePrimitive);
             s.w.I32(1);
             // A million Int32 values need 4,000,000 bytes, and only the message end follows.
             s.w.I32(1000000);
             s.w.U8(static_cast<uint8_t>(PrimitiveType::Int32));
             return s.End();
         },
         "array of 1000000 Int32 values runs past the end"},
        {"a string past the end",
         [] {
             Stream s;
             s.Start();
             s.w.Record(RecordType::BinaryObjectString);
             s.w.I32(1);
             s.w.U8(100);
             return s.End();
         },
         "a string of 100 bytes runs past the end"},
        {"an id defined twice",
         [] {
             Stream s;
             s.Start();
             s.w.String(5, "a");
             s.w.String(5, "b");
             return s.End();
         },
         "object id 5 is defined twice"},
        {"an unknown class reused",
         [] {
             Stream s;
             s.Start().w.ClassWithId(1, 50);
             return s.End();
         },
         "object 1 reuses the class of object 50, which defined none"},
        {"an undefined library",
         [] {
             Stream s;
             // Start defines library 2 only, so 9 is unknown when the class record names it.
             s.Start().Class(1, "KorvexSave", {}, 9);
             return s.End();
         },
         "class \"KorvexSave\" names library 9, which no record defined before it"},
        {"a two-dimensional array",
         [] {
             Stream s;
             s.Start();
             s.w.Record(RecordType::BinaryArray);
             s.w.I32(1);
             s.w.U8(static_cast<uint8_t>(BinaryArrayType::Rectangular));
             s.w.I32(2);
             return s.End();
         },
         "only single arrays are read"},
        {"a member declared twice",
         [] {
             Stream s;
             // Root drops a default that the caller gives but passes the caller's own list through
             // as it is, so both entries reach the class record.
             s.Start().Root({{"currency", BinaryType::Primitive, PrimitiveType::Int32},
                             {"currency", BinaryType::Primitive, PrimitiveType::Int32}});
             return s.End();
         },
         "declares member \"currency\" twice"},
        {"a record that is no value",
         [] {
             Stream s;
             // A library record may stand before a value and is passed over, so the reader goes on
             // to the header record. That one has type 0 and is the record the error names.
             s.Start().Root({{"inventory"}}).w.Library(3, "M");
             s.w.Header(1);
             return s.End();
         },
         "record type 0 cannot stand as a value"},
        {"no root object",
         [] {
             Stream s;
             // Start announces object 7 as the root, while Root always writes object 1.
             s.Start(7).Root({});
             return s.End();
         },
         "the root object 7 is missing"},
        {"a root of another class",
         [] {
             Stream s;
             s.Start().w.String(1, "KorvexSave");
             return s.End();
         },
         "the root object is object 1 (a string), not a KorvexSave or SaveGame"},
        {"a member of another primitive type",
         [] {
             Stream s;
             // The low and high half of one Int64 with the value 5. The stream is thus well
             // formed, and the fault shows up only when the member is matched to its Int32 field.
             s.Start().Root({{"currency", BinaryType::Primitive, PrimitiveType::Int64}}).w.I32(5);
             s.w.I32(0);
             return s.End();
         },
         "KorvexSave.currency: is a Int64, expected a Int32"},
        {"a string where a list belongs",
         [] {
             Stream s;
             s.Start().Root({{"inventory"}}).w.String(3, "x");
             return s.End();
         },
         "KorvexSave.inventory: is object 3 (a string), expected a list of inventory items"},
        {"stars of another type",
         [] {
             Stream s;
             s.Start().Root({{"levels"}}).w.Reference(3);
             s.Class(3, "VelmorLib.Saving.ComposedLevelDataList", {{"levels"}}).w.Reference(4);
             s.List(4, kWrapperList, 5, 1).Objects(5, 1).w.Reference(6);
             s.Class(6, "VelmorLib.Saving.ComposedLevelDataList+Wrapper", {{"list"}}).w.Reference(7);
             s.List(7, kLevelList, 8, 1).Objects(8, 1).w.Reference(9);
             // The level's values follow in the order of kLevelMembers: unlocked, finished, then
             // the ranking as an inline Int32 array with one element, then null custom data. The
             // nesting runs from object 3 through two lists and their arrays to level 9, and the
             // expected path spells out each step.
             s.Class(9, "VelmorLib.Saving.SaveGame+LevelData", kLevelMembers).w.Bool(true);
             s.w.Bool(false);
             s.w.Record(RecordType::ArraySinglePrimitive);
             s.w.I32(10);
             s.w.I32(1);
             s.w.U8(static_cast<uint8_t>(PrimitiveType::Int32));
             s.w.I32(1);
             s.w.Null();
             return s.End();
         },
         "KorvexSave.levels.levels[0].list[0].ranking: is object 10 (a Int32 array), expected a Boolean "
         "array"},
        {"a key twice",
         [] {
             Stream s;
             s.Start().Root({{"userData"}}).w.Reference(3);
             // The dictionary's own values come in member order: Version 0, no Comparer, HashSize
             // 3, then a reference to the array of pairs.
             s.Class(3, kDictionary, kDictionaryMembers, -1).w.I32(0);
             s.w.Null();
             s.w.I32(3);
             s.w.Reference(4);
             s.Objects(4, 2);
             s.Class(-5, kPair, {{"key", BinaryType::String}, {"value", BinaryType::String}}, -1)
                 .w.String(6, "a");
             s.w.String(7, "1");
             // The second pair reuses the layout declared with object -5, so only its values
             // follow. Its key refers to string 6, the "a" of the first pair, and must count as a
             // repeat although the text is not written again.
             s.w.ClassWithId(-8, -5);
             s.w.Reference(6);
             s.w.Null();
             return s.End();
         },
         "KorvexSave.userData[1]: repeats the key \"a\""},
        {"a pair without a key",
         [] {
             Stream s;
             s.Start().Root({{"userData"}}).w.Reference(3);
             s.Class(3, kDictionary, kDictionaryMembers, -1).w.I32(0);
             s.w.Null();
             s.w.I32(3);
             s.w.Reference(4);
             s.Objects(4, 1);
             // The null stands in the key's place; the value after it is valid.
             s.Class(-5, kPair, {{"key", BinaryType::String}, {"value", BinaryType::String}}, -1).w.Null();
             s.w.String(7, "1");
             return s.End();
         },
         "KorvexSave.userData[0]: has no key"},
    };
    for (const Malformed& c : cases) {
        auto decoded = DecodeSave(c.build());
        ASSERT_FALSE(decoded) << c.name;
        // Searches for the text instead of comparing the whole error, so wording around it can
        // change without breaking the table.
        EXPECT_NE(decoded.error().find(c.error), std::string::npos) << c.name << ": " << decoded.error();
    }
}

TEST(SaveCodecMalformed, DeepNestingCostsNoStack) {
    // Each array holds the next inline; a recursive reader would run out of stack long before.
    Stream s;
    s.Start().Root({{"inventory"}});
    // 200000 one-element arrays stay well below the cap of 2097152 values, so the nest is not
    // refused for its size. The error expected is the ordinary type mismatch, reported for the
    // outermost array.
    constexpr int kDepth = 200000;
    for (int i = 0; i < kDepth; ++i) s.Objects(10 + i, 1);
    s.w.Null();
    auto decoded = DecodeSave(s.End());
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().find("KorvexSave.inventory: is object 10 (an array)"), std::string::npos)
        << decoded.error();
}

TEST(SaveCodecMalformed, SharedObjectsAreCopiedOnlyUpToALimit) {
    // 1000 worlds that are all one world of 1000 references to one level: a million copies
    // from a few kilobytes.
    Stream s;
    s.Start().Root({{"levels"}}).w.Reference(3);
    s.Class(3, "VelmorLib.Saving.ComposedLevelDataList", {{"levels"}}).w.Reference(4);
    s.List(4, kWrapperList, 5, 1000).Objects(5, 1000);
    // References cost a few bytes each, and the stream holds only about 2000 of them, so the cap
    // on values read does not catch this. Unfolding them would give 1000 * 1000 levels, past the
    // limit of 524288 shared uses. Objects 6 and 9 are referred to before they are written, which
    // the format allows.
    for (int i = 0; i < 1000; ++i) s.w.Reference(6);
    s.Class(6, "VelmorLib.Saving.ComposedLevelDataList+Wrapper", {{"list"}}).w.Reference(7);
    s.List(7, kLevelList, 8, 1000).Objects(8, 1000);
    for (int i = 0; i < 1000; ++i) s.w.Reference(9);
    s.Class(9, "VelmorLib.Saving.SaveGame+LevelData", kLevelMembers).w.Bool(true);
    s.w.Bool(false);
    s.w.Null();
    s.w.Null();
    auto decoded = DecodeSave(s.End());
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().find("shares objects more than 524288 times"), std::string::npos)
        << decoded.error();
}

TEST(SaveCodec, MembersAreMatchedByNameInAnyOrderAndUnknownOnesSkipped) {
    Stream s;
    // Currency is given under its base's prefix, and two members are unknown to the save class.
    // Root writes the remaining defaults first, so the values below follow this order.
    s.Start().Root({{"future", BinaryType::Primitive, PrimitiveType::Double},
                    {"inventory"},
                    {"notes", BinaryType::String},
                    {"SaveGame+currency", BinaryType::Primitive, PrimitiveType::Int32},
                    {"sessionCount", BinaryType::Primitive, PrimitiveType::Int32}});
    // Eight zero bytes, the Double of the unknown member future. Skipping a member still means
    // reading past a value of the right width.
    s.w.I32(0);
    s.w.I32(0);
    // The list, its array and its item written inline rather than referenced.
    s.Class(3, kItemList, {{"_items"}, {"_size", BinaryType::Primitive, PrimitiveType::Int32}}, -1)
        .Objects(4, 1);
    // The item lists amount before itemId, so the 3 comes first and the string second.
    s.Class(5, "VelmorLib.Saving.SaveGame+InventoryItem",
            {{"amount", BinaryType::Primitive, PrimitiveType::Int32}, {"itemId"}});
    s.w.I32(3);
    // The literal is split because a hex escape takes in all hex digits after it, and the b would
    // become part of \xff.
    s.w.String(6,
               "a\xff"
               "b");
    // Back in the list: with its array and item complete, its second member, the size, is due.
    s.w.I32(1);
    // The value of the unknown member notes, followed by currency 12 and sessionCount 4.
    s.w.String(7, "ignored");
    s.w.I32(12);
    s.w.I32(4);
    auto decoded = DecodeSave(s.End());
    ASSERT_TRUE(decoded) << decoded.error();
    auto* save = dynamic_cast<KorvexSave*>(decoded.value().get());
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->currency, 12);
    EXPECT_EQ(save->sessionCount, 4);
    // Invalid UTF-8 reads as U+FFFD, as a .NET reader decodes it.
    EXPECT_EQ(save->inventory, (std::vector<InventoryItem>{{"a\uFFFD"
                                                            "b",
                                                            3}}));
    // Root wrote null for both members, which must read as absent and not as empty containers.
    EXPECT_FALSE(save->levels.has_value());
    EXPECT_FALSE(save->userData.has_value());
}

}  // namespace
}  // namespace korvex::test
