#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/Result.h"
#include "persistence/nrbf/NrbfTypes.h"

namespace VelmorLib::Saving::Nrbf {

/// Caps on what one stream may make the reader hold. A stream that would pass them is refused
/// before anything is allocated for it.
struct Limits {
    /// Objects of every kind: class instances, arrays, strings.
    size_t maxObjects = size_t{1} << 18;
    /// Member and element slots over all objects (null runs in arrays count too).
    size_t maxValues = size_t{1} << 21;
};

/// A member or array element as the stream held it.
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Reference };

    Kind kind = Kind::Null;
    /// The primitive's type, for Kind::Primitive.
    PrimitiveType primitive = PrimitiveType::None;
    /// The referenced object id, an Int32, the bits of a Single, or 0/1 for a Boolean; 0 for the
    /// other primitive types, which nothing here needs.
    int32_t bits = 0;

    bool IsNull() const { return kind == Kind::Null; }
    bool Is(PrimitiveType type) const { return kind == Kind::Primitive && primitive == type; }
};

/// A member as its class record declares it.
struct Member {
    std::string_view name;
    BinaryType type = BinaryType::Object;
    /// For Primitive and PrimitiveArray members.
    PrimitiveType primitive = PrimitiveType::None;
};

/// A class record's layout, shared by every object that names it through ClassWithId.
struct ClassLayout {
    /// The full type name as written, assembly names of generic arguments included.
    std::string_view name;
    /// What the caller's resolver gave for the name.
    int tag = -1;
    std::vector<Member> members;
};

enum class ObjectKind : uint8_t { Class, Array, PrimitiveArray, String };

struct Object {
    int32_t id = 0;
    ObjectKind kind = ObjectKind::Class;
    /// Element type of a primitive array.
    PrimitiveType primitive = PrimitiveType::None;
    /// Layout index of a class instance.
    uint32_t layout = 0;
    /// Class instance and array: index of the first value. String and primitive array: byte
    /// offset of the data in the stream.
    uint32_t offset = 0;
    /// Values, elements or (string) bytes.
    uint32_t count = 0;
};

/// The objects of one stream, by id. Strings and primitive data are views into the stream's
/// bytes, which must outlive the graph.
class Graph {
public:
    int32_t RootId() const { return rootId_; }
    const std::vector<Object>& Objects() const { return objects_; }
    const std::vector<ClassLayout>& Layouts() const { return layouts_; }
    /// Index into Objects() of the object with `id`, or -1 when none has it.
    int64_t IndexOf(int32_t id) const;
    const ClassLayout& LayoutOf(const Object& object) const { return layouts_[object.layout]; }
    std::span<const Value> ValuesOf(const Object& object) const {
        return std::span<const Value>(values_).subspan(object.offset, object.count);
    }
    /// The UTF-8 bytes of a string object, unchecked.
    std::string_view TextOf(const Object& string) const {
        return {reinterpret_cast<const char*>(bytes_.data()) + string.offset, string.count};
    }
    /// Element `i` of a Boolean primitive array.
    bool BoolAt(const Object& array, uint32_t i) const { return bytes_[array.offset + i] != 0; }

private:
    friend class Parser;

    std::span<const uint8_t> bytes_;
    int32_t rootId_ = 0;
    std::vector<Object> objects_;
    std::vector<Value> values_;
    std::vector<ClassLayout> layouts_;
    // Writers number objects densely from 1 (value types from -1 down), so ids up to a bound
    // that grows with the stream's size index these tables directly (entry = index + 1); the
    // rest go to the map.
    uint32_t denseIds_ = 0;
    std::vector<uint32_t> positive_;
    std::vector<uint32_t> negative_;
    std::unordered_map<int32_t, uint32_t> sparse_;
};

/// Tag for a class name, or a negative number to refuse the class and with it the stream.
using ClassResolver = int (*)(std::string_view name);

/// Reads one stream up to its message-end record; bytes after it are ignored. Iterative: nesting
/// in the stream costs heap, not stack. Every length and count is checked against the bytes left
/// before anything is sized by it. The error names the byte offset of the record and what was
/// wrong with it.
engine::Result<Graph> ReadGraph(std::span<const uint8_t> bytes, ClassResolver resolve,
                                const Limits& limits = {});

}  // namespace VelmorLib::Saving::Nrbf
