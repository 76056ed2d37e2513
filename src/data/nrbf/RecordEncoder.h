// Writes a reflected record as a whole binary object-graph stream, member by member in the order
// its class declares its fields: the root record, then the lists it holds (as the runtime's generic
// list, with `_items`, `_size` and `_version`), their element arrays and element records.
//
// Field kinds written: bool (Boolean), int32 (Int32), float (Single), string (length-prefixed UTF-8;
// an empty string is written as null), enumerations (a record of the enumeration's class with the
// single Int32 member `value__`) and lists of records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/nrbf/Reader.h"
#include "platform/reflect/TypeInfo.h"

namespace hv::nrbf {

// Names the stream gives to what the program declares.
struct StreamNaming {
    // Full name of the program's library as the library record names it.
    std::string library;
    // Class name of an enumeration field's type (a nested class name such as "Outer+Kind"); an
    // empty name means the field cannot be written.
    std::function<std::string(const TypeInfo& owner, const FieldInfo& field)> enumClass;
};

// Name of the runtime's generic list of `elementClass`, spelled as the runtime spells it.
std::string genericListClassName(std::string_view elementClass, std::string_view library);

class RecordEncoder {
public:
    // Plans the layout of `root` and of every record type it holds. When a field cannot be
    // written, `error()` names it and `encode` writes nothing.
    RecordEncoder(const TypeInfo& root, StreamNaming naming);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Appends the stream for `record`, an instance of the root type.
    void encode(const void* record, std::string& out) const;

    // Adds the metadata of every class this encoder writes, so a reader of its streams (and of
    // any writer's streams of the same classes) can take it as known.
    void addKnownClasses(KnownClasses& known) const;

    // The layout encode follows: ids, classes and members in the order it writes them (for a
    // reader that expects exactly its streams).
    static constexpr int32_t kRootId = 1;
    static constexpr int32_t kLibraryId = 2;
    enum class Kind : uint8_t { Bool, Int32, Single, String, Enum, RecordList };
    struct Member {
        Kind kind;
        const FieldInfo* field;
        uint32_t plan;  // Enum: index into enums_; RecordList: index into classes_ of the element
    };
    struct ClassPlan {
        const TypeInfo* type;
        std::string metadata;
        std::vector<Member> members;
        std::string listMetadata;  // the generic list of this class, with its members
    };
    struct EnumPlan {
        std::string metadata;
    };
    const std::vector<ClassPlan>& classPlans() const { return classes_; }
    const std::vector<EnumPlan>& enumPlans() const { return enums_; }
    const std::string& library() const { return naming_.library; }

private:
    uint32_t planClass(const TypeInfo& type);
    uint32_t planEnum(const TypeInfo& owner, const FieldInfo& field);

    StreamNaming naming_;
    std::vector<ClassPlan> classes_;
    std::vector<EnumPlan> enums_;
    std::vector<std::string> enumNames_;
    std::string error_;
};

}  // namespace hv::nrbf
