/*
 * Checks a stream against the one layout the encoder would produce and fills the record on the
 * way, giving up at the first difference. The constructor prepares the constant byte sequences;
 * decode compares the prefix, reads the root record and then works through a queue. Each list
 * passes through that queue in up to three steps: list object, array of references, element
 * records. Ids are not looked up but predicted by a counter in State, so the order in which ids
 * are taken and steps are queued must stay the encoder's order.
 */
#include "data/nrbf/LayoutDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "data/nrbf/Utf8.h"
#include "data/nrbf/Writer.h"

namespace hv::nrbf {

namespace {

// Sizes the per-plan arrays in State; the constructor leaves the decoder unusable when an encoder
// has more class or enumeration plans, so a plan index stays within them.
constexpr size_t kMaxPlans = 16;
constexpr size_t kMaxPending = 32;

constexpr uint8_t tag(RecordType t) {
    return static_cast<uint8_t>(t);
}

}  // namespace

// The cursor, the id counter and the work queue of a single decode call. It lives on that call's
// stack, which lets decode be const and keep nothing between calls.
struct LayoutDecoder::State {
    const uint8_t* p;
    const uint8_t* end;
    int32_t nextId = RecordEncoder::kLibraryId + 1;
    // The id of the first object of each class, list and enumeration, as the encoder keeps them.
    int32_t firstClass[kMaxPlans] = {};
    // Zero means that no object of that plan has been met yet; classHeader relies on it.
    int32_t firstList[kMaxPlans] = {};
    int32_t firstEnum[kMaxPlans] = {};
    enum class Step : uint8_t { List, Array, Records };
    struct Pending {
        Step step;
        uint32_t plan;
        void* owner;  // the record holding the list
        const FieldInfo* field;
        int32_t id;      // List, Array: the object's id; Records: the first element's
        int32_t count;   // Array, Records
        uint32_t depth;  // of the records that hold the list
    };
    // Entries are not removed as they are worked off, so the capacity bounds the whole stream. A
    // list with elements uses three entries, so ten such lists take 30 of the 32, and an eleventh
    // makes push decline.
    Pending pending[kMaxPending];
    size_t queued = 0;

