/*
 * Turns a .NET binary serialization stream into a Graph of objects, class layouts and value slots,
 * in one forward pass over the bytes. ReadGraph runs a Parser once: it checks the header, then
 * alternates between top-level records and the open objects on a stack until the message-end
 * record. Objects point at each other by id; Register files each id as its object is added, and
 * IndexOf finds it again by the same slot rule. Names, strings and primitive arrays stay in the
 * caller's buffer and are kept as views or byte offsets. The first failure ends the pass with a
 * text that gives a byte position.
 */
#include "persistence/nrbf/NrbfReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>

namespace VelmorLib::Saving::Nrbf {

// None and codes outside the enum leave the switch and give "?", so a message can be built for a
// bad code too.
std::string_view PrimitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
            return "Boolean";
        case PrimitiveType::Byte:
            return "Byte";
        case PrimitiveType::Char:
            return "Char";
        case PrimitiveType::Decimal:
            return "Decimal";
        case PrimitiveType::Double:
            return "Double";
        case PrimitiveType::Int16:
            return "Int16";
        case PrimitiveType::Int32:
            return "Int32";
        case PrimitiveType::Int64:
            return "Int64";
        case PrimitiveType::SByte:
            return "SByte";
        case PrimitiveType::Single:
            return "Single";
        case PrimitiveType::TimeSpan:
            return "TimeSpan";
        case PrimitiveType::DateTime:
            return "DateTime";
        case PrimitiveType::UInt16:
            return "UInt16";
        case PrimitiveType::UInt32:
            return "UInt32";
        case PrimitiveType::UInt64:
            return "UInt64";
        case PrimitiveType::Null:
            return "Null";
        case PrimitiveType::String:
            return "String";
        case PrimitiveType::None:
            break;
    }
    return "?";
}

// Mirrors Parser::Register and has to change with it. Ids from 0 up use their own value as slot,
// negative ids their complement, so -1 is slot 0 and -2 is slot 1 of negative_. Dense tables hold
// the index plus one, with 0 for a free slot: a stored 1 gives index 0 and a stored 0 gives -1.
// Ids beyond the dense range are in sparse_, which holds the plain index.
int64_t Graph::IndexOf(int32_t id) const {
    uint32_t slot = id >= 0 ? static_cast<uint32_t>(id) : ~static_cast<uint32_t>(id);
    const std::vector<uint32_t>& dense = id >= 0 ? positive_ : negative_;
    if (slot < denseIds_) return slot < dense.size() ? int64_t{dense[slot]} - 1 : -1;
    auto it = sparse_.find(id);
    return it == sparse_.end() ? -1 : int64_t{it->second};
}

