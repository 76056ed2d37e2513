/*
 * Reads a stream front to back into a Graph, or stops at the first problem with a message and a
 * byte offset. Reader::run takes the header and the top-level records; readClass and readArray
 * fetch nested values through readValue, which calls back into them one level deeper. Objects are
 * registered under their ids before their contents are read, references stay plain ids, and
 * resolve turns them into indexes after the end record, so a reference may come before its object.
 * KnownClasses parses class metadata beforehand, letting the reader match it with one comparison.
 */
#include "data/nrbf/Reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "data/nrbf/IdMap.h"
#include "data/nrbf/Utf8.h"

namespace hv::nrbf {

std::string ReadError::message() const {
    return "at byte " + std::to_string(offset) + ": " + what;
}

namespace {

// Takes 64 signed bits, so counts, ids and limits of different widths can share it.
std::string num(int64_t v) {
    return std::to_string(v);
}

std::string recordName(uint8_t type) {
    std::string_view name = recordTypeName(type);
    // A kind without a name is shown by its number, for example "an unknown record kind (40)".
    if (name == "unknown") return "an unknown record kind (" + num(type) + ")";
    return (name[0] == 'O' ? "an " : "a ") + std::string(name) + " record";
}

// The `size` (1, 2, 4 or 8) bytes at `p` as a little-endian number.
inline uint64_t loadLittleEndian(const uint8_t* p, int size) {
    // On a little-endian host the bytes are already in order and a plain load will do. memcpy is
    // used because p may have any alignment.
    if constexpr (std::endian::native == std::endian::little) {
        switch (size) {
            case 1:
                return p[0];
            case 2: {
                uint16_t v;
                std::memcpy(&v, p, 2);
                return v;
            }
            case 4: {
                uint32_t v;
                std::memcpy(&v, p, 4);
                return v;
            }
            // Stands for size 8 and loads that many bytes whatever size says, so callers must pass
            // only 1, 2, 4 or 8.
            default: {
                uint64_t v;
                std::memcpy(&v, p, 8);
                return v;
            }
        }
    } else {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= static_cast<uint64_t>(p[i]) << (8 * i);
        return v;
    }
}

// A fixed-size primitive value at `p`, known to be there in full (`avail` bytes are).
inline void fixedValue(const uint8_t* p, size_t avail, PrimitiveType type, int size, size_t offset,
                       Slot& out) {
    uint64_t v;
    // With eight bytes available one load serves every size and the mask cuts off what belongs to
    // the next values: for an Int16 stored as 34 12 the mask 0xffff leaves 0x1234. Closer to the
    // end of the stream that load would run past it, so the exact size is read instead.
    if (std::endian::native == std::endian::little && avail >= 8) {
        static constexpr uint64_t kMask[9] = {0, 0xff, 0xffff, 0, 0xffffffff, 0, 0, 0, ~uint64_t{0}};
        std::memcpy(&v, p, 8);
        v &= kMask[size];
    } else {
        v = loadLittleEndian(p, size);
    }
    out.kind = SlotKind::Primitive;
    out.type = type;
    out.object = 0;
    out.offset = static_cast<uint32_t>(offset);
    out.bits = v;
}

// Makes room for `more` elements; the room doubles, so many small records still cost linear time.
template <class V>
void makeRoom(V& v, size_t more) {
    // Reserving just what is needed would move the whole vector for nearly every record. With 10
    // elements in a full vector and 3 more to come, room is made for 20 and not for 13.
    if (v.capacity() - v.size() < more) v.reserve(std::max(v.capacity() * 2, v.size() + more));
}

// Allows digits, signs and the point only, so an empty text, blanks and an exponent such as 1E5
// are refused.
bool isDecimalText(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')) return false;
    return true;
}

}  // namespace

// Holds the cursor, the id maps and the counters of one read and fills the private tables of the
// Graph it was given. Its methods return false once an error has been recorded, and callers pass
// that on at once, so the first error is the one reported.
class Reader {
public:
    Reader(std::string_view bytes, const ReadLimits& limits, Graph& graph, ReadError& error,
           const KnownClasses* known)
        : data_(reinterpret_cast<const uint8_t*>(bytes.data())),
          size_(bytes.size()),
          limits_(limits),
          graph_(graph),
          error_(error),
          known_(known && known->size() > 0 ? known : nullptr) {
        // Decimal values are stored as a place in these bytes, so the graph needs the view to give
        // their text back.
        graph_.bytes_ = bytes;
        // Room for the usual streams at once (every value takes at least a byte, an object more);
        // larger ones grow as they are read.
        graph_.objects_.reserve(std::min<size_t>(bytes.size() / 32 + 8, 4096));
        graph_.classes_.reserve(4);
        graph_.slots_.reserve(std::min<size_t>(bytes.size() / 4, 16384));
    }

    bool run();

private:
    // KnownClasses::add calls readClassMetadata directly and checks pos_ afterwards.
    friend class KnownClasses;
    // What is being read, for messages: the member of a class, or the element of an array.
    struct Context {
        // A negative classIndex or element means not inside one; fail looks at the class first and
        // at the element only when there is no class.
        int64_t classIndex = -1;
        uint32_t member = 0;
        int32_t arrayId = 0;
        int64_t element = -1;
    };
    // Puts the outer context back on every way out of readClass and readArray, so that after a
    // nested record an error is again reported against the outer member or element.
    struct ContextGuard {
        explicit ContextGuard(Context& c) : ref(c), saved(c) {}
        ~ContextGuard() { ref = saved; }
        Context& ref;
        Context saved;
    };

