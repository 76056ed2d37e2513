// Fills a reflected record from a read Graph, member by member through the registry's fields,
// matched by name. The stream may come from another build: members the record does not know are
// skipped and noted, fields the stream lacks keep the values the record already holds (its
// defaults) and are noted, and a generic list is recognised by its `_items` and `_size` members
// whatever its class is called.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/nrbf/Graph.h"
#include "data/nrbf/Reader.h"
#include "platform/reflect/TypeInfo.h"

namespace hv::nrbf {

struct DecodeLimits {
    uint32_t maxListLength = 65536;
    uint32_t maxDepth = 16;  // records inside lists inside records
};

class RecordDecoder {
public:
    // With `known`, a class that the reader took from it and whose members are the record's fields
    // in order is mapped without looking its members up by name.
    explicit RecordDecoder(const TypeInfo& root, DecodeLimits limits = {},
                           const KnownClasses* known = nullptr);

    // Fills `record` (an instance of the root type, holding its defaults) from the graph's root
    // object. Adds a line to `notes` for every member skipped or field missing. False, with the
    // place and the fault in `error`, when the graph does not hold a record of the root type or a
    // member holds a value its field cannot take; `record` may then be partly filled.
    bool decode(const Graph& graph, void* record, std::vector<std::string>& notes, ReadError& error) const;

private:
    bool decodeObject(const Graph& graph, const GraphObject& object, const TypeInfo& type, void* record,
                      uint32_t depth, std::vector<std::string>& notes, ReadError& error) const;
    bool decodeList(const Graph& graph, const Slot& slot, const TypeInfo& owner, const FieldInfo& field,
                    void* record, uint32_t depth, std::vector<std::string>& notes, ReadError& error) const;

    // How a field is filled: straight into its storage at `offset`, or through the registry.
    enum class Store : uint8_t { Bool, Int32, Single, String, Other };
    struct Place {
        Store store = Store::Other;
        int32_t offset = -1;
    };
    // The writable fields of each record type the root holds, bases first.
    struct TypeFields {
        const TypeInfo* type;
        std::vector<const FieldInfo*> fields;
        int32_t known = -1;  // the known class whose members are exactly these fields in order
        // Where each field with storage of its own lies in a record (-1: through its setter). The
        // same for every record of the type, so found once, from the first record decoded.
        std::unique_ptr<std::once_flag> placed = std::make_unique<std::once_flag>();
        mutable std::vector<Place> places;
    };
    void collect(const TypeInfo& type, const KnownClasses* known);
    const TypeFields* fieldsOf(const TypeInfo& type) const;

    const TypeInfo& root_;
    DecodeLimits limits_;
    std::vector<TypeFields> types_;
};

}  // namespace hv::nrbf
