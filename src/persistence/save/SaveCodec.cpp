/*
 * Converts a save record to a .NET binary-formatter stream and back. DecodeSave has ReadGraph
 * parse the bytes into a flat graph, with ResolveClass admitting the known classes, and Mapper
 * then walks down from the root object and copies what it finds into a record. EncodeSave goes the
 * other way: Encoder writes the root, queues each referenced object under a fresh id and drains
 * that queue. Both directions share the tags and class names, but member names stand once in
 * MemberNames for reading and again in the encoder's MemberDecl tables for writing, so a changed
 * field needs both.
 */
#include "persistence/save/SaveCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "persistence/nrbf/NrbfWriter.h"
#include "persistence/save/KorvexSave.h"

namespace VelmorLib::Saving {
namespace {

using korvex::KorvexSave;
using Nrbf::BinaryType;
using Nrbf::Graph;
using Nrbf::Object;
using Nrbf::ObjectKind;
using Nrbf::PrimitiveType;
using Nrbf::Value;

// The classes a save may hold. The names carry no assembly names in their generic arguments;
// TypeNameMatches skips those in the stream.
enum Tag : int {
    // The values below kTagCount are indices into kClassNames, so the two lists must keep the same
    // order. A tag inserted in one alone would pair the classes after it with the wrong names.
    kKorvexSave,
    kSaveGame,
    kLevelData,
    kInventoryItem,
    kLevelMatrix,
    kWrapper,
    kItemList,
    kWrapperList,
    kLevelList,
    kDictionary,
    kPair,
    kComparer,
    kTagCount,
    // Lies past kTagCount because it shares its type name with kDictionary, so ResolveClass cannot
    // return it. It exists to give the three-member layout of an empty dictionary its own slot in
    // Encoder::metadata_.
    kEmptyDictionary = kTagCount,  // written with a layout of its own, like .NET does
    kWriteTagCount,
};

// Patterns for TypeNameMatches. For the classes without generic arguments they are also the exact
// names the encoder writes; the generic ones are written from TypeNames, which adds the assembly
// names.
constexpr std::array<std::string_view, kTagCount> kClassNames = {
    "KorvexSave",
    "VelmorLib.Saving.SaveGame",
    "VelmorLib.Saving.SaveGame+LevelData",
    "VelmorLib.Saving.SaveGame+InventoryItem",
    "VelmorLib.Saving.ComposedLevelDataList",
    "VelmorLib.Saving.ComposedLevelDataList+Wrapper",
    "System.Collections.Generic.List`1[[VelmorLib.Saving.SaveGame+InventoryItem]]",
    "System.Collections.Generic.List`1[[VelmorLib.Saving.ComposedLevelDataList+Wrapper]]",
    "System.Collections.Generic.List`1[[VelmorLib.Saving.SaveGame+LevelData]]",
    "System.Collections.Generic.Dictionary`2[[System.String],[System.String]]",
    "System.Collections.Generic.KeyValuePair`2[[System.String],[System.String]]",
    "System.Collections.Generic.GenericEqualityComparer`1[[System.String]]",
};

// Equal up to the assembly names after generic arguments ("[[System.String, mscorlib, ...]]").
bool TypeNameMatches(std::string_view actual, std::string_view pattern) {
    size_t i = 0;
    for (size_t j = 0; j < pattern.size(); ++j) {
        // The stream's name may be shorter than the pattern, and actual[i] is read below.
        if (i == actual.size()) return false;
        // Where the pattern closes an argument and the stream's name goes on with a comma, the
        // assembly part is jumped over. With the pattern "[[A]]" and the name "[[A, Lib,
        // Version=1]]", i moves from the first comma to the first ']' and the two run in step
        // again. A comma between two arguments is not affected, since the pattern has a comma
        // there too.
        if (pattern[j] == ']' && actual[i] == ',') {
            i = actual.find(']', i);
            if (i == std::string_view::npos) return false;
        }
        if (actual[i] != pattern[j]) return false;
        ++i;
    }
    // Text left over means another class: "KorvexSaveX" agrees with "KorvexSave" up to the X and
    // is refused here.
    return i == actual.size();
}

// The position of the first matching pattern is the tag. Both dictionary layouts, with and without
// pairs, come out as kDictionary because their names are equal.
int ResolveClass(std::string_view name) {
    for (int tag = 0; tag < kTagCount; ++tag)
        if (TypeNameMatches(name, kClassNames[static_cast<size_t>(tag)])) return tag;
    // A negative tag makes ReadGraph refuse the whole stream, so Mapper does not have to deal with
    // unknown classes.
    return -1;
}

// Members read from each class, by name; a slot table maps them to the stream's order.
constexpr size_t kMaxMembers = 8;
// Each enumerator is the position of its name in the matching list of MemberNames and the column
// in Mapper::slots_, so enum and list change together. This list is the longest with eight
// entries, which is what kMaxMembers has to cover; a ninth needs a larger value there.
enum KorvexMember {
    kFetchedFromCloud,
    kUserData,
    kSessionCount,
    kCurrency,
    kTimePlayed,
    kLevels,
    kInventory,
    kDirty
};
enum LevelMember { kUnlocked, kFinished, kRanking, kCustomData };
enum ListMember { kItems, kSize };
enum DictionaryMember { kVersion, kComparerMember, kHashSize, kKeyValuePairs };
enum PairMember { kKey, kValue };

// The names wanted from a class, not all it may store: a list's _version, for example, is left out
// and so is neither required nor read. The arrays are static, so the returned span stays valid. A
// class without wanted members, such as the comparer, gets an empty span.
std::span<const std::string_view> MemberNames(int tag) {
    static constexpr std::string_view korvex[] = {"fetchedFromCloud", "userData", "sessionCount", "currency",
                                                  "timePlayed",       "levels",   "inventory",    "dirty"};
    static constexpr std::string_view level[] = {"unlocked", "finished", "ranking", "customData"};
    static constexpr std::string_view item[] = {"itemId", "amount"};
    static constexpr std::string_view matrix[] = {"levels"};
    static constexpr std::string_view wrapper[] = {"list"};
    static constexpr std::string_view list[] = {"_items", "_size"};
    static constexpr std::string_view dictionary[] = {"Version", "Comparer", "HashSize", "KeyValuePairs"};
    static constexpr std::string_view pair[] = {"key", "value"};
    switch (tag) {
        case kKorvexSave:
        case kSaveGame:
            return korvex;  // a plain SaveGame simply lacks the first three
        case kLevelData:
            return level;
        case kInventoryItem:
            return item;
        case kLevelMatrix:
            return matrix;
        case kWrapper:
            return wrapper;
        case kItemList:
        case kWrapperList:
        case kLevelList:
            return list;
        case kDictionary:
            return dictionary;
        case kPair:
            return pair;
        default:
            return {};
    }
}

// Whether a stream's record of class `tag` must hold member `member` (of MemberNames) to be read.
// The standard formatter refuses a record that lacks one of its class's fields; so do we, or a
// single damaged name would read as an empty list or a zero and quietly replace the player's data.
// A plain SaveGame has no KorvexSave fields, and a dictionary holds KeyValuePairs only when it
// has entries (checked where it is read).
bool Required(int tag, size_t member) {
    switch (tag) {
        case kSaveGame:
            // Depends on the order of KorvexMember: the three fields that a plain SaveGame lacks
            // come before kCurrency, and the rest from there on are its own.
            return member >= kCurrency;
        case kDictionary:
            return member != kKeyValuePairs;
        default:
            return true;
    }
}

// A place in the record, for error texts: "KorvexSave.levels.levels[2].list[0].ranking".
struct Where {
    // Points at the caller's Where, usually a temporary or local on the stack. The chain holds
    // while the calls below it run and must not be stored; Fail turns it into text at once.
    const Where* up = nullptr;
    std::string_view member;
    // A negative index marks a named member; from 0 on the place is a list position and `member`
    // is ignored.
    int index = -1;
};

std::string Describe(const Where& where) {
    // The links lead from the innermost place outwards, so they are collected first and then
    // printed in reverse.
    std::vector<const Where*> chain;
    for (const Where* w = &where; w; w = w->up) chain.push_back(w);
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->index >= 0) {
            text += '[' + std::to_string((*it)->index) + ']';
        } else {
            if (!text.empty()) text += '.';
            text += (*it)->member;
        }
    }
    return text;
}