    // Cannot wrap, because pos_ is moved only after a check that the bytes are there.
    size_t left() const { return size_ - pos_; }
    bool fail(size_t at, std::string what);
    bool ends(size_t at, size_t needed, std::string_view what);
    bool u8(uint8_t& v, std::string_view what);
    bool i32(int32_t& v, std::string_view what);
    bool fixed(size_t n, uint64_t& bits, std::string_view what);
    bool lps(std::string_view& out, std::string_view what);
    bool countRecord(size_t at);
    bool countSlots(uint64_t n, size_t at);

    bool readHeader();
    bool readLibrary(size_t at);
    bool readMemberType(MemberType& t, std::string_view ownerKind, std::string_view ownerName);
    bool readClassMetadata(size_t at, ClassInfo& c);
    bool useKnownMetadata(ClassInfo& c);
    bool readClass(RecordType type, size_t at, uint32_t depth, uint32_t& index);
    bool readString(size_t at, uint32_t& index);
    bool readArray(RecordType type, size_t at, uint32_t depth, uint32_t& index);
    bool readPrimitive(PrimitiveType type, Slot& out);
    bool readValue(Slot& out, uint32_t depth, bool inArray, uint32_t& nullRun);
    bool defineObject(int32_t id, size_t at, uint32_t& index);
    bool resolve();

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    const ReadLimits& limits_;
    Graph& graph_;
    ReadError& error_;
    const KnownClasses* known_;
    Context ctx_;
    int32_t rootId_ = 0;
    uint64_t slotCount_ = 0;
    // Stream object id to index in the graph's objects; it also finds ids defined twice.
    IdMap objectIds_;
    // Id of an object whose record carried class metadata, to the index of that class. Objects
    // written as ClassWithId are not entered, so a reuse has to name the object that declared the
    // class.
    IdMap classIds_;
    IdMap libraryIds_;
    // One per nesting depth: the elements of the array being read (each on its own, so that
    // adding depths leaves the outer arrays' buffers where they are).
    std::vector<std::unique_ptr<std::vector<Slot>>> scratch_;
};

// Returns false in all cases so that a caller can write "return fail(...)". The context is added
// here, at the moment of failure, before the guards restore the outer one, so the message names
// the innermost member or element.
bool Reader::fail(size_t at, std::string what) {
    error_.offset = at;
    error_.what = std::move(what);
    if (ctx_.classIndex >= 0) {
        const ClassInfo& c = graph_.classes_[static_cast<size_t>(ctx_.classIndex)];
        error_.what += " (in member '" + std::string(graph_.memberNames(c)[ctx_.member]) + "' of class " +
                       std::string(c.name) + ")";
    } else if (ctx_.element >= 0) {
        error_.what += " (in element " + num(ctx_.element) + " of array " + num(ctx_.arrayId) + ")";
    }
    return false;
}

// Counts the bytes left from `at`, where the item starts, and not from the cursor. A length prefix
// cut off after two bytes is reported as 3 bytes needed, 2 left.
bool Reader::ends(size_t at, size_t needed, std::string_view what) {
    return fail(at, "the stream ends inside " + std::string(what) + ": " + num(static_cast<int64_t>(needed)) +
                        " bytes needed, " + num(static_cast<int64_t>(size_ - at)) + " left");
}

bool Reader::u8(uint8_t& v, std::string_view what) {
    if (left() < 1) return ends(pos_, 1, what);
    v = data_[pos_++];
    return true;
}

// Little-endian, with n being 1, 2, 4 or 8 as loadLittleEndian demands; the cursor stays put when
// the bytes are not there.
bool Reader::fixed(size_t n, uint64_t& bits, std::string_view what) {
    if (left() < n) return ends(pos_, n, what);
    bits = loadLittleEndian(data_ + pos_, static_cast<int>(n));
    pos_ += n;
    return true;
}

bool Reader::i32(int32_t& v, std::string_view what) {
    uint64_t bits = 0;
    if (!fixed(4, bits, what)) return false;
    // Goes through the unsigned type to keep the bit pattern: FF FF FF FF becomes -1.
    v = static_cast<int32_t>(static_cast<uint32_t>(bits));
    return true;
}

// Reads a length in groups of seven bits, lowest group first, and then that many bytes of UTF-8.
// The result is a view into the stream, with no copy, and may be empty.
bool Reader::lps(std::string_view& out, std::string_view what) {
    const size_t at = pos_;
    uint32_t length = 0;
    for (int i = 0;; ++i) {
        if (left() < 1) return ends(at, static_cast<size_t>(i + 1), what);
        uint8_t b = data_[pos_++];
        // The fifth group starts at bit 28, so a value above 7 would reach past bit 30. It also
        // catches a continuation bit, which keeps the loop to five bytes.
        if (i == 4 && b > 0x07)
            return fail(at, "the length of " + std::string(what) + " does not fit in 31 bits");
        // The bytes 80 01 give 0 from the first and 1 shifted by 7 from the second, a length of
        // 128.
        length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
    }
    if (length > left())
        return fail(at, std::string(what) + " of " + num(length) +
                            " bytes runs past the end of the stream (" + num(static_cast<int64_t>(left())) +
                            " bytes left)");
    out = std::string_view(reinterpret_cast<const char*>(data_ + pos_), length);
    size_t bad = 0;
    // The cursor still stands at the first byte of the text, so adding `bad` gives the place of
    // the faulty byte in the whole stream.
    if (!isValidUtf8(out, bad)) return fail(pos_ + bad, std::string(what) + " is not well-formed UTF-8");
    pos_ += length;
    return true;
}

// Called when the kind byte has been read and before the record's contents, so the record over the
// limit is not read at all.
bool Reader::countRecord(size_t at) {
    if (++graph_.records_ > limits_.maxRecords)
        return fail(at, "the stream holds more than " + num(limits_.maxRecords) + " records");
    return true;
}

// Called before the slots are stored, so the limit also holds back the memory they would take. The
// sum spans the whole stream, not one object.
bool Reader::countSlots(uint64_t n, size_t at) {
    slotCount_ += n;
    if (slotCount_ > limits_.maxSlots)
        return fail(
            at, "the stream holds more than " + num(limits_.maxSlots) + " member values and array elements");
    return true;
}

bool Reader::readHeader() {
    if (size_ == 0) return fail(0, "the stream is empty");
    if (data_[0] != static_cast<uint8_t>(RecordType::SerializedStreamHeader))
        return fail(0, "not an object stream: it starts with " + recordName(data_[0]) +
                           ", not a SerializedStreamHeader record");
    pos_ = 1;
    // The header is counted as the first record here, since it does not pass through countRecord.
    graph_.records_ = 1;
    int32_t headerId = 0, major = 0, minor = 0;
    if (!i32(rootId_, "the header record") || !i32(headerId, "the header record") ||
        !i32(major, "the header record") || !i32(minor, "the header record"))
        return false;
    // The kind byte is at 0, the root id at 1, the header id at 5, the major version at 9 and the
    // minor at 13, hence the offset 9 in the message. The header id is read to get past it and is
    // not checked.
    if (major != 1 || minor != 0)
        return fail(9,
                    "the stream has format version " + num(major) + "." + num(minor) + "; only 1.0 is known");
    return true;
}

bool Reader::readLibrary(size_t at) {
    int32_t id = 0;
    std::string_view name;
    if (!i32(id, "a BinaryLibrary record") || !lps(name, "a library name")) return false;
    // The value stored is the position the library is about to get, so the insertion has to come
    // before emplace_back.
    if (!libraryIds_.insert(id, static_cast<uint32_t>(graph_.libraries_.size())))
        return fail(at, "library id " + num(id) + " is declared twice");
    graph_.libraries_.emplace_back(id, name);
    return true;
}

// The extra information that follows the kinds of all members: a primitive type, a class name, or
// a class name and its library.
bool Reader::readMemberType(MemberType& t, std::string_view ownerKind, std::string_view ownerName) {
    switch (t.binary) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: {
            const size_t at = pos_;
            uint8_t p = 0;
            if (!u8(p, "the primitive type of a member")) return false;
            // Checked before the cast, so the types kept for members and elements are ones that
            // readPrimitive can read.
            if (!isValuePrimitive(p))
                return fail(at, std::string(ownerKind) + " " + std::string(ownerName) +
                                    " has primitive type " + num(p) +
                                    ", which is not a value type of the stream");
            t.primitive = static_cast<PrimitiveType>(p);
            return true;
        }
        case BinaryType::SystemClass:
            return lps(t.className, "the class name of a member");
        case BinaryType::Class:
            return lps(t.className, "the class name of a member") &&
                   i32(t.libraryId, "the library id of a member's class");
        // The String, Object, ObjectArray and StringArray kinds have no further information, so
        // nothing is consumed for them.
        default:
            return true;
    }
}

