/*
 * Maps a read graph onto reflected records in two stages. The constructor walks the registry once
 * and makes a plan, the list of writable fields, for each record type reachable from the root.
 * decode then starts at the graph's root object and recurses: decodeObject fills one record by its
 * plan, and decodeList sizes a list and calls decodeObject for its elements. The first value that
 * does not fit sets the error and unwinds the whole walk, while notes pile up without stopping it.
 * After construction the decoder itself changes in one place, the table of field offsets in each
 * plan, filled under a once_flag by the first record of that type.
 */
#include "data/nrbf/RecordDecoder.h"

#include <bit>
#include <climits>
#include <limits>

namespace hv::nrbf {

namespace {

// Names what a slot holds, for error text only. A slot still of kind Reference falls out of the
// switch to the last line.
std::string describe(const Graph& g, const Slot& s) {
    switch (s.kind) {
        case SlotKind::Null:
            return "null";
        case SlotKind::Primitive:
            return "a " + std::string(primitiveTypeName(s.type)) + " value";
        case SlotKind::Object: {
            const GraphObject& o = g.object(s.object);
            switch (o.kind) {
                case ObjectKind::String:
                    return "a string";
                case ObjectKind::Array:
                    return "an array";
                case ObjectKind::Class:
                    return "an object of class " + std::string(g.classOf(o).name);
            }
            break;
        }
        case SlotKind::Reference:
            break;
    }
    return "an unresolved reference";
}

// The other half of a mismatch message: what the field would have taken. List and record are
// tested first, so valueType is looked at only for a plain value field.
std::string_view wanted(const FieldInfo& f) {
    if (f.isList()) return "a list";
    if (f.isRecord()) return "a record";
    switch (f.valueType) {
        case ValueType::Bool:
            return "a Boolean";
        case ValueType::Int:
            return f.isEnum ? "an enumeration value" : "an integer within Int32";
        case ValueType::Float:
            return "a Single or Double";
        case ValueType::String:
            return "a string";
        default:
            return "a value of a kind the save stream cannot hold";
    }
}

// Returns false in every case, so a caller can end with `return mismatch(...)` or chain it after a
// failed store with `||`. The offset is that of the slot, not of the object around it.
bool mismatch(const Graph& g, const Slot& s, const TypeInfo& type, const FieldInfo& f, ReadError& error) {
    error.offset = s.offset;
    error.what = "member '" + f.name + "' of " + type.name() + " holds " + describe(g, s) + ", not " +
                 std::string(wanted(f));
    return false;
}

// The integer an enumeration member holds: a boxed enumeration record's `value__`, or (from
// writers that flatten enumerations) a bare integer.
std::optional<int64_t> enumValue(const Graph& g, const Slot& s) {
    // A bare integer is tried first because a primitive slot has no target object to look into.
    if (s.isPrimitive()) return s.asInteger();
    const GraphObject* o = g.target(s);
    if (!o || o->kind != ObjectKind::Class) return std::nullopt;
    const Slot* v = g.member(*o, "value__");
    // A class object without `value__` gives nullopt, which the caller reports as a mismatch.
    return v ? v->asInteger() : std::nullopt;
}

// The value of a Single or Double member as a float. A Single keeps its bits as they are: a trip
// through double would quiet a signalling NaN, or not, as the compiler pleases.
std::optional<float> singleOf(const Slot& s) {
    if (s.isPrimitive() && s.type == PrimitiveType::Single)
        return std::bit_cast<float>(static_cast<uint32_t>(s.bits));
    // Anything but a Single goes through double, so a Double is rounded to the nearest float it
    // can be stored as.
    std::optional<double> v = s.asReal();
    if (!v) return std::nullopt;
    return static_cast<float>(*v);
}

// Stores a scalar straight into the field's storage at `place`.
bool storeInPlace(const Graph& g, const Slot& s, const TypeInfo& type, const FieldInfo& f, char* place,
                  ReadError& error) {
    // The casts below rest on `place` pointing at storage of the type that valueType names;
    // decodeObject passes only places whose Store was set from that same valueType.
    switch (f.valueType) {
        case ValueType::Bool:
            if (!s.isPrimitive() || s.type != PrimitiveType::Boolean) return mismatch(g, s, type, f, error);
            *reinterpret_cast<bool*>(place) = s.asBool();
            return true;
        case ValueType::Int: {
            // The range is checked before narrowing: 2147483648 is refused here, where the cast
            // alone would store -2147483648.
            std::optional<int64_t> v = s.asInteger();
            if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
                return mismatch(g, s, type, f, error);
            *reinterpret_cast<int32_t*>(place) = static_cast<int32_t>(*v);
            return true;
        }
        case ValueType::Float: {
            std::optional<float> v = singleOf(s);
            if (!v) return mismatch(g, s, type, f, error);
            *reinterpret_cast<float*>(place) = *v;
            return true;
        }
        case ValueType::String: {
            auto& text = *reinterpret_cast<std::string*>(place);
            // Null means empty, not "keep the default": RecordEncoder writes an empty string as a
            // null, so leaving the field alone would bring the default text back in place of a
            // saved empty one.
            if (s.isNull()) {
                text.clear();
                return true;
            }
            const GraphObject* o = g.target(s);
            if (!o || o->kind != ObjectKind::String) return mismatch(g, s, type, f, error);
            // Copies the characters into the record's own string, so the record does not depend on
            // the graph's bytes afterwards.
            text.assign(o->text);
            return true;
        }
        default:
            return mismatch(g, s, type, f, error);
    }
}

// Stores `v` in the field: in place when it has storage of its own, else through its setter.
template <class T>
bool store(const FieldInfo& f, void* record, T v) {
    // T must be the exact type of the field's storage, since the address is cast to it unchecked.
    // A setter may refuse the value, and its false is passed on.
    if (f.address) {
        *static_cast<T*>(fieldAddress(f, record)) = std::move(v);
        return true;
    }
    return f.set(record, Value(std::move(v)));
}

// The slower route, for value fields that got no measured place: it works from the record and the
// field's registry entry, and takes enumerations apart as well. It accepts the same slots as
// storeInPlace for the kinds both handle, so a change to one belongs in the other.
bool setValue(const Graph& g, const Slot& s, const TypeInfo& type, const FieldInfo& f, void* record,
              ReadError& error) {
    switch (f.valueType) {
        case ValueType::Bool:
            if (!s.isPrimitive() || s.type != PrimitiveType::Boolean) return mismatch(g, s, type, f, error);
            return store(f, record, s.asBool()) || mismatch(g, s, type, f, error);
        case ValueType::Int: {
            // Only an enumeration field may take its integer out of a class object; a plain
            // integer field given such an object is a mismatch.
            std::optional<int64_t> v = f.isEnum ? enumValue(g, s) : s.asInteger();
            if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
                return mismatch(g, s, type, f, error);
            const auto i = static_cast<int32_t>(*v);
            // Enumerations have no storage of their own in the registry's sense: their setter converts.
            return (f.isEnum ? f.set(record, Value(i)) : store(f, record, i)) ||
                   mismatch(g, s, type, f, error);
        }
        case ValueType::Float: {
            std::optional<float> v = singleOf(s);
            if (!v) return mismatch(g, s, type, f, error);
            return store(f, record, *v) || mismatch(g, s, type, f, error);
        }
        case ValueType::String: {
            if (s.isNull()) return store(f, record, std::string());
            const GraphObject* o = g.target(s);
            if (!o || o->kind != ObjectKind::String) return mismatch(g, s, type, f, error);
            return store(f, record, std::string(o->text)) || mismatch(g, s, type, f, error);
        }
        default:
            return mismatch(g, s, type, f, error);
    }
}

}  // namespace

// The root type is kept by reference and the plans hold pointers to registry fields, so the
// registry's types must outlive the decoder.
RecordDecoder::RecordDecoder(const TypeInfo& root, DecodeLimits limits, const KnownClasses* known)
    : root_(root), limits_(limits) {
    collect(root, known);
}

// Plans a type, then the record types its fields hold. Types are told apart by address, and one
// already planned ends the recursion, so a type that contains a list of itself does not loop.
void RecordDecoder::collect(const TypeInfo& type, const KnownClasses* known) {
    for (const TypeFields& t : types_)
        if (t.type == &type) return;
    std::vector<const FieldInfo*> all;
    type.allFields(all);
    TypeFields entry{&type, {}, -1, std::make_unique<std::once_flag>(), {}};
    // Read-only fields are left out of the plan, so decoding neither sets them nor notes them as
    // missing.
    for (const FieldInfo* f : all)
        if (!f->readOnly) entry.fields.push_back(f);
    // Looks for a known class with the same name, as many members as there are writable fields,
    // and the same names in the same order. Only then can member i be taken for field i without a
    // lookup. The first match ends the search.
    for (size_t k = 0; known && k < known->size() && entry.known < 0; ++k) {
        if (known->className(k) != type.name() || known->memberCount(k) != entry.fields.size()) continue;
        bool same = true;
        for (size_t i = 0; i < entry.fields.size() && same; ++i)
            same = known->memberName(k, i) == entry.fields[i]->name;
        if (same) entry.known = static_cast<int32_t>(k);
    }
    // The entry must be in the list before the recursion below, because the check at the top finds
    // a type under way only there. The recursion may grow types_, so no reference into it is held
    // across the calls.
    types_.push_back(std::move(entry));
    // Walks `all` rather than the planned fields, so record types behind read-only fields get a
    // plan too.
    for (const FieldInfo* f : all)
        if (f->recordType && (f->isRecord() || f->elementIsRecord())) collect(*f->recordType, known);
}

// The pointer stays good for the decoder's life, as types_ grows only during construction.
const RecordDecoder::TypeFields* RecordDecoder::fieldsOf(const TypeInfo& type) const {
    for (const TypeFields& t : types_)
        if (t.type == &type) return &t;
    return nullptr;
}

bool RecordDecoder::decode(const Graph& graph, void* record, std::vector<std::string>& notes,
                           ReadError& error) const {
    const GraphObject& root = graph.root();
    if (root.kind != ObjectKind::Class) {
        error.offset = root.offset;
        error.what = std::string("the root object is ") +
                     (root.kind == ObjectKind::String ? "a string" : "an array") + ", not a " + root_.name() +
                     " record";
        return false;
    }
    // The root counts as depth 0; each record below it, in a list or not, adds one.
    return decodeObject(graph, root, root_, record, 0, notes, error);
}

bool RecordDecoder::decodeObject(const Graph& graph, const GraphObject& object, const TypeInfo& type,
                                 void* record, uint32_t depth, std::vector<std::string>& notes,
                                 ReadError& error) const {
    const ClassInfo& cls = graph.classOf(object);
    // The class name must match exactly, for nested records and list elements as well as for the
    // root: an object of a derived class is refused where its base is expected.
    if (cls.name != type.name()) {
        error.offset = object.offset;
        error.what = "an object of class " + std::string(cls.name) + " stands where a " + type.name() +
                     " record belongs";
        return false;
    }
    const TypeFields* plan = fieldsOf(type);
    if (!plan) {
        error.offset = object.offset;
        error.what = "no plan for records of class " + type.name();
        return false;
    }
    // Measures field offsets from the first record of this type. A decode on another thread that
    // arrives meanwhile waits here until the table is complete, and later ones only read it.
    std::call_once(*plan->placed, [&] {
        plan->places.reserve(plan->fields.size());
        for (const FieldInfo* f : plan->fields) {
            Place p;
            // The offset is the distance from the record's start to the field. Lists, nested
            // records and fields with no address get -1 and keep Store::Other.
            const ptrdiff_t at = f->kind == FieldKind::Value && f->address
                                     ? static_cast<char*>(f->address(record)) - static_cast<char*>(record)
                                     : -1;
            if (at >= 0 && at < INT32_MAX) {
                p.offset = static_cast<int32_t>(at);
                switch (f->valueType) {
                    case ValueType::Bool:
                        p.store = Store::Bool;
                        break;
                    case ValueType::Int:
                        p.store = Store::Int32;
                        break;
                    case ValueType::Float:
                        p.store = Store::Single;
                        break;
                    case ValueType::String:
                        p.store = Store::String;
                        break;
                    // A value type outside these four keeps Store::Other even though its offset is
                    // set, so it goes to setValue and is refused there.
                    default:
                        break;
                }
            }
            // One place is pushed for every field, usable or not, because decodeObject indexes
            // places and fields with the same j.
            plan->places.push_back(p);
        }
    });
    char* const base = static_cast<char*>(record);
    const std::span<const Slot> slots = graph.slots(object);
    // True when the reader recognised the object's class as the very entry collect matched to this
    // plan; the j-th slot then belongs to the j-th field.
    const bool inOrder = plan->known >= 0 && cls.known == plan->known;
    uint32_t matched = 0;
    uint32_t expectedAt = 0;  // members are usually in field order
    for (size_t j = 0; j < plan->fields.size(); ++j) {
        const FieldInfo* f = plan->fields[j];
        // expectedAt moves on even after a missing member, so it equals j throughout. For a known
        // class it is the index itself, otherwise only a starting guess for the lookup by name.
        const int index =
            inOrder ? static_cast<int>(expectedAt++) : graph.memberIndex(object, f->name, expectedAt++);
        if (index < 0) {
            notes.push_back(type.name() + " in the stream has no member '" + f->name +
                            "'; it keeps its default");
            continue;
        }
        ++matched;
        const Slot& s = slots[static_cast<size_t>(index)];
        const Place place = plan->places[j];
        // The common cases first, with no call: a Boolean or an Int32 where the field wants one.
        if (place.store == Store::Bool && s.kind == SlotKind::Primitive && s.type == PrimitiveType::Boolean) {
            *reinterpret_cast<bool*>(base + place.offset) = s.bits != 0;
            continue;
        }
        // An integer slot of another type is not refused here: it goes on to storeInPlace, which
        // checks the range.
        if (place.store == Store::Int32 && s.kind == SlotKind::Primitive && s.type == PrimitiveType::Int32) {
            *reinterpret_cast<int32_t*>(base + place.offset) = static_cast<int32_t>(s.bits);
            continue;
        }
        bool ok = true;
        switch (f->kind) {
            case FieldKind::Value:
                ok = place.store != Store::Other
                         ? storeInPlace(graph, s, type, *f, base + place.offset, error)
                         : setValue(graph, s, type, *f, record, error);
                break;
            case FieldKind::List:
                // Lists of anything but records cannot be decoded and are reported as a mismatch.
                ok = f->elementIsRecord() ? decodeList(graph, s, type, *f, record, depth, notes, error)
                                          : mismatch(graph, s, type, *f, error);
                break;
            case FieldKind::Record: {
                // A null record leaves the nested record as it stands, with its defaults, and adds
                // no note.
                if (s.isNull()) break;
                const GraphObject* o = graph.target(s);
                if (!o || o->kind != ObjectKind::Class || !f->recordType) {
                    ok = mismatch(graph, s, type, *f, error);
                } else if (depth + 1 > limits_.maxDepth) {
                    // With maxDepth 16, a record at depth 16 is still read and one inside it is
                    // refused. This also ends the recursion when objects in the graph refer to
                    // each other in a circle.
                    error.offset = s.offset;
                    error.what = "records are nested deeper than " + std::to_string(limits_.maxDepth);
                    ok = false;
                } else {
                    ok = decodeObject(graph, *o, *f->recordType, f->address(record), depth + 1, notes, error);
                }
                break;
            }
        }
        // Fields stored before the failure keep their new values, which is how a record ends up
        // partly filled.
        if (!ok) return false;
    }
    // The names are scanned only when some member went unused, say 5 in the stream and 4 matched.
    // A name that findField knows is passed over without a note.
    if (matched < cls.memberCount) {
        for (std::string_view name : graph.memberNames(cls)) {
            if (type.findField(name)) continue;
            notes.push_back("member '" + std::string(name) + "' of " + type.name() +
                            " in the stream is not known to this build; it is ignored");
        }
    }
    return true;
}

// Takes either a bare array or a list object with `_items`, settles the element count, and checks
// every limit before the field is resized.
bool RecordDecoder::decodeList(const Graph& graph, const Slot& slot, const TypeInfo& owner,
                               const FieldInfo& field, void* record, uint32_t depth,
                               std::vector<std::string>& notes, ReadError& error) const {
    auto fail = [&](uint32_t offset, std::string what) {
        error.offset = offset;
        error.what = "member '" + field.name + "' of " + owner.name() + ": " + what;
        return false;
    };
    // A null list empties the field, unlike a null record, which leaves its field alone.
    if (slot.isNull()) {
        field.resize(record, 0);
        return true;
    }
    const GraphObject* list = graph.target(slot);
    if (!list) return mismatch(graph, slot, owner, field, error);
    const GraphObject* array = nullptr;
    // -1 stands for "no count given"; a bare array, or a list object without `_size`, then uses
    // the array's full length.
    int64_t size = -1;
    if (list->kind == ObjectKind::Array) {
        array = list;
    } else if (list->kind == ObjectKind::Class) {
        const Slot* items = graph.member(*list, "_items");
        if (!items)
            return fail(list->offset, "the list object of class " + std::string(graph.classOf(*list).name) +
                                          " has no _items member");
        // A null `_items` leaves `array` null, which counts as length 0, so any `_size` above 0 is
        // refused below.
        if (!items->isNull()) {
            array = graph.target(*items);
            if (!array || array->kind != ObjectKind::Array)
                return fail(items->offset, "_items holds " + describe(graph, *items) + ", not an array");
        }
        if (const Slot* sizeSlot = graph.member(*list, "_size", 1)) {
            std::optional<int64_t> v = sizeSlot->asInteger();
            if (!v)
                return fail(sizeSlot->offset,
                            "_size holds " + describe(graph, *sizeSlot) + ", not an integer");
            size = *v;
        }
    } else {
        return mismatch(graph, slot, owner, field, error);
    }
    if (array && array->rank != 1)
        return fail(array->offset, "the list's array has " + std::to_string(array->rank) + " dimensions");
    const int64_t length = array ? array->slotCount : 0;
    if (size < 0) size = length;
    // The array may be longer than the list, as spare capacity: 4 slots in `_items` with a `_size`
    // of 3 give 3 elements. The reverse would index past the slots, so it is refused.
    if (size > length)
        return fail(list->offset, "_size is " + std::to_string(size) + " but _items holds " +
                                      std::to_string(length) + " elements");
    // Comes before the resize, so a count over the limit allocates no elements.
    if (size > limits_.maxListLength)
        return fail(list->offset, "the list holds " + std::to_string(size) +
                                      " elements, more than the limit of " +
                                      std::to_string(limits_.maxListLength));
    // An empty list passes even at the deepest level, since it leads to no further record.
    if (size > 0 && depth + 1 > limits_.maxDepth)
        return fail(list->offset, "records are nested deeper than " + std::to_string(limits_.maxDepth));
    if (!field.recordType) return fail(list->offset, "the element class is not registered");
    // Element addresses are taken only after this resize, in the loop below.
    field.resize(record, static_cast<size_t>(size));
    // Without an array the span is empty, but the size is then 0 and the loop never indexes it.
    const std::span<const Slot> elements = array ? graph.slots(*array) : std::span<const Slot>();
    for (int64_t i = 0; i < size; ++i) {
        const Slot& e = elements[static_cast<size_t>(i)];
        // The element keeps what the resize left in its place and still counts, so the elements
        // after it keep their indexes.
        if (e.isNull()) {
            notes.push_back("element " + std::to_string(i) + " of " + owner.name() + "." + field.name +
                            " is null; it is read as a default " + field.recordType->name());
            continue;
        }
        const GraphObject* o = graph.target(e);
        if (!o || o->kind != ObjectKind::Class)
            return fail(e.offset, "element " + std::to_string(i) + " holds " + describe(graph, e) +
                                      ", not a " + field.recordType->name() + " record");
        if (!decodeObject(graph, *o, *field.recordType, field.addressAt(record, static_cast<size_t>(i)),
                          depth + 1, notes, error))
            return false;
    }
    return true;
}

}  // namespace hv::nrbf