// Invalid UTF-8 becomes U+FFFD, as a .NET reader decodes it, so the record only ever holds
// valid text.
void AssignUtf8(std::string_view in, std::string& out) {
    // Tells whether a complete, well-formed sequence starts at s[i], and gives its length in len.
    // The length counts only when the result is true, as the two-byte case sets it before its
    // second byte is checked. The caller keeps i below s.size(); cont checks the later positions
    // itself.
    auto valid = [](std::string_view s, size_t i, size_t& len) {
        auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
        unsigned char c = b(i);
        if (c < 0x80) return len = 1, true;
        auto cont = [&](size_t k) { return k < s.size() && (b(k) & 0xc0) == 0x80; };
        // C0 and C1 could only begin overlong forms, so they fall through to the final false, as
        // do stray continuation bytes and anything from F5 up.
        if (c >= 0xc2 && c <= 0xdf) return len = 2, cont(i + 1);
        if (c >= 0xe0 && c <= 0xef) {
            if (!cont(i + 1) || !cont(i + 2)) return false;
            if (c == 0xe0 && b(i + 1) < 0xa0) return false;   // overlong
            if (c == 0xed && b(i + 1) >= 0xa0) return false;  // surrogate
            return len = 3, true;
        }
        if (c >= 0xf0 && c <= 0xf4) {
            if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
            // F0 followed by less than 90 would be an overlong form of a three-byte character, and
            // F4 followed by 90 or more would lie past U+10FFFF.
            if (c == 0xf0 && b(i + 1) < 0x90) return false;
            if (c == 0xf4 && b(i + 1) >= 0x90) return false;
            return len = 4, true;
        }
        return false;
    };
    // Text that is valid throughout is copied in one go. Otherwise the valid start is copied and
    // the loop below goes on from the first bad byte.
    size_t i = 0, len = 0;
    while (i < in.size() && valid(in, i, len)) i += len;
    if (i == in.size()) {
        out.assign(in);
        return;
    }
    out.assign(in.substr(0, i));
    while (i < in.size()) {
        if (valid(in, i, len)) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            // Only one byte is skipped, so that a valid character right behind a broken one is
            // kept. E2 82 41 gives two replacement characters, one for E2 and one for 82, and then
            // "A".
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
}

// Builds the record from the graph along the classes' own shape, so its depth is fixed by the
// classes, never by the stream.
class Mapper {
public:
    // Prepares one slot row for each class layout, so that later reads find a member by number
    // without comparing names again. Two layouts of the same class may order their members
    // differently and still read the same. The graph and the limits are held by reference and must
    // outlive the Mapper.
    Mapper(const Graph& graph, const SaveLimits& limits)
        : graph_(graph), limits_(limits), state_(graph.Objects().size(), kUnvisited) {
        slots_.resize(graph.Layouts().size());
        for (size_t l = 0; l < graph.Layouts().size(); ++l) {
            const Nrbf::ClassLayout& layout = graph.Layouts()[l];
            // -1 stands for a member this layout does not have; Complete and Member both test for
            // it.
            slots_[l].fill(-1);
            std::span<const std::string_view> wanted = MemberNames(layout.tag);
            bool saveClass = layout.tag == kKorvexSave || layout.tag == kSaveGame;
            for (size_t m = 0; m < layout.members.size(); ++m) {
                std::string_view name = layout.members[m].name;
                // .NET names a base class's private members "Base+member" in a derived class.
                if (saveClass && name.starts_with("SaveGame+")) name.remove_prefix(9);
                // The first member with a wanted name takes the slot and a repeated name is
                // ignored. Names that are not wanted get no slot, so their values are passed over.
                for (size_t k = 0; k < wanted.size(); ++k)
                    if (name == wanted[k] && slots_[l][k] < 0) slots_[l][k] = static_cast<int32_t>(m);
            }
        }
    }

    // Picks the record type from the root's class, then reads its members in turn and stops at the
    // first failure. The partly filled record is then dropped, so the caller gets either a whole
    // record or an error.
    engine::Result<std::unique_ptr<SaveGame>> Run() {
        const Object* object = nullptr;
        int64_t index = graph_.IndexOf(graph_.RootId());
        if (index < 0)
            return engine::Failure("the root object " + std::to_string(graph_.RootId()) + " is missing");
        object = &graph_.Objects()[static_cast<size_t>(index)];
        // Only class instances have a layout, so the kind is tested before LayoutOf is used.
        int tag = object->kind == ObjectKind::Class ? graph_.LayoutOf(*object).tag : -1;
        if (tag != kKorvexSave && tag != kSaveGame)
            return engine::Failure("the root object is " + What(*object) + ", not a KorvexSave or SaveGame");
        Where where{nullptr, tag == kKorvexSave ? "KorvexSave" : "SaveGame"};
        // Later reads get their object from Deref, which checks for missing members; the root does
        // not come that way and has to be checked here. It is not marked open either: no member
        // accepts the root's classes, so a reference back to it fails as the wrong class.
        if (!Complete(*object, where)) return engine::Failure(error_);
        std::unique_ptr<SaveGame> record;
        // The three fields of the derived record are read while the pointer still has the derived
        // type. What follows fills the base part in the same way for both types.
        if (tag == kKorvexSave) {
            auto korvex = std::make_unique<KorvexSave>();
            if (!Bool(*object, kFetchedFromCloud, where, korvex->fetchedFromCloud) ||
                !Dictionary(Member(*object, kUserData), Where{&where, "userData"}, korvex->userData) ||
                !Int32(*object, kSessionCount, where, korvex->sessionCount))
                return engine::Failure(error_);
            record = std::move(korvex);
        } else {
            record = std::make_unique<SaveGame>();
        }
        bool dirty = false;
        if (!Int32(*object, kCurrency, where, record->currency) ||
            !Single(*object, kTimePlayed, where, record->timePlayed) ||
            !Matrix(Member(*object, kLevels), Where{&where, "levels"}, record->levels) ||
            !Inventory(Member(*object, kInventory), Where{&where, "inventory"}, record->inventory) ||
            !Bool(*object, kDirty, where, dirty))
            return engine::Failure(error_);
        // A stored false leaves the flag as construction set it.
        if (dirty) record->SetDirty();
        return record;
    }

private:
    // Only kOpen is ever tested. A closed object may be read again, because two places may well
    // refer to one object; each of them gets its own copy in the record.
    enum : uint8_t { kUnvisited, kOpen, kClosed };

    // Marks a container as being read, so a reference back into it is caught as a cycle.
    class Open {
    public:
        // Works by scope: the object counts as open until the function reading it returns, on
        // failure too. Deref refuses open objects, so one index is not opened twice and the
        // destructor cannot close it too early.
        Open(Mapper& m, uint32_t index) : m_(m), index_(index) { m_.state_[index_] = kOpen; }
        ~Open() { m_.state_[index_] = kClosed; }
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;

    private:
        Mapper& m_;
        uint32_t index_;
    };

    // Stores the message and returns false, so that callers can write `return Fail(...)`. Callers
    // pass the false on without adding to the message, which leaves error_ describing the
    // innermost place.
    bool Fail(const Where& where, const std::string& what) {
        error_ = Describe(where) + ": " + what;
        return false;
    }

    std::string What(const Object& object) const {
        std::string id = "object " + std::to_string(object.id);
        switch (object.kind) {
            case ObjectKind::Class: {
                std::string_view name = graph_.LayoutOf(object).name;
                return id + " (" + Nrbf::Shortened(name, 100) + ")";
            }
            case ObjectKind::Array:
                return id + " (an array)";
            case ObjectKind::String:
                return id + " (a string)";
            case ObjectKind::PrimitiveArray:
                return id + " (a " + std::string(Nrbf::PrimitiveName(object.primitive)) + " array)";
        }
        return id;
    }

    std::string What(const Value& value) const {
        if (value.kind == Value::Kind::Primitive)
            return "a " + std::string(Nrbf::PrimitiveName(value.primitive));
        if (value.kind == Value::Kind::Null) return "null";
        return "a reference";
    }

    // Gives the value at the slot for this object's layout, or nullptr when the layout lacks the
    // member. `member` is an enumerator for the object's own class; one from another class's enum
    // would silently pick a different field. The pointer leads into the graph.
    const Value* Member(const Object& object, size_t member) const {
        int32_t slot = slots_[object.layout][member];
        return slot < 0 ? nullptr : &graph_.ValuesOf(object)[static_cast<size_t>(slot)];
    }

    // The object `value` refers to, of the expected kind and class (tag < 0: any class). Null
    // and absent values give nullptr.
    bool Deref(const Value* value, const Where& where, ObjectKind kind, int tag, const char* expected,
               const Object*& out, uint32_t& index) {
        // Success with a null `out` is a normal result, so every caller has to test `out` before
        // using it. `index` is written only once an object was found.
        out = nullptr;
        if (value == nullptr || value->IsNull()) return true;
        if (value->kind != Value::Kind::Reference)
            return Fail(where, "is " + What(*value) + ", expected " + expected);
        // Counts every reference followed, strings included, not just repeated ones. Since closed
        // objects may be read again, a small stream could otherwise unfold into a very large
        // record: ten lists that each name the next one ten times already stand for ten billion
        // entries.
        if (++visits_ > limits_.maxVisits)
            return Fail(
                where, "the stream shares objects more than " + std::to_string(limits_.maxVisits) + " times");
        int64_t found = graph_.IndexOf(value->bits);
        if (found < 0)
            return Fail(where,
                        "refers to object " + std::to_string(value->bits) + ", which the stream lacks");
        index = static_cast<uint32_t>(found);
        const Object& object = graph_.Objects()[index];
        // Only containers on the path now being read are open, so this is a true cycle and not
        // mere sharing. Without the test, such a cycle would be reported as a wrong class or kind,
        // or followed again.
        if (state_[index] == kOpen)
            return Fail(where, "refers back to object " + std::to_string(object.id) + ", which contains it");
        // The tag is compared for class instances only, as the other kinds have no layout; callers
        // pass -1 for those.
        bool matches =
            object.kind == kind && (kind != ObjectKind::Class || graph_.LayoutOf(object).tag == tag);
        if (!matches) return Fail(where, "is " + What(object) + ", expected " + expected);
        // Done before the object is handed out, so a reader that gets nullptr from Member knows
        // that the member is one Required lets go.
        if (kind == ObjectKind::Class && !Complete(object, where)) return false;
        out = &object;
        return true;
    }

    // Looks at the layout's slots and not at values: a member that is there but null passes, and
    // it is up to its reader whether null is allowed.
    bool Complete(const Object& object, const Where& where) {
        const int tag = graph_.LayoutOf(object).tag;
        std::span<const std::string_view> names = MemberNames(tag);
        for (size_t k = 0; k < names.size(); ++k)
            if (slots_[object.layout][k] < 0 && Required(tag, k))
                return Fail(where,
                            "is " + What(object) + " without its member \"" + std::string(names[k]) + "\"");
        return true;
    }

    // Leaves `out` null when the layout lacks the member, and the typed readers below then keep
    // the caller's default. A member that is present must have exactly this type; a null or an
    // Int32 where a Single is expected is an error, and nothing is converted.
    bool Primitive(const Object& object, size_t member, const Where& where, PrimitiveType type,
                   const Value*& out) {
        out = Member(object, member);
        if (out == nullptr) return true;
        if (!out->Is(type))
            return Fail(Where{&where, MemberNames(graph_.LayoutOf(object).tag)[member]},
                        "is " + What(*out) + ", expected a " + std::string(Nrbf::PrimitiveName(type)));
        return true;
    }
    bool Bool(const Object& object, size_t member, const Where& where, bool& out) {
        const Value* v = nullptr;
        if (!Primitive(object, member, where, PrimitiveType::Boolean, v)) return false;
        if (v) out = v->bits != 0;
        return true;
    }
    bool Int32(const Object& object, size_t member, const Where& where, int32_t& out) {
        const Value* v = nullptr;
        if (!Primitive(object, member, where, PrimitiveType::Int32, v)) return false;
        if (v) out = v->bits;
        return true;
    }
    bool Single(const Object& object, size_t member, const Where& where, float& out) {
        const Value* v = nullptr;
        if (!Primitive(object, member, where, PrimitiveType::Single, v)) return false;
        // The graph keeps a Single as its raw 32 bits, so they are reinterpreted. A numeric
        // conversion would turn the 1.0 stored as 0x3f800000 into 1065353216.
        if (v) out = std::bit_cast<float>(v->bits);
        return true;
    }

    // Null text succeeds with `present` false and `out` untouched, which lets each caller decide:
    // a dictionary refuses a missing key, while an item without an id keeps an empty one.
    bool Text(const Value* value, const Where& where, std::string& out, bool& present) {
        const Object* object = nullptr;
        uint32_t index = 0;
        if (!Deref(value, where, ObjectKind::String, -1, "a string", object, index)) return false;
        present = object != nullptr;
        if (!object) return true;
        // Added up for each use and before copying, because every use makes its own copy. A string
        // of 10 bytes that three pairs share counts as 30.
        textBytes_ += object->count;
        if (textBytes_ > limits_.maxTextBytes)
            return Fail(where,
                        "the record's text exceeds " + std::to_string(limits_.maxTextBytes) + " bytes");
        AssignUtf8(graph_.TextOf(*object), out);
        return true;
    }

    // A List<T>: `element` is called for each of the first _size entries of _items.
    template <typename Element>
    bool List(const Value* value, const Where& where, int tag, const char* expected, bool& present,
              Element&& element) {
        const Object* list = nullptr;
        uint32_t listIndex = 0;
        if (!Deref(value, where, ObjectKind::Class, tag, expected, list, listIndex)) return false;
        present = list != nullptr;
        if (!list) return true;
        // Held open while the elements are read, so an element that leads back to this list or its
        // array is caught.
        Open open(*this, listIndex);
        int32_t size = 0;
        if (!Int32(*list, kSize, where, size)) return false;
        const Object* items = nullptr;
        uint32_t itemsIndex = 0;
        if (!Deref(Member(*list, kItems), Where{&where, "_items"}, ObjectKind::Array, -1, "an array", items,
                   itemsIndex))
            return false;
        uint32_t capacity = items ? items->count : 0;
        // Like a .NET list, the array may have spare room at its end: with _size 3 and an array of
        // 4, the last slot is not looked at. The negative test comes first so that the cast cannot
        // turn -1 into a huge count. A missing array has capacity 0 and goes with _size 0 only.
        if (size < 0 || static_cast<uint32_t>(size) > capacity)
            return Fail(where, "holds " + std::to_string(size) + " entries in an array of " +
                                   std::to_string(capacity));
        if (!items) return true;
        Open openItems(*this, itemsIndex);
        std::span<const Value> values = graph_.ValuesOf(*items);
        // `element` has to call Fail, directly or through a reader, before it returns false, or
        // the error would come back empty.
        for (int32_t i = 0; i < size; ++i)
            if (!element(values[static_cast<size_t>(i)], Where{&where, {}, i})) return false;
        return true;
    }

    bool Dictionary(const Value* value, const Where& where, std::optional<StringDictionary>& out) {
        const Object* dictionary = nullptr;
        uint32_t index = 0;
        if (!Deref(value, where, ObjectKind::Class, kDictionary, "a string dictionary", dictionary, index))
            return false;
        // Null has to end as an absent dictionary and not an empty one, and LevelData starts with
        // an empty one, so the old content is cleared first. The encoder keeps the two apart as
        // well.
        out.reset();
        if (!dictionary) return true;
        Open open(*this, index);
        out.emplace();
        const Object* comparer = nullptr;
        uint32_t comparerIndex = 0;
        // The comparer is checked for its class and otherwise unused. It may be null; any other
        // comparer is refused, as its keys might follow other rules of equality.
        if (!Deref(Member(*dictionary, kComparerMember), Where{&where, "Comparer"}, ObjectKind::Class,
                   kComparer, "the default string comparer", comparer, comparerIndex))
            return false;
        int32_t hashSize = 0;
        if (!Int32(*dictionary, kHashSize, where, hashSize)) return false;
        const Value* pairsValue = Member(*dictionary, kKeyValuePairs);
        // An empty dictionary is stored without the pairs member and with HashSize 0. A size other
        // than 0 without pairs means that entries were lost, so it must not read as empty.
        if (!pairsValue && hashSize != 0)
            return Fail(where, "has a HashSize of " + std::to_string(hashSize) +
                                   " and is without its member \"KeyValuePairs\"");
        const Object* pairs = nullptr;
        uint32_t pairsIndex = 0;
        if (!Deref(pairsValue, Where{&where, "KeyValuePairs"}, ObjectKind::Array, -1, "an array", pairs,
                   pairsIndex))
            return false;
        if (!pairs) return true;
        Open openPairs(*this, pairsIndex);
        std::span<const Value> values = graph_.ValuesOf(*pairs);
        for (size_t i = 0; i < values.size(); ++i) {
            Where at{&where, {}, static_cast<int>(i)};
            const Object* pair = nullptr;
            uint32_t pairIndex = 0;
            // Pairs are not marked open: their members are read as strings only, so no path leads
            // from them back to a container.
            if (!Deref(&values[i], at, ObjectKind::Class, kPair, "a key-value pair", pair, pairIndex))
                return false;
            if (!pair) return Fail(at, "is null, expected a key-value pair");
            std::string key, text;
            bool hasKey = false, hasText = false;
            if (!Text(Member(*pair, kKey), Where{&at, "key"}, key, hasKey) ||
                !Text(Member(*pair, kValue), Where{&at, "value"}, text, hasText))
                return false;
            if (!hasKey) return Fail(at, "has no key");
            // A null value reads as empty text: the game never stores one and callers expect text.
            if (!out->try_emplace(key, std::move(text)).second)
                return Fail(at, "repeats the key \"" + Nrbf::Shortened(key, 60) + "\"");
        }
        return true;
    }

    bool Level(const Value& value, const Where& where, LevelData& out) {
        const Object* level = nullptr;
        uint32_t index = 0;
        // `out` must be a fresh LevelData, since a null level and absent values leave its defaults
        // in place.
        if (!Deref(&value, where, ObjectKind::Class, kLevelData, "a LevelData", level, index)) return false;
        // A missing level reads as a fresh one rather than a hole callers would trip over.
        if (!level) return true;
        Open open(*this, index);
        if (!Bool(*level, kUnlocked, where, out.unlocked) || !Bool(*level, kFinished, where, out.finished))
            return false;
        const Object* ranking = nullptr;
        uint32_t rankingIndex = 0;
        Where rankingWhere{&where, "ranking"};
        if (!Deref(Member(*level, kRanking), rankingWhere, ObjectKind::PrimitiveArray, -1, "a Boolean array",
                   ranking, rankingIndex))
            return false;
        if (ranking) {
            if (ranking->primitive != PrimitiveType::Boolean)
                return Fail(rankingWhere, "is " + What(*ranking) + ", expected a Boolean array");
            // Stars past the third do not exist; missing ones were not collected.
            for (uint32_t i = 0; i < ranking->count && i < out.ranking.size(); ++i)
                out.ranking[i] = graph_.BoolAt(*ranking, i);
        }
        return Dictionary(Member(*level, kCustomData), Where{&where, "customData"}, out.customData);
    }

    bool Matrix(const Value* value, const Where& where, std::optional<ComposedLevelDataList>& out) {
        const Object* matrix = nullptr;
        uint32_t index = 0;
        if (!Deref(value, where, ObjectKind::Class, kLevelMatrix, "a ComposedLevelDataList", matrix, index))
            return false;
        out.reset();
        if (!matrix) return true;
        Open open(*this, index);
        out.emplace();
        bool present = false;
        return List(Member(*matrix, 0), Where{&where, "levels"}, kWrapperList, "a list of worlds", present,
                    [&](const Value& world, const Where& at) {
                        // The world is added before its reference is looked at, so a null world
                        // still takes its position. Dropping it would move the later worlds down
                        // by one index.
                        out->AddWorld();
                        const Object* wrapper = nullptr;
                        uint32_t wrapperIndex = 0;
                        if (!Deref(&world, at, ObjectKind::Class, kWrapper, "a world (Wrapper)", wrapper,
                                   wrapperIndex))
                            return false;
                        if (!wrapper) return true;
                        Open openWrapper(*this, wrapperIndex);
                        // The reference stays good for the whole inner list, as further worlds are
                        // added only after this callback has returned.
                        std::vector<LevelData>& levels = out->levels.back().list;
                        bool hasList = false;
                        return List(Member(*wrapper, 0), Where{&at, "list"}, kLevelList, "a list of levels",
                                    hasList, [&](const Value& level, const Where& levelAt) {
                                        // Filled in place; like worlds, null levels keep their
                                        // position.
                                        levels.emplace_back();
                                        return Level(level, levelAt, levels.back());
                                    });
                    });
    }

    bool Inventory(const Value* value, const Where& where, std::vector<InventoryItem>& out) {
        bool present = false;
        return List(
            value, where, kItemList, "a list of inventory items", present,
            [&](const Value& v, const Where& at) {
                const Object* item = nullptr;
                uint32_t index = 0;
                if (!Deref(&v, at, ObjectKind::Class, kInventoryItem, "an InventoryItem", item, index))
                    return false;
                // Unlike worlds and levels, stacks are not addressed by position in the file, so
                // leaving one out shifts the others without harm to the reading. A null inventory
                // likewise adds nothing, and the next save writes it as an empty list.
                if (!item) return true;  // a hole in the list holds no stack
                InventoryItem stack;
                bool hasId = false;
                if (!Text(Member(*item, 0), Where{&at, "itemId"}, stack.itemId, hasId) ||
                    !Int32(*item, 1, at, stack.amount))
                    return false;
                out.push_back(std::move(stack));
                return true;
            });
    }

    const Graph& graph_;
    const SaveLimits& limits_;
    // One entry for each object of the graph, by the same index as Objects().
    std::vector<uint8_t> state_;
    // slots_[layout][member] is the member's position in that layout's order, or -1.
    std::vector<std::array<int32_t, kMaxMembers>> slots_;
    size_t visits_ = 0;
    size_t textBytes_ = 0;
    // Meaningful only after a reader has returned false.
    std::string error_;
};

// The qualified type names a .NET formatter writes for these classes.
struct TypeNames {
    std::string dictionary, pair, pairArray, comparer, itemList, wrapperList, levelList;

    // Every name built here must still match its pattern in kClassNames once TypeNameMatches has
    // skipped the assembly parts, or the decoder would refuse what the encoder wrote. The array
    // name is the exception, as array element names do not go through ResolveClass in this code.
    TypeNames() {
        const std::string text =
            "[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]";
        auto list = [](std::string_view element) {
            return "System.Collections.Generic.List`1[[" + std::string(element) + ", " +
                   std::string(kSaveLibraryName) + "]]";
        };
        dictionary = "System.Collections.Generic.Dictionary`2[" + text + "," + text + "]";
        pair = "System.Collections.Generic.KeyValuePair`2[" + text + "," + text + "]";
        pairArray = pair + "[]";
        comparer = "System.Collections.Generic.GenericEqualityComparer`1[" + text + "]";
        itemList = list(kClassNames[kInventoryItem]);
        wrapperList = list(kClassNames[kWrapper]);
        levelList = list(kClassNames[kLevelData]);
    }
};

const TypeNames& Names() {
    // Built on first use and then shared. MemberDecl holds views into these strings, so they have
    // to outlive each encoding.
    static const TypeNames names;
    return names;
}

struct MemberDecl {
    std::string_view name;
    BinaryType type;
    PrimitiveType primitive = PrimitiveType::None;
    // For class-typed members; a view, so the text behind it must last until Encoder::Class has
    // written the record.
    std::string_view typeName = {};
};

int32_t HashSize(size_t count) {
    // .NET sizes its buckets to a prime; any positive size reads back, a prime matches it.
    for (size_t n = std::max<size_t>(count, 3);; ++n) {
        bool prime = n % 2 == 1;
        for (size_t d = 3; prime && d * d <= n; d += 2) prime = n % d != 0;
        if (prime) return static_cast<int32_t>(n);
    }
}

// Writes the graph breadth first, as .NET does: each referenced object gets its id when first
// referenced and is written after the objects before it; each class gets one full record, then
// ClassWithId; equal strings are written once.
class Encoder {
public:
    explicit Encoder(std::vector<uint8_t>& out) : w_(out) {}

    // The root takes id 1 and the library id 2, and the root's members number on from there. The
    // queue holds pointers into the record, so the record must stay unchanged until this returns.
    void Run(const SaveGame& record) {
        int32_t root = NextId();
        w_.Header(root);
        library_ = NextId();
        w_.Library(library_, kSaveLibraryName);
        Root(root, record);
        while (head_ < queue_.size()) {
            // Taken as a copy, because Write may append to queue_ and move its storage. Entries
            // are left in place and head_ marks how far the queue has been written.
            Pending p = queue_[head_++];
            Write(p);
        }
        w_.MessageEnd();
    }

private:
    enum class Kind : uint8_t {
        Dictionary,
        PairArray,
        Comparer,
        Matrix,
        ItemList,
        ItemArray,
        WrapperList,
        WrapperArray,
        LevelList,
        LevelArray,
        Item,
        Wrapper,
        Level,
        Ranking,
    };
    struct Pending {
        Kind kind;
        // Untyped, so the kind alone decides the cast in Write. Each Ref call must pass a pointer
        // to exactly the type that its kind is cast to there.
        const void* data;
        int32_t id;
    };

    int32_t NextId() { return nextId_++; }

    // Writes just the reference, where the parent's value belongs, and leaves the object for
    // later. Ids are handed out in queue order.
    void Ref(Kind kind, const void* data) {
        int32_t id = NextId();
        queue_.push_back({kind, data, id});
        w_.Reference(id);
    }

    void Text(std::string_view text) {
        // The keys are views into the record's own strings. A text is written in full where it
        // first appears and as a reference after that, so a key such as "BestTime" that many
        // levels hold is stored once.
        auto [it, inserted] = strings_.try_emplace(text, 0);
        if (!inserted) {
            w_.Reference(it->second);
            return;
        }
        it->second = NextId();
        w_.String(it->second, text);
    }

    void Class(int tag, int32_t id, std::string_view name, std::span<const MemberDecl> members, bool system) {
        // 0 means that no record of this class has been written, which works because ids start at
        // 1. The first object writes the full layout and lends its id to later ones, so all
        // objects under one tag must have the same members in the same order.
        if (metadata_[static_cast<size_t>(tag)] != 0) {
            w_.ClassWithId(id, metadata_[static_cast<size_t>(tag)]);
            return;
        }
        metadata_[static_cast<size_t>(tag)] = id;
        w_.Record(system ? Nrbf::RecordType::SystemClassWithMembersAndTypes
                         : Nrbf::RecordType::ClassWithMembersAndTypes);
        w_.I32(id);
        w_.Lps(name);
        w_.I32(static_cast<int32_t>(members.size()));
        // The format wants all names, then all types, then the extra type information, so these
        // three loops cannot be merged. Members of types without extra information write nothing
        // in the third.
        for (const MemberDecl& m : members) w_.Lps(m.name);
        for (const MemberDecl& m : members) w_.U8(static_cast<uint8_t>(m.type));
        for (const MemberDecl& m : members) {
            switch (m.type) {
                case BinaryType::Primitive:
                case BinaryType::PrimitiveArray:
                    w_.U8(static_cast<uint8_t>(m.primitive));
                    break;
                case BinaryType::SystemClass:
                    w_.Lps(m.typeName);
                    break;
                case BinaryType::Class:
                    w_.Lps(m.typeName);
                    w_.I32(library_);
                    break;
                default:
                    break;
            }
        }
        // System classes belong to no library record and have no library id; a reader would take
        // one for the first member value.
        if (!system) w_.I32(library_);
    }

    // Writes only the head of a one-dimensional array; the caller must follow it with exactly
    // `count` elements.
    void ArrayOf(int32_t id, size_t count, BinaryType type, std::string_view element) {
        w_.Record(Nrbf::RecordType::BinaryArray);
        w_.I32(id);
        w_.U8(static_cast<uint8_t>(Nrbf::BinaryArrayType::Single));
        w_.I32(1);
        w_.I32(static_cast<int32_t>(count));
        w_.U8(static_cast<uint8_t>(type));
        w_.Lps(element);
        if (type == BinaryType::Class) w_.I32(library_);
    }

    void Root(int32_t id, const SaveGame& record) {
        const TypeNames& n = Names();
        // The members that both record types have, in the order in which writeBase writes their
        // values. Values carry no names in the stream, so a changed order here without the same
        // change there would mix up the fields.
        const MemberDecl base[] = {
            {"currency", BinaryType::Primitive, PrimitiveType::Int32},
            {"timePlayed", BinaryType::Primitive, PrimitiveType::Single},
            {"levels", BinaryType::Class, PrimitiveType::None, kClassNames[kLevelMatrix]},
            {"inventory", BinaryType::SystemClass, PrimitiveType::None, n.itemList},
        };
        auto writeBase = [&] {
            w_.I32(record.currency);
            w_.F32(record.timePlayed);
            if (record.levels) {
                Ref(Kind::Matrix, &*record.levels);
            } else {
                w_.Null();
            }
            // The inventory is always written as a list, even when empty, whereas absent levels
            // are written as null and read back as absent.
            Ref(Kind::ItemList, &record.inventory);
            // The flag's name differs between the two record types, so it is missing from `base`,
            // but its value comes last in both.
            w_.Bool(record.IsDirty());
        };
        // Any record that is not a KorvexSave takes the other branch and is written as a plain
        // SaveGame.
        if (const auto* korvex = dynamic_cast<const KorvexSave*>(&record)) {
            // .NET lists a class's own fields first, then the base's, its private ones prefixed.
            const MemberDecl members[] = {
                {"fetchedFromCloud", BinaryType::Primitive, PrimitiveType::Boolean},
                {"userData", BinaryType::SystemClass, PrimitiveType::None, n.dictionary},
                {"sessionCount", BinaryType::Primitive, PrimitiveType::Int32},
                base[0],
                base[1],
                base[2],
                base[3],
                {"SaveGame+dirty", BinaryType::Primitive, PrimitiveType::Boolean},
            };
            Class(kKorvexSave, id, kClassNames[kKorvexSave], members, false);
            w_.Bool(korvex->fetchedFromCloud);
            if (korvex->userData) {
                Ref(Kind::Dictionary, &*korvex->userData);
            } else {
                w_.Null();
            }
            w_.I32(korvex->sessionCount);
            writeBase();
        } else {
            const MemberDecl members[] = {
                base[0], base[1], base[2], base[3], {"dirty", BinaryType::Primitive, PrimitiveType::Boolean}};
            Class(kSaveGame, id, kClassNames[kSaveGame], members, false);
            writeBase();
        }
    }

    template <typename T>
    void ListOf(const Pending& p, int tag, std::string_view name, std::string_view element, Kind arrayKind) {
        // T must be the element type of the vector behind p.data, as nothing checks the cast. List
        // and array are queued with the same pointer, since both come from one vector here.
        const auto& list = *static_cast<const std::vector<T>*>(p.data);
        const std::string arrayName = std::string(element) + "[]";
        const MemberDecl members[] = {
            {"_items", BinaryType::Class, PrimitiveType::None, arrayName},
            {"_size", BinaryType::Primitive, PrimitiveType::Int32},
            {"_version", BinaryType::Primitive, PrimitiveType::Int32},
        };
        Class(tag, p.id, name, members, true);
        Ref(arrayKind, &list);
        // _size equals the length of the array, which is written without spare room. The second
        // number fills _version, which the decoder ignores.
        w_.I32(static_cast<int32_t>(list.size()));
        w_.I32(static_cast<int32_t>(list.size()));
    }

    template <typename T>
    void ArrayElements(const Pending& p, std::string_view element, Kind elementKind) {
        const auto& list = *static_cast<const std::vector<T>*>(p.data);
        ArrayOf(p.id, list.size(), BinaryType::Class, element);
        // The addresses of the entries go into the queue, which works because the vector does not
        // change while encoding.
        for (const T& entry : list) Ref(elementKind, &entry);
    }

    void Write(const Pending& p) {
        const TypeNames& n = Names();
        switch (p.kind) {
            case Kind::Dictionary: {
                const auto& dictionary = *static_cast<const StringDictionary*>(p.data);
                const MemberDecl members[] = {
                    {"Version", BinaryType::Primitive, PrimitiveType::Int32},
                    {"Comparer", BinaryType::SystemClass, PrimitiveType::None, n.comparer},
                    {"HashSize", BinaryType::Primitive, PrimitiveType::Int32},
                    {"KeyValuePairs", BinaryType::SystemClass, PrimitiveType::None, n.pairArray},
                };
                // An empty .NET dictionary stores no pairs member at all.
                bool empty = dictionary.empty();
                // The two layouts need separate tags. If an empty dictionary came first and both
                // used one, a later full one would refer to three members and its pairs reference
                // would be read as something else.
                Class(empty ? kEmptyDictionary : kDictionary, p.id, n.dictionary,
                      std::span<const MemberDecl>(members, empty ? 3 : 4), true);
                // Fills Version, whose value the decoder does not use although the member must be
                // there.
                w_.I32(static_cast<int32_t>(dictionary.size()));
                // All dictionaries share one comparer object: the first one picks its id and
                // queues it, and later ones just refer to it.
                if (comparer_ == 0) {
                    comparer_ = NextId();
                    queue_.push_back({Kind::Comparer, nullptr, comparer_});
                }
                w_.Reference(comparer_);
                // Must be 0 exactly when the pairs member is left out, as Mapper::Dictionary
                // refuses any other combination without pairs.
                w_.I32(empty ? 0 : HashSize(dictionary.size()));
                if (!empty) Ref(Kind::PairArray, &dictionary);
                break;
            }
            case Kind::PairArray: {
                const auto& dictionary = *static_cast<const StringDictionary*>(p.data);
                ArrayOf(p.id, dictionary.size(), BinaryType::SystemClass, n.pair);
                const MemberDecl members[] = {{"key", BinaryType::String}, {"value", BinaryType::String}};
                // Pairs are value types, written inline under negative ids like .NET's.
                for (const auto& [key, value] : dictionary) {
                    // The negative id comes from the common counter, so its number is not used
                    // again with a positive sign: if the pair gets -10, a new key gets 11 and a
                    // new value 12. Each pair stands right in the array, so its two texts must
                    // follow before the next pair begins.
                    Class(kPair, -NextId(), n.pair, members, true);
                    Text(key);
                    Text(value);
                }
                break;
            }
            case Kind::Comparer:
                Class(kComparer, p.id, n.comparer, {}, true);
                break;
            case Kind::Matrix: {
                const MemberDecl members[] = {
                    {"levels", BinaryType::SystemClass, PrimitiveType::None, n.wrapperList}};
                Class(kLevelMatrix, p.id, kClassNames[kLevelMatrix], members, false);
                Ref(Kind::WrapperList, &static_cast<const ComposedLevelDataList*>(p.data)->levels);
                break;
            }
            case Kind::ItemList:
                ListOf<InventoryItem>(p, kItemList, n.itemList, kClassNames[kInventoryItem], Kind::ItemArray);
                break;
            case Kind::WrapperList:
                ListOf<ComposedLevelDataList::Wrapper>(p, kWrapperList, n.wrapperList, kClassNames[kWrapper],
                                                       Kind::WrapperArray);
                break;
            case Kind::LevelList:
                ListOf<LevelData>(p, kLevelList, n.levelList, kClassNames[kLevelData], Kind::LevelArray);
                break;
            case Kind::ItemArray:
                ArrayElements<InventoryItem>(p, kClassNames[kInventoryItem], Kind::Item);
                break;
            case Kind::WrapperArray:
                ArrayElements<ComposedLevelDataList::Wrapper>(p, kClassNames[kWrapper], Kind::Wrapper);
                break;
            case Kind::LevelArray:
                ArrayElements<LevelData>(p, kClassNames[kLevelData], Kind::Level);
                break;
            case Kind::Item: {
                const auto& item = *static_cast<const InventoryItem*>(p.data);
                const MemberDecl members[] = {{"itemId", BinaryType::String},
                                              {"amount", BinaryType::Primitive, PrimitiveType::Int32}};
                Class(kInventoryItem, p.id, kClassNames[kInventoryItem], members, false);
                Text(item.itemId);
                w_.I32(item.amount);
                break;
            }
            case Kind::Wrapper: {
                const MemberDecl members[] = {
                    {"list", BinaryType::SystemClass, PrimitiveType::None, n.levelList}};
                Class(kWrapper, p.id, kClassNames[kWrapper], members, false);
                Ref(Kind::LevelList, &static_cast<const ComposedLevelDataList::Wrapper*>(p.data)->list);
                break;
            }
            case Kind::Level: {
                const auto& level = *static_cast<const LevelData*>(p.data);
                const MemberDecl members[] = {
                    {"unlocked", BinaryType::Primitive, PrimitiveType::Boolean},
                    {"finished", BinaryType::Primitive, PrimitiveType::Boolean},
                    {"ranking", BinaryType::PrimitiveArray, PrimitiveType::Boolean},
                    {"customData", BinaryType::SystemClass, PrimitiveType::None, n.dictionary},
                };
                Class(kLevelData, p.id, kClassNames[kLevelData], members, false);
                w_.Bool(level.unlocked);
                w_.Bool(level.finished);
                // Every level gets a star array of its own, even when no star was taken.
                Ref(Kind::Ranking, &level.ranking);
                if (level.customData) {
                    Ref(Kind::Dictionary, &*level.customData);
                } else {
                    w_.Null();
                }
                break;
            }
            case Kind::Ranking: {
                const auto& ranking = *static_cast<const std::array<bool, 3>*>(p.data);
                w_.Record(Nrbf::RecordType::ArraySinglePrimitive);
                w_.I32(p.id);
                w_.I32(static_cast<int32_t>(ranking.size()));
                w_.U8(static_cast<uint8_t>(PrimitiveType::Boolean));
                // The elements of a primitive array follow its head as bare values, without a
                // record or type of their own.
                for (bool star : ranking) w_.Bool(star);
                break;
            }
        }
    }

    Nrbf::Writer w_;
    int32_t nextId_ = 1;
    int32_t library_ = 0;
    int32_t comparer_ = 0;
    // For each tag, the id of the object that wrote the full class record, or 0.
    std::array<int32_t, kWriteTagCount> metadata_{};
    std::vector<Pending> queue_;
    size_t head_ = 0;
    std::unordered_map<std::string_view, int32_t> strings_;
};

}  // namespace

// The encoder writes straight into `out`. The reserved size merely spares small saves repeated
// growth and is no limit.
std::vector<uint8_t> EncodeSave(const SaveGame& record) {
    std::vector<uint8_t> out;
    out.reserve(4096);
    Encoder(out).Run(record);
    return out;
}

engine::Result<std::unique_ptr<SaveGame>> DecodeSave(std::span<const uint8_t> bytes,
                                                     const SaveLimits& limits) {
    // The graph holds views into `bytes`, but Mapper copies all text, so the returned record does
    // not need the bytes any more. Errors come from either stage: the stream's structure here, the
    // meaning of its objects below.
    engine::Result<Graph> graph = Nrbf::ReadGraph(bytes, ResolveClass, limits.stream);
    if (!graph) return engine::Failure(graph.error());
    return Mapper(graph.value(), limits).Run();
}

}  // namespace VelmorLib::Saving