// Appends an object holding only its id and offset, and gives back its index. Callers fill in the
// rest through that index and not through a pointer, because objects_ may move when nested objects
// are added.
bool Reader::defineObject(int32_t id, size_t at, uint32_t& index) {
    index = static_cast<uint32_t>(graph_.objects_.size());
    // Since the id is entered before the contents are read, an object nested inside this one
    // cannot take the same id either.
    if (!objectIds_.insert(id, index)) {
        size_t first = graph_.objects_[*objectIds_.find(id)].offset;
        return fail(at, "object id " + num(id) + " is defined twice (first at byte " +
                            num(static_cast<int64_t>(first)) + ")");
    }
    GraphObject o;
    o.id = id;
    o.offset = static_cast<uint32_t>(at);
    graph_.objects_.push_back(o);
    return true;
}

// Name, member names, member kinds and their extra information, and for a class outside the
// runtime's library its library id: the part of a class record that is the same for every object.
bool Reader::readClassMetadata(size_t at, ClassInfo& c) {
    int32_t count = 0;
    if (!lps(c.name, "a class name") || !i32(count, "the member count of a class record")) return false;
    // A member takes at least a name byte and a kind byte here, and a byte for its value.
    if (count < 0 || static_cast<uint64_t>(count) * 3 > left())
        return fail(at, "class " + std::string(c.name) + " declares " + num(count) + " members, which " +
                            (count < 0 ? std::string("is negative") : "the bytes left cannot hold"));
    // Names and types are appended in step, so this one index is the start in both tables.
    c.firstMember = static_cast<uint32_t>(graph_.memberNames_.size());
    c.memberCount = static_cast<uint32_t>(count);
    makeRoom(graph_.memberNames_, c.memberCount);
    makeRoom(graph_.memberTypes_, c.memberCount);
    for (int32_t i = 0; i < count; ++i) {
        std::string_view name;
        if (!lps(name, "a member name")) return false;
        graph_.memberNames_.push_back(name);
    }
    // The stream gives all names, then all kinds, then the extra information member by member, so
    // three passes are needed. A class with an Int32 and a String has two names, two kind bytes
    // and a single primitive type byte.
    for (int32_t i = 0; i < count; ++i) {
        const size_t kindAt = pos_;
        uint8_t b = 0;
        if (!u8(b, "the member kinds of a class record")) return false;
        // Tested on the raw number, so that the enumeration never holds a kind the later switches
        // do not know.
        if (b > static_cast<uint8_t>(BinaryType::PrimitiveArray))
            return fail(kindAt, "member '" + std::string(graph_.memberNames_[c.firstMember + i]) +
                                    "' of class " + std::string(c.name) + " has kind " + num(b) +
                                    ", which is not a member kind");
        MemberType t;
        t.binary = static_cast<BinaryType>(b);
        graph_.memberTypes_.push_back(t);
    }
    for (int32_t i = 0; i < count; ++i)
        if (!readMemberType(graph_.memberTypes_[c.firstMember + i], "class", c.name)) return false;
    // A class of the runtime's library has no library id in the stream; reading one would eat the
    // first four bytes of the values.
    return c.system || i32(c.libraryId, "the library id of a class record");
}

