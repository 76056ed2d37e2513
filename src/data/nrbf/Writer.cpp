/*
 * Lays out stream records as bytes, either through Writer's buffer or straight into a string.
 * classMetadata builds the reusable part of a class record once, and classRecord later copies it
 * in after the object id. Strings take a short path through the buffer when they fit; otherwise
 * the buffer is flushed first and appendLengthPrefixed writes to the output directly.
 */
#include "data/nrbf/Writer.h"

#include "data/nrbf/Utf8.h"

namespace hv::nrbf {

namespace {

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 is written as AC
// 02, and 0 as a single zero byte.
void appendLength(std::string& out, uint32_t length) {
    while (length >= 0x80) {
        out.push_back(static_cast<char>((length & 0x7F) | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<char>(length));
}

void appendI32(std::string& out, int32_t v) {
    // The temporary Writer flushes in its destructor, so the four bytes are in `out` before this
    // returns.
    Writer(out).i32(v);
}

}  // namespace

void appendLengthPrefixed(std::string& out, std::string_view text) {
    size_t bad;
    if (isValidUtf8(text, bad)) {
        appendLength(out, static_cast<uint32_t>(text.size()));
        out.append(text);
        return;
    }
    // The length must be taken after the repair, since each replaced byte grows to three: "ab"
    // plus a stray FF is 5 bytes long, not 3.
    std::string clean;
    appendValidUtf8(clean, text);
    appendLength(out, static_cast<uint32_t>(clean.size()));
    out.append(clean);
}

std::string classMetadata(std::string_view className, const std::vector<MemberLayout>& members, bool system,
                          int32_t libraryId) {
    std::string out;
    appendLengthPrefixed(out, className);
    appendI32(out, static_cast<int32_t>(members.size()));
    // Names, kinds and extra information are three separate runs in the same member order, not one
    // group per member.
    for (const MemberLayout& m : members)
        appendLengthPrefixed(out, m.name);
    for (const MemberLayout& m : members)
        out.push_back(static_cast<char>(m.binary));
    for (const MemberLayout& m : members) {
        switch (m.binary) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                out.push_back(static_cast<char>(m.primitive));
                break;
            case BinaryType::SystemClass:
                appendLengthPrefixed(out, m.className);
                break;
            case BinaryType::Class:
                appendLengthPrefixed(out, m.className);
                appendI32(out, m.libraryId);
                break;
            default:
                break;
        }
    }
    if (!system) appendI32(out, libraryId);
    return out;
}

void Writer::header(int32_t rootId, int32_t headerId) {
    u8(static_cast<uint8_t>(RecordType::SerializedStreamHeader));
    i32(rootId);
    i32(headerId);
    i32(1);
    i32(0);
}

void Writer::library(int32_t id, std::string_view name) {
    u8(static_cast<uint8_t>(RecordType::BinaryLibrary));
    i32(id);
    string(name);
}

void Writer::objectString(int32_t id, std::string_view text) {
    u8(static_cast<uint8_t>(RecordType::BinaryObjectString));
    i32(id);
    string(text);
}

void Writer::nullRun(int32_t count) {
    // The shortest record is chosen: one byte for a single null, two bytes up to 255, five bytes
    // from 256.
    if (count == 1) {
        objectNull();
    } else if (count < 256) {
        u8(static_cast<uint8_t>(RecordType::ObjectNullMultiple256));
        u8(static_cast<uint8_t>(count));
    } else {
        u8(static_cast<uint8_t>(RecordType::ObjectNullMultiple));
        i32(count);
    }
}

void Writer::classArray(int32_t id, int32_t length, std::string_view elementClass, int32_t libraryId) {
    u8(static_cast<uint8_t>(RecordType::BinaryArray));
    i32(id);
    u8(static_cast<uint8_t>(BinaryArrayType::Single));
    i32(1);
    i32(length);
    u8(static_cast<uint8_t>(BinaryType::Class));
    string(elementClass);
    i32(libraryId);
}

void Writer::string(std::string_view text) {
    size_t bad;
    // Below 0x80 the length prefix is one byte, hence the size + 1.
    if (text.size() < 0x80 && text.size() + 1 <= kBuffer - used_ && isValidUtf8(text, bad)) {
        buffer_[used_++] = static_cast<char>(text.size());
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
        return;
    }
    // Bytes already buffered must reach out_ before the direct append, or the records would change
    // order.
    flush();
    appendLengthPrefixed(out_, text);
}

}  // namespace hv::nrbf