namespace {

// No real layout index reaches this value: a class record takes at least ten bytes (code, id, name
// length, member count) and Run refuses streams whose size does not fit 32 bits.
constexpr uint32_t kNoLayout = std::numeric_limits<uint32_t>::max();

// Bytes a value of the type takes at least; 0 for codes that are no storable primitive.
size_t MinSize(PrimitiveType type) {
    // For the fixed-size types this is the exact size, and Primitive and PrimitiveArray advance by
    // it. For Char and Decimal it is only a lower bound, so those two are walked value by value.
    switch (type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:  // a length-prefixed string
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

// `maxBytes` limits the input, not the result: an escaped byte grows to four characters, so a
// newline becomes \x0a. Quotes and backslashes are escaped as well, which keeps a name inside the
// quotes of a message and tells a real escape from the same characters in the text.
std::string Shortened(std::string_view text, size_t maxBytes) {
    // The text comes from the file: any byte may be there, and the message goes to logs and
    // terminals, so only printable ASCII passes as it is.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
    // index outside kHex.
    for (unsigned char c : text.substr(0, maxBytes)) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (text.size() > maxBytes) out += "...";
    return out;
}

// Fills a Graph from the stream. Every read checks the bytes left; the first failure stops all
// work and leaves its text in error_.
class Parser {
public:
    Parser(std::span<const uint8_t> bytes, ClassResolver resolve, const Limits& limits)
        : bytes_(bytes), resolve_(resolve), limits_(limits) {
        graph_.bytes_ = bytes;
        // Writers number records from 1 and each record takes several bytes, so their ids stay
        // below this; the tables then never outgrow the stream.
        graph_.denseIds_ = static_cast<uint32_t>(std::min<size_t>(bytes.size() / 2 + 64, size_t{1} << 20));
    }

    // Offsets and counts are stored as uint32_t, so a larger stream is refused before anything is
    // read. The graph is moved out on success, so a Parser serves for one run.
    engine::Result<Graph> Run() {
        if (bytes_.size() > std::numeric_limits<uint32_t>::max())
            return engine::Failure("stream is too large");
        if (!ReadAll()) return engine::Failure(error_);
        return std::move(graph_);
    }

private:
    // An object whose slots are still being filled. The value to read next goes to index first +
    // next; with first 10 and next 2 that is slot 12 of the graph's values. The frame is finished
    // when next equals end.
    struct Frame {
        uint32_t first;   // value index of slot 0
        uint32_t next;    // slots filled so far
        uint32_t end;     // slot count
        uint32_t layout;  // kNoLayout for arrays, whose elements are all records
    };

    // Returns false so that a check can report and leave in one statement. The position is where
    // the last record began, not the exact byte that could not be read.
    bool Fail(std::string what) {
        error_ = "byte " + std::to_string(recordStart_) + ": " + std::move(what);
        return false;
    }
    bool Truncated(const char* reading) { return Fail(std::string("stream ends inside ") + reading); }

    // Cannot wrap below zero, because pos_ is only advanced after a check against the bytes left.
    // New reading code has to keep that order.
    size_t Left() const { return bytes_.size() - pos_; }

    bool U8(uint8_t& out, const char* reading) {
        if (Left() < 1) return Truncated(reading);
        out = bytes_[pos_++];
        return true;
    }
    bool I32(int32_t& out, const char* reading) {
        if (Left() < 4) return Truncated(reading);
        // Put together byte by byte, lowest first, so neither the machine's byte order nor the
        // alignment of pos_ matters: 01 02 00 00 gives 513.
        uint32_t v = uint32_t{bytes_[pos_]} | uint32_t{bytes_[pos_ + 1]} << 8 |
                     uint32_t{bytes_[pos_ + 2]} << 16 | uint32_t{bytes_[pos_ + 3]} << 24;
        pos_ += 4;
        out = static_cast<int32_t>(v);
        return true;
    }
    // For lengths and counts. Callers cast the result to unsigned types, where a negative number
    // would turn into a huge one.
    bool Count(int32_t& out, const char* what) {
        if (!I32(out, what)) return false;
        if (out < 0) return Fail(std::string(what) + " is negative (" + std::to_string(out) + ")");
        return true;
    }
    bool Skip(size_t n, const char* reading) {
        if (Left() < n) return Truncated(reading);
        pos_ += n;
        return true;
    }
    // A length-prefixed string: 7 bits of length per byte, at most 5 bytes, then UTF-8 bytes.
    bool Lps(std::string_view& out, const char* reading) {
        uint32_t length = 0;
        // Each byte adds seven bits, lowest group first, and its top bit says that another
        // follows: ac 02 is 0x2c + (2 << 7) = 300.
        for (int shift = 0;; shift += 7) {
            uint8_t b = 0;
            if (!U8(b, reading)) return false;
            // The fifth byte may only supply bits 28 to 30. The mask also refuses its continuation
            // bit, so the length stays below 2^31 and the loop ends here at the latest.
            if (shift == 28 && (b & 0xf8) != 0)
                return Fail(std::string("length of ") + reading + " is out of range");
            length |= uint32_t{b & 0x7fu} << shift;
            if ((b & 0x80) == 0) break;
        }
        if (length > Left())
            return Fail(std::string(reading) + " of " + std::to_string(length) + " bytes runs past the end");
        // A view into the stream, not a copy; it is valid as long as the caller's buffer is.
        out = {reinterpret_cast<const char*>(bytes_.data()) + pos_, length};
        pos_ += length;
        return true;
    }

    // Reads one value and moves past it. Only Boolean, Int32 and Single leave their content in
    // `bits`, a Single as its raw bit pattern; the other types are recorded by type alone, with
    // `bits` at 0.
    bool Primitive(PrimitiveType type, Value& out) {
        out.kind = Value::Kind::Primitive;
        out.primitive = type;
        out.bits = 0;
        switch (type) {
            case PrimitiveType::Boolean: {
                uint8_t b = 0;
                if (!U8(b, "a Boolean")) return false;
                out.bits = b != 0;
                return true;
            }
            case PrimitiveType::Int32:
            case PrimitiveType::Single:
                return I32(out.bits, "a 32-bit value");
            case PrimitiveType::Char: {
                uint8_t lead = 0;
                if (!U8(lead, "a Char")) return false;
                // A Char is stored as UTF-8, so its lead byte tells how many bytes follow: 0x41
                // has none, 0xc3 has one, 0xe2 has two.
                size_t more = lead < 0x80 ? 0 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
                return Skip(more, "a Char");
            }
            case PrimitiveType::Decimal: {
                std::string_view text;
                return Lps(text, "a Decimal");
            }
            default: {
                size_t size = MinSize(type);
                if (size == 0)
                    return Fail("invalid primitive type " + std::to_string(static_cast<int>(type)));
                return Skip(size, "a primitive value");
            }
        }
    }

    // Accepts only codes with a nonzero MinSize. PrimitiveArray divides by that size and relies on
    // this check having been made on its type.
    bool PrimitiveCode(PrimitiveType& out) {
        uint8_t code = 0;
        if (!U8(code, "a primitive type code")) return false;
        out = static_cast<PrimitiveType>(code);
        if (MinSize(out) == 0) return Fail("invalid primitive type " + std::to_string(code));
        return true;
    }

    // The type's extra information; for class types the name only matters to the class record
    // of the object itself, so it is checked for length and skipped.
    bool TypeInfo(BinaryType type, PrimitiveType& primitive) {
        std::string_view name;
        switch (type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                return PrimitiveCode(primitive);
            case BinaryType::SystemClass:
                return Lps(name, "a type name");
            case BinaryType::Class: {
                int32_t library = 0;
                return Lps(name, "a type name") && I32(library, "a library id");
            }
            case BinaryType::String:
            case BinaryType::Object:
            case BinaryType::ObjectArray:
            case BinaryType::StringArray:
                return true;
        }
        return Fail("invalid member type " + std::to_string(static_cast<int>(type)));
    }

    bool BinaryTypeCode(BinaryType& out) {
        uint8_t code = 0;
        if (!U8(code, "a member type code")) return false;
        // Checked as a number before the cast, with PrimitiveArray as the highest code accepted.
        if (code > static_cast<uint8_t>(BinaryType::PrimitiveArray))
            return Fail("invalid member type " + std::to_string(code));
        out = static_cast<BinaryType>(code);
        return true;
    }

    // The index is fixed before the push, as the current object count, and registered first. A
    // duplicate id therefore fails without adding an object.
    bool AddObject(int32_t id, Object object, uint32_t& index) {
        if (graph_.objects_.size() >= limits_.maxObjects)
            return Fail("more than " + std::to_string(limits_.maxObjects) + " objects");
        object.id = id;
        index = static_cast<uint32_t>(graph_.objects_.size());
        if (!Register(id, index)) return Fail("object id " + std::to_string(id) + " is defined twice");
        graph_.objects_.push_back(object);
        return true;
    }

    // Returns false when the id is already taken. The slot rule must match Graph::IndexOf, or
    // objects would be filed where the lookup does not search.
    bool Register(int32_t id, uint32_t index) {
        uint32_t slot = id >= 0 ? static_cast<uint32_t>(id) : ~static_cast<uint32_t>(id);
        if (slot >= graph_.denseIds_) return graph_.sparse_.emplace(id, index).second;
        std::vector<uint32_t>& dense = id >= 0 ? graph_.positive_ : graph_.negative_;
        // At least doubles the table so that rising ids do not resize it each time, and stops at
        // denseIds_: with 8 entries, slot 8 grows it to 16. New entries are 0, which means free.
        if (slot >= dense.size())
            dense.resize(std::min<size_t>(std::max<size_t>(slot + 1, dense.size() * 2), graph_.denseIds_), 0);
        if (dense[slot] != 0) return false;
        // One is added because 0 marks a free slot: the object at index 0 is stored as 1.
        dense[slot] = index + 1;
        return true;
    }

    // Slots for an object's values, all null until filled.
    bool AddValues(size_t count, uint32_t& first) {
        // Compares with the room left instead of adding, so a huge count cannot overflow the sum.
        // The subtraction holds because the array grows only here and never past the limit.
        if (count > limits_.maxValues - graph_.values_.size())
            return Fail("more than " + std::to_string(limits_.maxValues) + " member and element values");
        first = static_cast<uint32_t>(graph_.values_.size());
        // Growing may move the whole array. References to a Value taken before this call must not
        // be used after it; keep the index instead.
        graph_.values_.resize(graph_.values_.size() + count);
        return true;
    }

    bool Library() {
        int32_t id = 0;
        std::string_view name;
        if (!I32(id, "a library record") || !Lps(name, "a library name")) return false;
        // Only the id is kept, for ClassRecord to check against; the library's name is read to get
        // past it.
        if (!libraries_.insert(id).second)
            return Fail("library id " + std::to_string(id) + " is defined twice");
        return true;
    }

    // Reads a class definition together with its first instance. The field order is that of the
    // stream: id, name, member count, all member names, then for typed records the types, and last
    // the library id if the record has one.
    bool ClassRecord(RecordType type, int32_t& id) {
        bool typed = type == RecordType::ClassWithMembersAndTypes ||
                     type == RecordType::SystemClassWithMembersAndTypes;
        bool hasLibrary =
            type == RecordType::ClassWithMembersAndTypes || type == RecordType::ClassWithMembers;
        ClassLayout layout;
        int32_t count = 0;
        if (!I32(id, "a class record") || !Lps(layout.name, "a class name") || !Count(count, "member count"))
            return false;
        // Each member takes at least a byte of name.
        if (static_cast<size_t>(count) > Left())
            return Fail("class \"" + Shortened(layout.name) + "\" claims " + std::to_string(count) +
                        " members, more than the bytes left");
        layout.members.resize(static_cast<size_t>(count));
        for (Member& m : layout.members)
            if (!Lps(m.name, "a member name")) return false;
        if (typed) {
            for (Member& m : layout.members)
                if (!BinaryTypeCode(m.type)) return false;
            // A second loop, because the stream lists the type codes of all members before the
            // extra information of the first. Reading both in one loop would take a type code for
            // a name length or a primitive code.
            for (Member& m : layout.members)
                if (!TypeInfo(m.type, m.primitive)) return false;
        }
        if (hasLibrary) {
            int32_t library = 0;
            if (!I32(library, "a library id")) return false;
            if (!libraries_.contains(library))
                return Fail("class \"" + Shortened(layout.name) + "\" names library " +
                            std::to_string(library) + ", which no record defined before it");
        }
        // The resolver decides by name which classes are accepted; a negative tag refuses the
        // whole stream. This happens before the layout is stored and before slots are made for the
        // instance.
        layout.tag = resolve_(layout.name);
        if (layout.tag < 0)
            return Fail("class \"" + Shortened(layout.name) + "\" is not one a save may hold");
        // The set holds views into the stream, so it copies no text. Refusing duplicates means
        // that a member name picks out one slot of an object.
        std::unordered_set<std::string_view> names;
        for (const Member& m : layout.members)
            if (!names.insert(m.name).second)
                return Fail("class \"" + Shortened(layout.name) + "\" declares member \"" +
                            Shortened(m.name) + "\" twice");
        auto layoutIndex = static_cast<uint32_t>(graph_.layouts_.size());
        graph_.layouts_.push_back(std::move(layout));
        return ClassInstance(id, layoutIndex);
    }

    // Another instance of a class seen earlier. The metadata id names an object, not a layout: if
    // object 1 defined the class, a record naming 1 shares its layout index. An object made here
    // can be named in turn, since it carries the same index. Strings and arrays have no layout,
    // hence the check of the kind.
    bool ClassWithId(int32_t& id) {
        int32_t metadata = 0;
        if (!I32(id, "a class record") || !I32(metadata, "a metadata id")) return false;
        int64_t owner = graph_.IndexOf(metadata);
        if (owner < 0 || graph_.objects_[static_cast<size_t>(owner)].kind != ObjectKind::Class)
            return Fail("object " + std::to_string(id) + " reuses the class of object " +
                        std::to_string(metadata) + ", which defined none");
        return ClassInstance(id, graph_.objects_[static_cast<size_t>(owner)].layout);
    }

    bool ClassInstance(int32_t id, uint32_t layout) {
        const ClassLayout& l = graph_.layouts_[layout];
        Object object;
        object.kind = ObjectKind::Class;
        object.layout = layout;
        object.count = static_cast<uint32_t>(l.members.size());
        uint32_t index = 0;
        // AddValues has to come first: it sets the offset in `object`, which AddObject then copies
        // into the graph.
        if (!AddValues(object.count, object.offset) || !AddObject(id, object, index)) return false;
        // Only opens the frame; the member values follow in the stream and are read by NextValue.
        // Without members there is nothing to wait for.
        if (object.count > 0) stack_.push_back({object.offset, 0, object.count, layout});
        return true;
    }

    // `length` must come from Count, so that it is not negative. It is not compared with the bytes
    // left, because a null run of five bytes can stand for thousands of elements; the limit on
    // values bounds it instead.
    bool RecordArray(int32_t id, int32_t length) {
        Object object;
        object.kind = ObjectKind::Array;
        object.count = static_cast<uint32_t>(length);
        uint32_t index = 0;
        if (!AddValues(object.count, object.offset) || !AddObject(id, object, index)) return false;
        if (object.count > 0) stack_.push_back({object.offset, 0, object.count, kNoLayout});
        return true;
    }

    bool PrimitiveArray(int32_t id, int32_t length, PrimitiveType type) {
        // Dividing the bytes left avoids an overflow in length times size. With 15 bytes left, 15
        // / 4 = 3, so an array of four Int32 values is refused.
        if (static_cast<size_t>(length) > Left() / MinSize(type))
            return Fail("array of " + std::to_string(length) + " " + std::string(PrimitiveName(type)) +
                        " values runs past the end");
        Object object;
        object.kind = ObjectKind::PrimitiveArray;
        object.primitive = type;
        // Here the offset is a byte position in the stream, while for classes and record arrays it
        // is an index into the values. It must be taken before pos_ moves past the elements.
        object.offset = static_cast<uint32_t>(pos_);
        object.count = static_cast<uint32_t>(length);
        // These elements vary in length, so the end of the array is only found by reading through
        // them. The values themselves are dropped.
        if (type == PrimitiveType::Char || type == PrimitiveType::Decimal) {
            Value ignored;
            for (int32_t i = 0; i < length; ++i)
                if (!Primitive(type, ignored)) return false;
        } else {
            pos_ += static_cast<size_t>(length) * MinSize(type);
        }
        uint32_t index = 0;
        return AddObject(id, object, index);
    }

    bool BinaryArray(int32_t& id) {
        uint8_t shape = 0;
        int32_t rank = 0;
        int32_t length = 0;
        if (!I32(id, "an array record") || !U8(shape, "an array record") || !I32(rank, "an array rank"))
            return false;
        if (shape != static_cast<uint8_t>(BinaryArrayType::Single) &&
            shape != static_cast<uint8_t>(BinaryArrayType::SingleOffset))
            return Fail("array " + std::to_string(id) + " has shape " + std::to_string(shape) +
                        "; only single arrays are read");
        if (rank != 1)
            return Fail("array " + std::to_string(id) + " has rank " + std::to_string(rank) +
                        "; only rank 1 is read");
        if (!Count(length, "array length")) return false;
        // The lower bound is present only in this shape and sits between the length and the
        // element type, so it must be read even though 0 is the one value accepted.
        if (shape == static_cast<uint8_t>(BinaryArrayType::SingleOffset)) {
            int32_t lower = 0;
            if (!I32(lower, "an array lower bound")) return false;
            if (lower != 0) return Fail("array " + std::to_string(id) + " does not start at index 0");
        }
        BinaryType type{};
        PrimitiveType primitive = PrimitiveType::None;
        if (!BinaryTypeCode(type) || !TypeInfo(type, primitive)) return false;
        // Primitive elements lie raw in the stream. Other element types, arrays of arrays
        // included, come as one record per element or as null runs.
        if (type == BinaryType::Primitive) return PrimitiveArray(id, length, primitive);
        return RecordArray(id, length);
    }

    bool String(int32_t& id) {
        Object object;
        object.kind = ObjectKind::String;
        std::string_view text;
        if (!I32(id, "a string record") || !Lps(text, "a string")) return false;
        // Kept as a byte position and a length in bytes, not in characters; Run's size check makes
        // both fit 32 bits.
        object.offset = static_cast<uint32_t>(text.data() - reinterpret_cast<const char*>(bytes_.data()));
        object.count = static_cast<uint32_t>(text.size());
        uint32_t index = 0;
        return AddObject(id, object, index);
    }

    // A record that defines an object; the object's own values follow through the frame stack.
    bool ObjectRecord(RecordType type, int32_t& id, bool& known) {
        // Separates two kinds of false. With `known` true the record failed and error_ is set;
        // with `known` false the type defines no object, nothing was read or reported, and the
        // caller words the error for its own place.
        known = true;
        switch (type) {
            case RecordType::ClassWithId:
                return ClassWithId(id);
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
                return ClassRecord(type, id);
            case RecordType::BinaryObjectString:
                return String(id);
            case RecordType::BinaryArray:
                return BinaryArray(id);
            case RecordType::ArraySinglePrimitive: {
                int32_t length = 0;
                PrimitiveType primitive{};
                // The && chain fixes the reading order and stops at the first failure, so later
                // fields are not read from a wrong position.
                return I32(id, "an array record") && Count(length, "array length") &&
                       PrimitiveCode(primitive) && PrimitiveArray(id, length, primitive);
            }
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                int32_t length = 0;
                return I32(id, "an array record") && Count(length, "array length") && RecordArray(id, length);
            }
            default:
                known = false;
                return false;
        }
    }

    // The root id is only noted, since its object comes later in the stream. The second number is
    // read to get past it and is not used.
    bool Header() {
        uint8_t type = 0;
        int32_t root = 0, header = 0, major = 0, minor = 0;
        if (!U8(type, "the stream header")) return false;
        if (type != static_cast<uint8_t>(RecordType::SerializedStreamHeader))
            return Fail("not a .NET binary stream (first byte is " + std::to_string(type) + ")");
        if (!I32(root, "the stream header") || !I32(header, "the stream header") ||
            !I32(major, "the stream header") || !I32(minor, "the stream header"))
            return false;
        if (major != 1 || minor != 0)
            return Fail("stream version " + std::to_string(major) + "." + std::to_string(minor) +
                        " is not 1.0");
        graph_.rootId_ = root;
        return true;
    }

    // One value of the frame on top: a raw primitive, or a record (which may open a frame).
    bool NextValue() {
        // `frame` and `value` refer into vectors that can grow once ObjectRecord runs. `slot`,
        // `inArray` and `slotsLeft` are plain copies and stay usable after that.
        Frame& frame = stack_.back();
        uint32_t slot = frame.first + frame.next;
        Value& value = graph_.values_[slot];
        if (frame.layout != kNoLayout) {
            const Member& member = graph_.layouts_[frame.layout].members[frame.next];
            // A primitive member has no record code before it: an Int32 is just its four bytes.
            // Array frames skip this test, as their elements are records.
            if (member.type == BinaryType::Primitive) {
                ++frame.next;
                return Primitive(member.primitive, value);
            }
        }
        bool inArray = frame.layout == kNoLayout;
        uint32_t slotsLeft = frame.end - frame.next;
        // Loops only for library records, which may come before the value and fill no slot.
        for (;;) {
            recordStart_ = pos_;
            uint8_t code = 0;
            if (!U8(code, "a member value")) return false;
            auto type = static_cast<RecordType>(code);
            switch (type) {
                case RecordType::BinaryLibrary:
                    if (!Library()) return false;
                    continue;
                case RecordType::ObjectNull:
                    // Nothing is written, because AddValues left the slot null.
                    ++stack_.back().next;
                    return true;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    if (!inArray) return Fail("a run of nulls outside an array");
                    int32_t count = 0;
                    if (type == RecordType::ObjectNullMultiple256) {
                        uint8_t small = 0;
                        if (!U8(small, "a null run")) return false;
                        count = small;
                    } else if (!Count(count, "null run length")) {
                        return false;
                    }
                    // `next` must land on `end` exactly, since ReadAll tests for equality. With
                    // end 10 and next 4 there are 6 slots left: a run of 6 completes the array and
                    // a run of 7 is refused. A run of 0 would fill nothing and is refused too.
                    if (count == 0 || static_cast<uint32_t>(count) > slotsLeft)
                        return Fail("a run of " + std::to_string(count) + " nulls where " +
                                    std::to_string(slotsLeft) + " elements are left");
                    stack_.back().next += static_cast<uint32_t>(count);
                    return true;
                }
                case RecordType::MemberReference: {
                    int32_t id = 0;
                    if (!I32(id, "a reference")) return false;
                    ++stack_.back().next;
                    // The id is stored without a lookup, because the object it names may be
                    // defined further on in the stream.
                    value = {Value::Kind::Reference, PrimitiveType::None, id};
                    return true;
                }
                case RecordType::MemberPrimitiveTyped: {
                    PrimitiveType primitive{};
                    if (!PrimitiveCode(primitive)) return false;
                    ++stack_.back().next;
                    return Primitive(primitive, value);
                }
                default: {
                    // Counted before the object's own frame goes on top of this one.
                    ++stack_.back().next;
                    int32_t id = 0;
                    bool known = false;
                    // May leave a new frame on top, so the following calls fill the nested object
                    // before returning to this one.
                    if (!ObjectRecord(type, id, known)) {
                        return known
                                   ? false
                                   : Fail("record type " + std::to_string(code) + " cannot stand as a value");
                    }
                    // The slot may have moved with the values array.
                    graph_.values_[slot] = {Value::Kind::Reference, PrimitiveType::None, id};
                    return true;
                }
            }
        }
    }

    // Nesting is kept on stack_ instead of in recursive calls, so deep data costs heap memory and
    // not call stack. If A's first member is a new object B, A's frame waits at next 1 while B's
    // is filled and popped, then A goes on with its second member.
    bool ReadAll() {
        recordStart_ = 0;
        if (!Header()) return false;
        // Only an estimate that saves regrowth; null runs can need more slots than this.
        graph_.values_.reserve(std::min(bytes_.size() / 4, limits_.maxValues));
        for (;;) {
            if (!stack_.empty()) {
                // A finished frame is popped before another value is read; NextValue relies on the
                // top frame having a free slot.
                if (stack_.back().next == stack_.back().end) {
                    stack_.pop_back();
                } else if (!NextValue()) {
                    return false;
                }
                continue;
            }
            recordStart_ = pos_;
            uint8_t code = 0;
            if (!U8(code, "a record; the message-end record is missing")) return false;
            auto type = static_cast<RecordType>(code);
            // Reached only with no frame open. Inside an unfinished object the same code goes to
            // NextValue, which refuses it as a value. Bytes after this record are not looked at.
            if (type == RecordType::MessageEnd) return true;
            if (type == RecordType::BinaryLibrary) {
                if (!Library()) return false;
                continue;
            }
            int32_t id = 0;
            bool known = false;
            if (!ObjectRecord(type, id, known))
                return known ? false : Fail("record type " + std::to_string(code) + " is not allowed here");
        }
    }

    std::span<const uint8_t> bytes_;
    ClassResolver resolve_;
    Limits limits_;
    Graph graph_;
    size_t pos_ = 0;
    // Moved forward only where a record code is about to be read; Fail uses it for the position in
    // its message.
    size_t recordStart_ = 0;
    std::string error_;
    std::vector<Frame> stack_;
    // Ids of the library records read so far. A class record may only name one of these, so the
    // library has to come first.
    std::unordered_set<int32_t> libraries_;
};

// The names in the returned graph are views into `bytes`, and strings and primitive arrays are
// offsets into it, so the buffer must outlive the graph and stay unchanged.
engine::Result<Graph> ReadGraph(std::span<const uint8_t> bytes, ClassResolver resolve, const Limits& limits) {
    return Parser(bytes, resolve, limits).Run();
}

}  // namespace VelmorLib::Saving::Nrbf