// When the metadata ahead is byte for byte one of the known classes', takes it from there instead
// of reading it again; the names still view the stream's own bytes.
bool Reader::useKnownMetadata(ClassInfo& c) {
    // Answering false consumes nothing, so readClass can go on to parse the metadata in the
    // ordinary way.
    if (!known_) return false;
    for (size_t k = 0; k < known_->entries_.size(); ++k) {
        const KnownClasses::Entry& e = known_->entries_[k];
        const std::string& bytes = *e.bytes;
        // The system flag must agree as well, because it decides whether the metadata ends in a
        // library id. The length test keeps memcmp inside the stream.
        if (e.system != c.system || bytes.size() > left() ||
            std::memcmp(data_ + pos_, bytes.data(), bytes.size()) != 0)
            continue;
        c.name = e.name;
        c.libraryId = e.libraryId;
        c.known = static_cast<int32_t>(k);
        c.memberCount = static_cast<uint32_t>(e.names.size());
        // These point into the KnownClasses entry, which must therefore live as long as the graph.
        // firstMember stays 0, as nothing was added to the graph's own tables.
        c.knownNames = e.names.data();
        c.knownTypes = e.types.data();
        pos_ += bytes.size();
        return true;
    }
    return false;
}

// Reads a class record and its member values, and sets `index` only on success. Metadata comes
// either from an earlier class record, for ClassWithId, or from this one; then the object is
// registered, its slots are set aside in one block and the members are filled in order.
bool Reader::readClass(RecordType type, size_t at, uint32_t depth, uint32_t& index) {
    // Nested values recurse through readValue, so this limit is what keeps a deeply nested stream
    // from exhausting the call stack.
    if (depth > limits_.maxDepth) return fail(at, "records are nested deeper than " + num(limits_.maxDepth));
    ContextGuard guard(ctx_);
    int32_t id = 0;
    uint32_t classIndex = 0;
    if (type == RecordType::ClassWithId) {
        int32_t metadataId = 0;
        if (!i32(id, "a ClassWithId record") || !i32(metadataId, "a ClassWithId record")) return false;
        std::optional<uint32_t> c = classIds_.find(metadataId);
        if (!c)
            return fail(at, "object " + num(id) + " reuses the class of object " + num(metadataId) +
                                ", which no earlier class record declared");
        classIndex = *c;
    } else {
        if (!i32(id, "a class record")) return false;
        ClassInfo c;
        c.objectId = id;
        c.system = type == RecordType::SystemClassWithMembersAndTypes;
        if (!useKnownMetadata(c) && !readClassMetadata(at, c)) return false;
        // On both ways of getting metadata the library id is its last four bytes, so pos_ - 4 is
        // where it starts. The library has to be declared before the class that names it.
        if (!c.system && !libraryIds_.find(c.libraryId))
            return fail(pos_ - 4, "class " + std::string(c.name) + " names library id " + num(c.libraryId) +
                                      ", which no earlier BinaryLibrary record declared");
        classIndex = static_cast<uint32_t>(graph_.classes_.size());
        graph_.classes_.push_back(c);
    }
    uint32_t objectIndex = 0;
    if (!defineObject(id, at, objectIndex)) return false;
    // Cannot meet a duplicate, because defineObject has already refused an id seen before and the
    // ids here are a part of those.
    if (type != RecordType::ClassWithId) classIds_.insert(id, classIndex);
    graph_.objects_[objectIndex].kind = ObjectKind::Class;
    graph_.objects_[objectIndex].classIndex = classIndex;

    const ClassInfo info = graph_.classes_[classIndex];  // the vectors grow while members are read
    // Every member value takes at least one byte, so the bytes left back the values' room.
    if (info.memberCount > left())
        return fail(at, "object " + num(id) + " of class " + std::string(info.name) + " needs " +
                            num(info.memberCount) + " member values, which the bytes left cannot hold");
    // Comes before the resize, so an object over the limit takes no memory.
    if (!countSlots(info.memberCount, at)) return false;
    const size_t first = graph_.slots_.size();
    makeRoom(graph_.slots_, info.memberCount);
    // The whole block is claimed before a member is read, which keeps it in one piece: if an
    // object with 3 members gets slots 10 to 12, an object nested in it starts at 13.
    graph_.slots_.resize(first + info.memberCount);
    graph_.objects_[objectIndex].firstSlot = static_cast<uint32_t>(first);
    graph_.objects_[objectIndex].slotCount = info.memberCount;
    // Set only now, when the members come next; errors above belong to the outer context, the
    // member or element that holds this object.
    ctx_.classIndex = classIndex;
    ctx_.element = -1;
    for (uint32_t i = 0; i < info.memberCount;) {
        {
            // A run of fixed-size primitives, read with the place and the tables held locally: nothing
            // in a run can fail or grow them.
            const MemberType* types =
                info.knownTypes ? info.knownTypes : graph_.memberTypes_.data() + info.firstMember;
            Slot* out = graph_.slots_.data() + first;
            size_t pos = pos_;
            for (; i < info.memberCount; ++i) {
                const MemberType& t = types[i];
                const int size = t.binary == BinaryType::Primitive ? primitiveSize(t.primitive) : 0;
                // Stops at the first member that is not of fixed size, and also at one whose bytes
                // are cut off; the second kind is left to readPrimitive below, which reports it.
                if (size == 0 || size_ - pos < static_cast<size_t>(size)) break;
                fixedValue(data_ + pos, size_ - pos, t.primitive, size, pos, out[i]);
                pos += static_cast<size_t>(size);
            }
            // The run worked on a local copy of the cursor, so it has to be stored before the
            // other methods read on.
            pos_ = pos;
            if (i == info.memberCount) break;
        }
        // Names the member for messages; the fast run above needs no such note.
        ctx_.member = i;
        // By index: nested records grow the tables.
        const MemberType& t =
            info.knownTypes ? info.knownTypes[i] : graph_.memberTypes_[info.firstMember + i];
        if (t.binary == BinaryType::Primitive) {
            // The value can go straight into its slot, since reading a primitive adds nothing to
            // slots_.
            if (!readPrimitive(t.primitive, graph_.slots_[first + i])) return false;
        } else {
            Slot s;
            uint32_t run = 0;
            // Read into a local first: a nested record may grow slots_ and move it, which would
            // leave a reference to the slot dangling. The run stays 0, because readValue refuses
            // runs of nulls outside arrays.
            if (!readValue(s, depth + 1, false, run)) return false;
            graph_.slots_[first + i] = s;
        }
        ++i;
    }
    index = objectIndex;
    return true;
}

