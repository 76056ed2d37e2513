// Appends the records of a binary object-graph stream to a byte string. It writes what it is told,
// in the order it is told; which records a graph needs, and their ids, are the caller's business
// (RecordEncoder for reflected records).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/nrbf/Format.h"

namespace hv::nrbf {

// One member of a class record: its name and how its value is written.
struct MemberLayout {
    std::string name;
    BinaryType binary = BinaryType::Primitive;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    int32_t libraryId = 0;                          // Class
};

// The part of a class record after its object id, which is the same for every object of the class:
// name, member count, member names, member kinds and their extra information, and (for a class
// outside the runtime's own library) the library id.
std::string classMetadata(std::string_view className, const std::vector<MemberLayout>& members, bool system,
                          int32_t libraryId);

class Writer {
public:
    // Bytes are gathered in a small buffer and appended to `out` when it fills, on flush() and
    // when the writer goes.
    explicit Writer(std::string& out) : out_(out) {}
    ~Writer() { flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void header(int32_t rootId, int32_t headerId = -1);
    void library(int32_t id, std::string_view name);
    // A class record with its metadata (as made by classMetadata); the member values follow.
    void classRecord(int32_t id, std::string_view metadata, bool system) {
        u8(static_cast<uint8_t>(system ? RecordType::SystemClassWithMembersAndTypes
                                       : RecordType::ClassWithMembersAndTypes));
        i32(id);
        raw(metadata);
    }
    // An object of a class already written once in the stream (by the object `metadataId`).
    void classWithId(int32_t id, int32_t metadataId) {
        u8(static_cast<uint8_t>(RecordType::ClassWithId));
        i32(id);
        i32(metadataId);
    }
    void objectString(int32_t id, std::string_view text);
    void memberReference(int32_t id) {
        u8(static_cast<uint8_t>(RecordType::MemberReference));
        i32(id);
    }
    void objectNull() { u8(static_cast<uint8_t>(RecordType::ObjectNull)); }
    // `count` nulls in a row of array elements, as one record.
    void nullRun(int32_t count);
    // A one-dimensional array whose elements follow as records (references, nulls, objects).
    void classArray(int32_t id, int32_t length, std::string_view elementClass, int32_t libraryId);
    void messageEnd() { u8(static_cast<uint8_t>(RecordType::MessageEnd)); }

    // Inline values.
    void u8(uint8_t v) {
        if (used_ == kBuffer) flush();
        buffer_[used_++] = static_cast<char>(v);
    }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void i32(int32_t v) {
        if (used_ + 4 > kBuffer) flush();
        const auto u = static_cast<uint32_t>(v);
        buffer_[used_] = static_cast<char>(u);
        buffer_[used_ + 1] = static_cast<char>(u >> 8);
        buffer_[used_ + 2] = static_cast<char>(u >> 16);
        buffer_[used_ + 3] = static_cast<char>(u >> 24);
        used_ += 4;
    }
    void single(float v) { i32(static_cast<int32_t>(std::bit_cast<uint32_t>(v))); }
    // A length-prefixed string; malformed UTF-8 is written as U+FFFD.
    void string(std::string_view text);
    // Bytes as they are.
    void raw(std::string_view bytes) {
        if (bytes.size() > kBuffer - used_) {
            flush();
            if (bytes.size() > kBuffer / 2) {
                out_.append(bytes);
                return;
            }
        }
        std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    void flush() {
        out_.append(buffer_, used_);
        used_ = 0;
    }

private:
    static constexpr size_t kBuffer = 512;
    std::string& out_;
    size_t used_ = 0;
    char buffer_[kBuffer];
};

// Appends a length-prefixed string (7-bit length, then the UTF-8 bytes) to `out`.
void appendLengthPrefixed(std::string& out, std::string_view text);

}  // namespace hv::nrbf
