// Reads a binary object-graph stream into a Graph. The reader is meant for files from outside: it
// maps records only (no class is looked up or created by name), nests records no deeper than a
// limit, sizes nothing from a length that the bytes left cannot back, caps the number of records
// and values, and names the byte offset and the fault of every stream it refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/nrbf/Graph.h"

namespace hv::nrbf {

struct ReadLimits {
    size_t maxBytes = size_t{64} << 20;
    uint32_t maxRecords = 1u << 20;
    // Member values and array elements, runs of nulls counted one by one.
    uint32_t maxSlots = 1u << 20;
    // Records nested inside the values of other records.
    uint32_t maxDepth = 32;
};

struct ReadError {
    size_t offset = 0;  // byte of the stream where the fault was found
    std::string what;
    // "at byte N: what"
    std::string message() const;
};

struct ReadResult {
    Graph graph;  // complete only when ok
    ReadError error;
    bool ok = false;
    explicit operator bool() const { return ok; }
};

// Class metadata a reader expects to meet often (the program's own classes). A class record that
// carries exactly these bytes is taken as already read, which spares reading its names and kinds
// again; any other record is read in full.
class KnownClasses {
public:
    // `metadata` is the part of a class record after its object id, as classMetadata makes it.
    // False (and nothing added) when it does not read as one class's metadata.
    bool add(std::string metadata, bool system);
    size_t size() const { return entries_.size(); }
    std::string_view className(size_t k) const { return entries_[k].name; }
    size_t memberCount(size_t k) const { return entries_[k].names.size(); }
    std::string_view memberName(size_t k, size_t i) const { return entries_[k].names[i]; }

private:
    friend class Reader;
    struct Entry {
        std::unique_ptr<const std::string> bytes;  // never moves: the views below point into it
        bool system = false;
        std::string_view name;
        int32_t libraryId = 0;
        std::vector<std::string_view> names;
        std::vector<MemberType> types;
    };
    std::vector<Entry> entries_;
};

// Reads a whole stream, from its header record to its message end; bytes after the end are a
// fault. The graph views `bytes`, and `known` when given.
ReadResult readGraph(std::string_view bytes, const ReadLimits& limits = {},
                     const KnownClasses* known = nullptr);

}  // namespace hv::nrbf