// A string has no members or elements, so it needs no depth and no context. Its text stays a view
// of the stream.
bool Reader::readString(size_t at, uint32_t& index) {
    int32_t id = 0;
    std::string_view text;
    if (!i32(id, "a BinaryObjectString record") || !lps(text, "a string")) return false;
    if (!defineObject(id, at, index)) return false;
    graph_.objects_[index].kind = ObjectKind::String;
    graph_.objects_[index].text = text;
    return true;
}

// Reads the four array records into one form: dimensions, an element type and a block of slots.
// The head is read and checked in full, the object is registered, and the elements are gathered in
// a buffer before they are stored.
bool Reader::readArray(RecordType type, size_t at, uint32_t depth, uint32_t& index) {
    if (depth > limits_.maxDepth) return fail(at, "records are nested deeper than " + num(limits_.maxDepth));
    ContextGuard guard(ctx_);
    GraphObject a;
    a.kind = ObjectKind::Array;
    a.rank = 1;
    // Taken before the lengths are appended. An element type adds no dimensions, so this array's
    // entries lie together.
    a.firstDimension = static_cast<uint32_t>(graph_.dimensions_.size());
    const std::string_view what = recordTypeName(static_cast<uint8_t>(type));
    if (type == RecordType::BinaryArray) {
        uint8_t arrayType = 0;
        int32_t rank = 0;
        if (!i32(a.id, what) || !u8(arrayType, what)) return false;
        if (arrayType > static_cast<uint8_t>(BinaryArrayType::RectangularOffset))
            return fail(
                at, "array " + num(a.id) + " has shape " + num(arrayType) + ", which is not an array shape");
        a.arrayType = static_cast<BinaryArrayType>(arrayType);
        if (!i32(rank, what)) return false;
        const bool rectangular =
            a.arrayType == BinaryArrayType::Rectangular || a.arrayType == BinaryArrayType::RectangularOffset;
        // Only the rectangular shapes may have more than one dimension. The upper bound also keeps
        // the loops over the dimensions short.
        if (rank < 1 || rank > 32 || (!rectangular && rank != 1))
            return fail(at, "array " + num(a.id) + " has rank " + num(rank));
        a.rank = static_cast<uint32_t>(rank);
        for (int32_t i = 0; i < rank; ++i) {
            int32_t length = 0;
            if (!i32(length, what)) return false;
            // The lower bound stays 0 unless the shape is one of the offset ones, whose bounds are
            // read below.
            graph_.dimensions_.emplace_back(length, 0);
        }
        const bool offset = a.arrayType == BinaryArrayType::SingleOffset ||
                            a.arrayType == BinaryArrayType::JaggedOffset ||
                            a.arrayType == BinaryArrayType::RectangularOffset;
        if (offset) {
            // The bounds come after all the lengths, not in pairs with them, hence the second
            // loop.
            for (int32_t i = 0; i < rank; ++i)
                if (!i32(graph_.dimensions_[a.firstDimension + i].second, what)) return false;
        }
        const size_t kindAt = pos_;
        uint8_t kind = 0;
        if (!u8(kind, what)) return false;
        if (kind > static_cast<uint8_t>(BinaryType::PrimitiveArray))
            return fail(kindAt, "array " + num(a.id) + " has element kind " + num(kind) +
                                    ", which is not a member kind");
        a.element.binary = static_cast<BinaryType>(kind);
        if (!readMemberType(a.element, "array", num(a.id))) return false;
    } else {
        int32_t length = 0;
        if (!i32(a.id, what) || !i32(length, what)) return false;
        graph_.dimensions_.emplace_back(length, 0);
        if (type == RecordType::ArraySingleObject) {
            a.element.binary = BinaryType::Object;
        } else if (type == RecordType::ArraySingleString) {
            a.element.binary = BinaryType::String;
        } else {
            a.element.binary = BinaryType::Primitive;
            // With the kind set to Primitive, readMemberType reads just the byte that gives the
            // primitive type, which is all this record has before its values.
            if (!readMemberType(a.element, "array", num(a.id))) return false;
        }
    }
    // The number of elements is the product of the lengths, so 3 by 4 gives 12. The limit is
    // tested after each factor, so the product is not carried on once it is too large. A length of
    // 0 makes it 0, yet later lengths are still checked for being negative.
    uint64_t total = 1;
    for (uint32_t i = 0; i < a.rank; ++i) {
        int32_t length = graph_.dimensions_[a.firstDimension + i].first;
        if (length < 0)
            return fail(at, "array " + num(a.id) + " has a negative length (" + num(length) + ")");
        total *= static_cast<uint64_t>(length);
        if (total > limits_.maxSlots)
            return fail(
                at, "array " + num(a.id) + " has more elements than the limit of " + num(limits_.maxSlots));
    }
    // Primitive elements follow one another without record bytes; elements of other kinds are
    // records of their own.
    const bool inline_ = a.element.binary == BinaryType::Primitive;
    if (inline_) {
        const int size = primitiveSize(a.element.primitive);
        // Ten Int32 values need 40 bytes; Char and Decimal count as one byte each, their least.
        // Other arrays cannot be checked this way, since a short record can stand for many nulls.
        if (total * static_cast<uint64_t>(size > 0 ? size : 1) > left())
            return fail(at, "array " + num(a.id) + " of " + num(static_cast<int64_t>(total)) + " " +
                                std::string(primitiveTypeName(a.element.primitive)) +
                                " values runs past the end of the stream (" +
                                num(static_cast<int64_t>(left())) + " bytes left)");
    }
    uint32_t objectIndex = 0;
    if (!defineObject(a.id, at, objectIndex)) return false;
    // Overwrites the entry defineObject made. The local copy has the same id but no offset, so the
    // offset must be set again afterwards.
    graph_.objects_[objectIndex] = a;
    graph_.objects_[objectIndex].offset = static_cast<uint32_t>(at);

    // An empty array keeps slotCount 0 and needs no buffer.
    if (total == 0) {
        graph_.objects_[objectIndex].firstSlot = static_cast<uint32_t>(graph_.slots_.size());
        index = objectIndex;
        return true;
    }
    while (scratch_.size() <= depth)
        scratch_.push_back(std::make_unique<std::vector<Slot>>());
    // Elements cannot go straight into slots_, because objects nested in them append their own
    // slots there and would split the block. Nested arrays are read at a greater depth and so use
    // another buffer.
    std::vector<Slot>& values = *scratch_[depth];
    values.clear();
    // Only here is the total backed by bytes in the stream; elsewhere a large claimed length must
    // not reserve memory in advance.
    if (inline_) values.reserve(total);
    // Clears the class of an outer object, which fail would otherwise name in place of the
    // element.
    ctx_.classIndex = -1;
    ctx_.arrayId = a.id;
    for (uint64_t i = 0; i < total;) {
        ctx_.element = static_cast<int64_t>(i);
        Slot s;
        if (inline_) {
            if (!readPrimitive(a.element.primitive, s)) return false;
        } else {
            uint32_t run = 0;
            if (!readValue(s, depth + 1, true, run)) return false;
            if (run > 0) {
                // The run may not pass the end of the array: with 10 elements and 7 read, a run of
                // 5 is refused and a run of 3 completes it.
                if (run > total - i)
                    return fail(s.offset, "a run of " + num(run) + " nulls overflows the array (" +
                                              num(static_cast<int64_t>(total - i)) + " elements left)");
                if (!countSlots(run, s.offset)) return false;
                // One null slot is copied for each element of the run, so they share the offset of
                // the record that stands for them.
                values.insert(values.end(), run, s);
                i += run;
                continue;
            }
        }
        // Counted element by element, and again before the value is stored.
        if (!countSlots(1, s.offset)) return false;
        values.push_back(s);
        ++i;
    }
    // Looked up only now, since objects_ may have moved while the elements were read.
    GraphObject& o = graph_.objects_[objectIndex];
    makeRoom(graph_.slots_, values.size());
    o.firstSlot = static_cast<uint32_t>(graph_.slots_.size());
    o.slotCount = static_cast<uint32_t>(total);
    graph_.slots_.insert(graph_.slots_.end(), values.begin(), values.end());
    index = objectIndex;
    return true;
}

