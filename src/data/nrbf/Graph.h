// The object graph a stream describes, with every reference resolved: class objects with their
// member values, strings and arrays. It holds no types of the program; mapping it onto records is
// the business of RecordDecoder.
//
// Names and strings are views into the bytes the graph was read from (and, for classes the reader
// took from its KnownClasses, into those): keep them alive and unchanged while the graph is used.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "data/nrbf/Format.h"

namespace hv::nrbf {

// How the members of a class (or the elements of an array) are typed.
struct MemberType {
    BinaryType binary = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
    std::string_view className;                     // SystemClass and Class
    int32_t libraryId = 0;                          // Class
};

struct ClassInfo {
    int32_t objectId = 0;  // the record that declared it; ClassWithId records name it
    std::string_view name;
    bool system = false;    // a class of the runtime's own library
    int32_t libraryId = 0;  // the library of a non-system class
    uint32_t firstMember = 0;
    uint32_t memberCount = 0;
    int32_t known = -1;  // index of the KnownClasses entry it matched, or -1
    // For a known class: its names and kinds, kept by the KnownClasses entry.
    const std::string_view* knownNames = nullptr;
    const MemberType* knownTypes = nullptr;
};

enum class SlotKind : uint8_t {
    Null,
    Primitive,
    Object,
    Reference,  // only while reading: a read graph has every reference resolved to Object
};

// One member value or array element.
struct Slot {
    SlotKind kind = SlotKind::Null;
    PrimitiveType type = PrimitiveType::None;  // Primitive
    uint32_t object = 0;                       // Object: index into Graph::objects()
    uint32_t offset = 0;                       // where the value starts in the stream
    // Primitive: the value's bytes as the stream holds them, as a little-endian number (Boolean
    // any non-zero byte for true; signed integers not sign-extended: see asInteger), Char its code
    // point, Decimal the place (low 32 bits) and length (high 32 bits) of its digits in the stream.
    uint64_t bits = 0;

    bool isNull() const { return kind == SlotKind::Null; }
    bool isPrimitive() const { return kind == SlotKind::Primitive; }
    bool isObject() const { return kind == SlotKind::Object; }

    bool asBool() const { return bits != 0; }
    // The value of an integer primitive (Byte ... UInt64); nothing for other types or a UInt64
    // beyond the signed range.
    std::optional<int64_t> asInteger() const;
    // The value of Single or Double; nothing for other types.
    std::optional<double> asReal() const;
};

enum class ObjectKind : uint8_t { Class, String, Array };

struct GraphObject {
    ObjectKind kind = ObjectKind::Class;
    int32_t id = 0;           // the stream's object id (negative for inline values)
    uint32_t offset = 0;      // where its record starts
    uint32_t classIndex = 0;  // Class: index into Graph::classes()
    uint32_t firstSlot = 0;   // Class: members; Array: elements (row-major)
    uint32_t slotCount = 0;
    std::string_view text;  // String
    // Array
    BinaryArrayType arrayType = BinaryArrayType::Single;
    MemberType element;
    uint32_t rank = 0;
    uint32_t firstDimension = 0;  // into Graph::dimensions(): (length, lower bound) per rank
};

class Graph {
public:
    const std::vector<GraphObject>& objects() const { return objects_; }
    const std::vector<ClassInfo>& classes() const { return classes_; }
    const GraphObject& root() const { return objects_[root_]; }
    uint32_t rootIndex() const { return root_; }

    const GraphObject& object(uint32_t index) const { return objects_[index]; }
    const ClassInfo& classOf(const GraphObject& o) const { return classes_[o.classIndex]; }
    std::span<const Slot> slots(const GraphObject& o) const {
        return {slots_.data() + o.firstSlot, o.slotCount};
    }
    std::span<const std::string_view> memberNames(const ClassInfo& c) const {
        return {c.knownNames ? c.knownNames : memberNames_.data() + c.firstMember, c.memberCount};
    }
    std::span<const MemberType> memberTypes(const ClassInfo& c) const {
        return {c.knownTypes ? c.knownTypes : memberTypes_.data() + c.firstMember, c.memberCount};
    }
    // (length, lower bound) of each dimension of an array.
    std::span<const std::pair<int32_t, int32_t>> dimensions(const GraphObject& array) const {
        return {dimensions_.data() + array.firstDimension, array.rank};
    }
    // The member of a class object by name, or null. `hint` is where it is expected: members are
    // usually in the order the reader asks for them, which makes the lookup one comparison.
    const Slot* member(const GraphObject& o, std::string_view name, uint32_t hint = 0) const;
    // Index of the member by name in the object's class, or -1.
    int memberIndex(const GraphObject& o, std::string_view name, uint32_t hint = 0) const;

    // The object a slot refers to, or null when it holds none.
    const GraphObject* target(const Slot& s) const { return s.isObject() ? &objects_[s.object] : nullptr; }
    // Library names by id, in the order the stream declared them.
    const std::vector<std::pair<int32_t, std::string_view>>& libraries() const { return libraries_; }
    std::string_view libraryName(int32_t id) const;
    // Decimal digits of a Decimal primitive.
    std::string_view decimalText(const Slot& s) const;

    size_t recordCount() const { return records_; }

private:
    friend class Reader;
    std::string_view bytes_;
    std::vector<GraphObject> objects_;
    std::vector<ClassInfo> classes_;
    std::vector<Slot> slots_;
    std::vector<std::string_view> memberNames_;
    std::vector<MemberType> memberTypes_;
    std::vector<std::pair<int32_t, int32_t>> dimensions_;
    std::vector<std::pair<int32_t, std::string_view>> libraries_;
    uint32_t root_ = 0;
    size_t records_ = 0;
};

inline std::optional<int64_t> Slot::asInteger() const {
    if (kind != SlotKind::Primitive) return std::nullopt;
    switch (type) {
        case PrimitiveType::SByte:
            return static_cast<int8_t>(bits);
        case PrimitiveType::Int16:
            return static_cast<int16_t>(bits);
        case PrimitiveType::Int32:
            return static_cast<int32_t>(bits);
        case PrimitiveType::Byte:
        case PrimitiveType::Int64:
        case PrimitiveType::UInt16:
        case PrimitiveType::UInt32:
            return static_cast<int64_t>(bits);
        case PrimitiveType::UInt64:
            if (bits > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
            return static_cast<int64_t>(bits);
        default:
            return std::nullopt;
    }
}

inline std::optional<double> Slot::asReal() const {
    if (kind != SlotKind::Primitive) return std::nullopt;
    if (type == PrimitiveType::Single) return std::bit_cast<float>(static_cast<uint32_t>(bits));
    if (type == PrimitiveType::Double) return std::bit_cast<double>(bits);
    return std::nullopt;
}

}  // namespace hv::nrbf