    size_t left() const { return static_cast<size_t>(end - p); }
    bool u8(uint8_t& v) {
        if (p == end) return false;
        v = *p++;
        return true;
    }
    // Moves on only when the byte matches; a mismatch and the end of the stream look the same to
    // the caller, which declines either way.
    bool expect(uint8_t b) {
        if (p == end || *p != b) return false;
        ++p;
        return true;
    }
    // Put together byte by byte, so neither the host's byte order nor the alignment of p matters.
    bool i32(int32_t& v) {
        if (left() < 4) return false;
        v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        p += 4;
        return true;
    }
    bool expectI32(int32_t v) {
        int32_t got = 0;
        return i32(got) && got == v;
    }
    bool expectBytes(std::string_view s) {
        if (left() < s.size() || std::memcmp(p, s.data(), s.size()) != 0) return false;
        p += s.size();
        return true;
    }
    // A length-prefixed string of well-formed UTF-8, the lengths taken as the general reader takes them.
    bool text(std::string_view& out) {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = 0;
            // Four bytes give 28 bits, so the fifth may add only three more. A continuation bit
            // there also makes the byte larger than 7, which ends the loop after five bytes at
            // most.
            if (!u8(b) || (i == 4 && b > 0x07)) return false;
            length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        // Must come before the view is made, since the length is whatever the stream claims.
        if (length > left()) return false;
        out = std::string_view(reinterpret_cast<const char*>(p), length);
        size_t bad = 0;
        if (!isValidUtf8(out, bad)) return false;
        p += length;
        return true;
    }
    // A class record in full the first time, an object of a class already met after that.
    bool classHeader(int32_t id, int32_t& first, std::string_view metadata, bool system) {
        // With first still 0 the full metadata must follow, and the id is remembered. Later
        // objects of the plan must be a ClassWithId record that names that remembered id.
        if (first == 0) {
            if (!expect(tag(system ? RecordType::SystemClassWithMembersAndTypes
                                   : RecordType::ClassWithMembersAndTypes)) ||
                !expectI32(id) || !expectBytes(metadata))
                return false;
            first = id;
            return true;
        }
        return expect(tag(RecordType::ClassWithId)) && expectI32(id) && expectI32(first);
    }
    bool push(const Pending& e) {
        // A full queue is no error: decode returns false and the caller takes the general path.
        if (queued == kMaxPending) return false;
        pending[queued++] = e;
        return true;
    }
};

LayoutDecoder::LayoutDecoder(const RecordEncoder& encoder, const ReadLimits& readLimits,
                             const DecodeLimits& decodeLimits)
    : encoder_(encoder), decodeLimits_(decodeLimits) {
    // Returning here leaves usable_ false, so decode declines whatever it is given.
    if (!encoder.ok() || encoder.classPlans().empty() || encoder.classPlans().size() > kMaxPlans ||
        encoder.enumPlans().size() > kMaxPlans)
        return;
    {
        Writer w(prefix_);
        w.header(RecordEncoder::kRootId);
        w.library(RecordEncoder::kLibraryId, encoder.library());
    }
    for (const RecordEncoder::ClassPlan& c : encoder.classPlans()) {
        // Plans are added in the encoder's order, so a plan number from the encoder indexes plans_
        // as well.
        Plan p;
        p.source = &c;
        {
            Writer w(p.arrayTail);
            w.u8(static_cast<uint8_t>(BinaryType::Class));
            w.string(c.type->name());
            w.i32(RecordEncoder::kLibraryId);
        }
        plans_.push_back(std::move(p));
    }
    // Every record and every value of such a stream takes a byte at least, so a stream no longer
    // than the smallest cap cannot pass any of them.
    maxBytes_ = std::min<size_t>({readLimits.maxBytes, readLimits.maxRecords, readLimits.maxSlots});
    usable_ = true;
}

bool LayoutDecoder::readRecord(State& st, uint32_t planIndex, char* self, int32_t id, uint32_t depth) const {
    const Plan& plan = plans_[planIndex];
    // The members' places can only be worked out with a real instance at hand. call_once lets
    // several threads decode at once: one fills the fields and the others wait for it.
    std::call_once(*plan.placed, [&] {
        for (const RecordEncoder::Member& m : plan.source->members) {
            Field f{m.kind, -1, m.field, m.plan};
            // Enumerations and lists keep offset -1; the others get the distance from the record's
            // start when the field can give an address, and go through the setter when it cannot.
            if (m.kind != Kind::Enum && m.kind != Kind::RecordList && m.field->address)
                f.offset = static_cast<int32_t>(static_cast<char*>(m.field->address(self)) - self);
            plan.fields.push_back(f);
        }
    });
    if (!st.classHeader(id, st.firstClass[planIndex], plan.source->metadata, false)) return false;
    for (const Field& f : plan.fields) {
        switch (f.kind) {
            case Kind::Bool: {
                uint8_t b = 0;
                if (!st.u8(b)) return false;
                if (f.offset >= 0)
                    *reinterpret_cast<bool*>(self + f.offset) = b != 0;
                else if (!f.field->set(self, Value(b != 0)))
                    return false;
                break;
            }
            case Kind::Int32: {
                int32_t v = 0;
                if (!st.i32(v)) return false;
                if (f.offset >= 0)
                    *reinterpret_cast<int32_t*>(self + f.offset) = v;
                else if (!f.field->set(self, Value(v)))
                    return false;
                break;
            }
            case Kind::Single: {
                int32_t bits = 0;
                if (!st.i32(bits)) return false;
                const auto v = std::bit_cast<float>(bits);
                if (f.offset >= 0)
                    *reinterpret_cast<float*>(self + f.offset) = v;
                else if (!f.field->set(self, Value(v)))
                    return false;
                break;
            }
            case Kind::String: {
                uint8_t t = 0;
                if (!st.u8(t)) return false;
                std::string_view text;
                if (t == tag(RecordType::BinaryObjectString)) {
                    // A string takes an id only when it is written as a record; a null takes none
                    // and leaves the text empty, so the field becomes an empty string.
                    if (!st.expectI32(st.nextId++) || !st.text(text)) return false;
                } else if (t != tag(RecordType::ObjectNull)) {
                    return false;
                }
                if (f.offset >= 0)
                    reinterpret_cast<std::string*>(self + f.offset)->assign(text);
                else if (!f.field->set(self, Value(std::string(text))))
                    return false;
                break;
            }
            case Kind::Enum: {
                // An enumeration value takes its id from the same counter but is written with it
                // negated: with nextId at 7 the stream must hold -7, and the next object gets 8.
                const int32_t enumId = -(st.nextId++);
                int32_t v = 0;
                if (!st.classHeader(enumId, st.firstEnum[f.plan], encoder_.enumPlans()[f.plan].metadata,
                                    false) ||
                    !st.i32(v) || !f.field->set(self, Value(v)))
                    return false;
                break;
            }
            case Kind::RecordList: {
                // Only the reference stands here. The list itself is queued, because its object
                // follows later in the stream, after the records read before its turn.
                const int32_t listId = st.nextId++;
                if (!st.expect(tag(RecordType::MemberReference)) || !st.expectI32(listId) ||
                    !st.push({State::Step::List, f.plan, self, f.field, listId, 0, depth}))
                    return false;
                break;
            }
        }
    }
    return true;
}

bool LayoutDecoder::readList(State& st, uint32_t planIndex, void* owner, const FieldInfo& field, int32_t id,
                             uint32_t depth) const {
    if (!st.classHeader(id, st.firstList[planIndex], plans_[planIndex].source->listMetadata, true))
        return false;
    // The array's id is taken now, as the reference to it is part of the list object, although the
    // array is read in a later step.
    const int32_t arrayId = st.nextId++;
    int32_t size = 0, version = 0;
    if (!st.expect(tag(RecordType::MemberReference)) || !st.expectI32(arrayId) || !st.i32(size) ||
        !st.i32(version) || size < 0)
        return false;
    return st.push({State::Step::Array, planIndex, owner, &field, arrayId, size, depth});
}

bool LayoutDecoder::readArray(State& st, uint32_t planIndex, void* owner, const FieldInfo& field, int32_t id,
                              int32_t count, uint32_t depth) const {
    // One dimension whose length equals the list's size is required, so an array with spare room
    // behind its elements is declined.
    if (!st.expect(tag(RecordType::BinaryArray)) || !st.expectI32(id) ||
        !st.expect(static_cast<uint8_t>(BinaryArrayType::Single)) || !st.expectI32(1) ||
        !st.expectI32(count) || !st.expectBytes(plans_[planIndex].arrayTail))
        return false;
    // Each element is a five-byte reference; the general path refuses too long or too deep a list.
    const auto n = static_cast<uint32_t>(count);
    // Tested before the list is resized, so a huge count costs no memory: 1000 elements need 5000
    // bytes still ahead. The product is taken in 64 bits so that it cannot wrap.
    if (n > decodeLimits_.maxListLength || uint64_t{n} * 5 > st.left() ||
        (n > 0 && depth + 1 > decodeLimits_.maxDepth))
        return false;
    // The elements' ids must run on without a gap, which is why the queued step needs just the
    // first one.
    const int32_t first = st.nextId;
    for (uint32_t i = 0; i < n; ++i)
        if (!st.expect(tag(RecordType::MemberReference)) || !st.expectI32(st.nextId++)) return false;
    // Resized once, before an element is read, so the element addresses that nested lists queue as
    // their owner are not moved by this list growing again.
    field.resize(owner, n);
    return n == 0 || st.push({State::Step::Records, planIndex, owner, &field, first, count, depth + 1});
}

bool LayoutDecoder::decode(std::string_view bytes, void* record) const {
    if (!usable_ || bytes.size() > maxBytes_) return false;
    State st;
    st.p = reinterpret_cast<const uint8_t*>(bytes.data());
    st.end = st.p + bytes.size();
    if (!st.expectBytes(prefix_) || !readRecord(st, 0, static_cast<char*>(record), RecordEncoder::kRootId, 0))
        return false;
    // The pending objects in the order the encoder queued them.
    for (size_t next = 0; next < st.queued; ++next) {
        // The steps below append to the queue while it is being worked off, and the loop condition
        // picks the new entries up.
        const State::Pending e = st.pending[next];
        bool ok = true;
        switch (e.step) {
            case State::Step::List:
                ok = readList(st, e.plan, e.owner, *e.field, e.id, e.depth);
                break;
            case State::Step::Array:
                ok = readArray(st, e.plan, e.owner, *e.field, e.id, e.count, e.depth);
                break;
            case State::Step::Records:
                for (int32_t i = 0; ok && i < e.count; ++i)
                    ok = readRecord(st, e.plan,
                                    static_cast<char*>(e.field->addressAt(e.owner, static_cast<size_t>(i))),
                                    e.id + i, e.depth);
                break;
        }
        if (!ok) return false;
    }
    // Bytes after the end record decline the stream too, as the general reader refuses them.
    return st.expect(tag(RecordType::MessageEnd)) && st.p == st.end;
}

}  // namespace hv::nrbf