// Reads a value without a record byte in front of it. Sizes come from primitiveSize; a size of 0
// leads to the variable-length types below.
bool Reader::readPrimitive(PrimitiveType type, Slot& out) {
    out.kind = SlotKind::Primitive;
    out.type = type;
    out.object = 0;
    out.offset = static_cast<uint32_t>(pos_);
    out.bits = 0;
    const int size = primitiveSize(type);
    if (size > 0) {
        if (left() < static_cast<size_t>(size))
            return ends(pos_, static_cast<size_t>(size), primitiveTypeName(type));
        fixedValue(data_ + pos_, left(), type, size, pos_, out);
        pos_ += static_cast<size_t>(size);
        return true;
    }
    switch (type) {
        case PrimitiveType::Char: {
            if (left() < 1) return ends(pos_, 1, "a Char value");
            char32_t cp = 0;
            // A UTF-8 character has at most four bytes, so no more are offered, and fewer near the
            // end of the stream. A result of 0 means that no whole, well-formed character is
            // there.
            size_t len = decodeUtf8Char(
                std::string_view(reinterpret_cast<const char*>(data_ + pos_), left() < 4 ? left() : 4), cp);
            if (len == 0) return fail(pos_, "a Char value is not a well-formed UTF-8 character");
            pos_ += len;
            out.bits = cp;
            return true;
        }
        case PrimitiveType::Decimal: {
            std::string_view text;
            if (!lps(text, "a Decimal value")) return false;
            if (!isDecimalText(text)) return fail(out.offset, "a Decimal value is not a number");
            // The distance from the start of the stream, after the length prefix. Keeping place
            // and length lets a slot refer to the text without growing, and Graph::decimalText
            // takes them apart again.
            const uint64_t place = static_cast<uint64_t>(text.data() - reinterpret_cast<const char*>(data_));
            out.bits = place | (static_cast<uint64_t>(text.size()) << 32);
            return true;
        }
        default:
            return fail(pos_, "a value of primitive type " + std::string(primitiveTypeName(type)) +
                                  " cannot be read");
    }
}

