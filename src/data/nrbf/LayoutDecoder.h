// Decodes streams laid out exactly as a RecordEncoder writes them (its ids, its records in its
// order, its class metadata byte for byte) straight into the record, with no graph in between. It
// declines any other stream at the first byte that differs, and any stream the general path would
// note or refuse, so that the caller reads those with readGraph and RecordDecoder, which give the
// notes and the errors.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "data/nrbf/RecordDecoder.h"
#include "data/nrbf/RecordEncoder.h"

namespace hv::nrbf {

class LayoutDecoder {
public:
    // `encoder` must outlive the decoder; the limits are those the general path applies.
    LayoutDecoder(const RecordEncoder& encoder, const ReadLimits& readLimits,
                  const DecodeLimits& decodeLimits);

    // True when the whole of `bytes` was read into `record` (an instance of the root type, holding
    // its defaults). False when declined; `record` may then be partly filled.
    bool decode(std::string_view bytes, void* record) const;

private:
    using Kind = RecordEncoder::Kind;
    struct Field {
        Kind kind;
        int32_t offset;  // in the record, or -1: through the setter
        const FieldInfo* field;
        uint32_t plan;
    };
    struct Plan {
        const RecordEncoder::ClassPlan* source;
        std::string arrayTail;  // what follows the length of an array of these records
        // Found from the first record decoded: the same for every record of the type.
        std::unique_ptr<std::once_flag> placed = std::make_unique<std::once_flag>();
        mutable std::vector<Field> fields;
    };
    struct State;
    bool readRecord(State& st, uint32_t planIndex, char* self, int32_t id, uint32_t depth) const;
    bool readList(State& st, uint32_t planIndex, void* owner, const FieldInfo& field, int32_t id,
                  uint32_t depth) const;
    bool readArray(State& st, uint32_t planIndex, void* owner, const FieldInfo& field, int32_t id,
                   int32_t count, uint32_t depth) const;

    const RecordEncoder& encoder_;
    std::string prefix_;  // header and library records
    std::vector<Plan> plans_;
    size_t maxBytes_ = 0;
    DecodeLimits decodeLimits_;
    bool usable_ = false;
};

}  // namespace hv::nrbf