// Reads one record that stands for a member or an element. `nullRun` is set only for a run of
// nulls, so the caller must pass it in as 0 to tell a run from a single value.
bool Reader::readValue(Slot& out, uint32_t depth, bool inArray, uint32_t& nullRun) {
    for (;;) {
        const size_t at = pos_;
        uint8_t t = 0;
        if (!u8(t, "a value record")) return false;
        if (!countRecord(at)) return false;
        // Starts from a null slot, so the cases below set only what differs.
        out = Slot{};
        out.offset = static_cast<uint32_t>(at);
        const auto type = static_cast<RecordType>(t);
        switch (type) {
            case RecordType::BinaryLibrary:
                if (!readLibrary(at)) return false;
                // A library may be declared just ahead of the value that needs it. It is no value
                // itself, so the loop goes on to the next record.
                continue;
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
                out.kind = SlotKind::Object;
                return readClass(type, at, depth, out.object);
            case RecordType::BinaryObjectString:
                out.kind = SlotKind::Object;
                return readString(at, out.object);
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                out.kind = SlotKind::Object;
                return readArray(type, at, depth, out.object);
            case RecordType::MemberPrimitiveTyped: {
                uint8_t p = 0;
                if (!u8(p, "a MemberPrimitiveTyped record")) return false;
                if (!isValuePrimitive(p))
                    return fail(at + 1, "a MemberPrimitiveTyped record has primitive type " + num(p) +
                                            ", which is not a value type of the stream");
                if (!readPrimitive(static_cast<PrimitiveType>(p), out)) return false;
                // readPrimitive noted the place of the bare value; the slot of a record should
                // point at the record's first byte, two bytes earlier.
                out.offset = static_cast<uint32_t>(at);
                return true;
            }
            case RecordType::MemberReference: {
                int32_t id = 0;
                if (!i32(id, "a MemberReference record")) return false;
                out.kind = SlotKind::Reference;
                // The id waits in `bits` until resolve, as the object it names may come later in
                // the stream.
                out.bits = static_cast<uint32_t>(id);
                return true;
            }
            // The slot is a null already and the record has no contents.
            case RecordType::ObjectNull:
                return true;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                // A member has exactly one slot, so a count would have no place to go.
                if (!inArray) return fail(at, "a run of nulls stands for a single member value");
                int32_t count = 0;
                if (type == RecordType::ObjectNullMultiple256) {
                    uint8_t c = 0;
                    if (!u8(c, "an ObjectNullMultiple256 record")) return false;
                    count = c;
                } else if (!i32(count, "an ObjectNullMultiple record")) {
                    return false;
                }
                // A count of 0 would look to readArray like no run at all and store one null, so
                // it is refused along with negative ones.
                if (count < 1) return fail(at, "a run of " + num(count) + " nulls");
                nullRun = static_cast<uint32_t>(count);
                return true;
            }
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembers:
                return fail(at,
                            recordName(t) +
                                " gives no member types; only streams written with member types can be read");
            default:
                return fail(at, recordName(t) + " cannot stand for a value");
        }
    }
}

// Runs after the end record, when every id is known. Each reference slot becomes an Object slot
// holding an index, and its id is cleared from `bits`.
bool Reader::resolve() {
    for (Slot& s : graph_.slots_) {
        if (s.kind != SlotKind::Reference) continue;
        const auto id = static_cast<int32_t>(static_cast<uint32_t>(s.bits));
        std::optional<uint32_t> target = objectIds_.find(id);
        if (!target)
            return fail(s.offset,
                        "a member reference names object id " + num(id) + ", which the stream never defines");
        s.kind = SlotKind::Object;
        s.object = *target;
        s.bits = 0;
    }
    // The root is looked up last for the same reason as the references: the header names it before
    // any object exists. Its id stands at byte 1.
    std::optional<uint32_t> root = objectIds_.find(rootId_);
    if (!root)
        return fail(1,
                    "the header names root object id " + num(rootId_) + ", which the stream never defines");
    graph_.root_ = *root;
    return true;
}

// Drives the whole read. Top-level records start at depth 0, and their indexes are dropped, since
// objects are found again by id.
bool Reader::run() {
    // Comes first, so a stream over the limit is refused without a look at its contents.
    if (size_ > limits_.maxBytes)
        return fail(0, "the stream is " + num(static_cast<int64_t>(size_)) +
                           " bytes, more than the limit of " + num(static_cast<int64_t>(limits_.maxBytes)));
    if (!readHeader()) return false;
    for (;;) {
        const size_t at = pos_;
        if (left() < 1) return fail(at, "the stream ends before its MessageEnd record");
        const uint8_t t = data_[pos_++];
        if (!countRecord(at)) return false;
        const auto type = static_cast<RecordType>(t);
        uint32_t index = 0;
        bool ok;
        switch (type) {
            case RecordType::BinaryLibrary:
                ok = readLibrary(at);
                break;
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
                ok = readClass(type, at, 0, index);
                break;
            case RecordType::BinaryObjectString:
                ok = readString(at, index);
                break;
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                ok = readArray(type, at, 0, index);
                break;
            case RecordType::MessageEnd:
                // The end record must be the last byte; whatever follows is an error, not ignored.
                if (pos_ != size_)
                    return fail(pos_, num(static_cast<int64_t>(size_ - pos_)) +
                                          " bytes follow the MessageEnd record");
                return resolve();
            case RecordType::SerializedStreamHeader:
                return fail(at, "a second SerializedStreamHeader record");
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembers:
                return fail(at,
                            recordName(t) +
                                " gives no member types; only streams written with member types can be read");
            case RecordType::MethodCall:
            case RecordType::MethodReturn:
                return fail(at, recordName(t) + " belongs to a remote call, not to an object graph");
            // Nulls, references and loose primitives end up here as well, because they mean
            // something only as a member or an element.
            default:
                return fail(at, recordName(t) + " cannot stand at the top level of the stream");
        }
        if (!ok) return false;
    }
}

// Parses the metadata once with the ordinary reader and keeps the result next to the bytes.
// Returns false and adds nothing when the bytes do not parse or are not used up exactly.
bool KnownClasses::add(std::string metadata, bool system) {
    Entry e;
    // The string lives on the heap because the names are views into it: a short string moved along
    // with its entry could change its address.
    e.bytes = std::make_unique<const std::string>(std::move(metadata));
    Graph graph;
    ReadError error;
    const ReadLimits limits;
    Reader reader(*e.bytes, limits, graph, error, nullptr);
    ClassInfo c;
    // Must be set before parsing, as it tells readClassMetadata whether a library id closes the
    // metadata.
    c.system = system;
    // Left-over bytes are refused, because useKnownMetadata skips the full length and expects the
    // member values right after it.
    if (!reader.readClassMetadata(0, c) || reader.pos_ != e.bytes->size()) return false;
    e.system = system;
    e.name = c.name;
    e.libraryId = c.libraryId;
    // Copied out, because the local graph goes away on return. The views themselves point into
    // e.bytes, not into the graph.
    e.names.assign(graph.memberNames(c).begin(), graph.memberNames(c).end());
    e.types.assign(graph.memberTypes(c).begin(), graph.memberTypes(c).end());
    entries_.push_back(std::move(e));
    return true;
}

// The graph views `bytes`, and `known` where it matched, so both must outlive the result.
ReadResult readGraph(std::string_view bytes, const ReadLimits& limits, const KnownClasses* known) {
    ReadResult r;
    Reader reader(bytes, limits, r.graph, r.error, known);
    r.ok = reader.run();
    // Drops what was read before the failure, which may still hold unresolved references; the
    // error is kept.
    if (!r.ok) r.graph = Graph();
    return r;
}

}  // namespace hv::nrbf
