/*
 * Writes a reflected record as a stream of records, with the work split between planning and
 * encoding. The constructor plans the root type and, by recursion, the element types of its lists,
 * building the metadata bytes for each class, its list and each enumeration. encode then writes
 * the root and works through a queue of lists, arrays and elements, giving out ids as it meets
 * them. The order of members in a plan's metadata is the order in which encode writes their
 * values, so the two must be built together. A field that cannot be planned leaves an error, and
 * encode and addKnownClasses do nothing unless ok() holds.
 */
#include "data/nrbf/RecordEncoder.h"

#include "data/nrbf/Writer.h"

namespace hv::nrbf {

// For element class Item and library Lib this gives "System.Collections.Generic.List`1[[Item,
// Lib]]". planClass uses it both for the member that holds a list and for the list's own metadata,
// so the two names agree.
std::string genericListClassName(std::string_view elementClass, std::string_view library) {
    std::string s = "System.Collections.Generic.List`1[[";
    s += elementClass;
    s += ", ";
    s += library;
    s += "]]";
    return s;
}

// The root is planned first and so gets index 0, which encode relies on when it writes the first
// record.
RecordEncoder::RecordEncoder(const TypeInfo& root, StreamNaming naming) : naming_(std::move(naming)) {
    planClass(root);
}

// Returns an index that serves both enums_ and enumNames_, which grow together. Fields whose
// enumerations share a class name share one plan.
uint32_t RecordEncoder::planEnum(const TypeInfo& owner, const FieldInfo& field) {
    std::string name = naming_.enumClass ? naming_.enumClass(owner, field) : std::string();
    if (name.empty()) {
        if (error_.empty())
            error_ = "field " + owner.name() + "." + field.name + ": no class name for its enumeration";
        // This 0 is a filler, not a valid plan, as enums_ may still be empty; the stored error is
        // what marks the failure.
        return 0;
    }
    for (uint32_t i = 0; i < enumNames_.size(); ++i)
        if (enumNames_[i] == name) return i;
    // One Int32 member named `value__`, the name RecordDecoder looks for when it unwraps an
    // enumeration.
    MemberLayout value{"value__", BinaryType::Primitive, PrimitiveType::Int32, {}, 0};
    enums_.push_back({classMetadata(name, {value}, false, kLibraryId)});
    enumNames_.push_back(std::move(name));
    return static_cast<uint32_t>(enums_.size() - 1);
}

uint32_t RecordEncoder::planClass(const TypeInfo& type) {
    for (uint32_t i = 0; i < classes_.size(); ++i)
        if (classes_[i].type == &type) return i;
    const auto index = static_cast<uint32_t>(classes_.size());
    // Holds the index before the fields are walked, so a type with a list of itself finds its own
    // plan instead of recursing without end.
    classes_.push_back({&type, {}, {}, {}});

    std::vector<const FieldInfo*> fields;
    type.allFields(fields);
    std::vector<MemberLayout> layouts;
    std::vector<Member> members;
    for (const FieldInfo* f : fields) {
        // RecordDecoder leaves read-only fields out as well, so what is written matches what it
        // expects.
        if (f->readOnly) continue;
        MemberLayout layout;
        layout.name = f->name;
        Member m{Kind::Bool, f, 0};
        bool supported = true;
        if (f->kind == FieldKind::Value) {
            switch (f->valueType) {
                case ValueType::Bool:
                    layout.primitive = PrimitiveType::Boolean;
                    break;
                case ValueType::Int:
                    if (f->isEnum) {
                        m.kind = Kind::Enum;
                        m.plan = planEnum(type, *f);
                        layout.binary = BinaryType::Class;
                        // After a failed planEnum the index may point past the names, hence the
                        // check.
                        layout.className = m.plan < enumNames_.size() ? enumNames_[m.plan] : std::string();
                        layout.libraryId = kLibraryId;
                    } else {
                        m.kind = Kind::Int32;
                        layout.primitive = PrimitiveType::Int32;
                    }
                    break;
                case ValueType::Float:
                    m.kind = Kind::Single;
                    layout.primitive = PrimitiveType::Single;
                    break;
                case ValueType::String:
                    m.kind = Kind::String;
                    layout.binary = BinaryType::String;
                    break;
                default:
                    supported = false;
            }
        } else if (f->elementIsRecord() && f->recordType) {
            m.kind = Kind::RecordList;
            // For a list, the plan is that of the element class; encode takes the list's metadata
            // from the same plan.
            m.plan = planClass(*f->recordType);
            layout.binary = BinaryType::SystemClass;
            layout.className = genericListClassName(f->recordType->name(), naming_.library);
        } else {
            supported = false;
        }
        if (!supported) {
            // Only the first fault is kept, but planning goes on through the remaining fields.
            if (error_.empty())
                error_ = "field " + type.name() + "." + f->name + " has a kind the save stream cannot hold";
            continue;
        }
        // Layout and member are added as a pair, so the metadata names exactly the values encode
        // will write, in the same order.
        layouts.push_back(std::move(layout));
        members.push_back(m);
    }
    // The reference is taken only now because the recursive calls above may have grown classes_
    // and moved its elements.
    ClassPlan& plan = classes_[index];
    plan.metadata = classMetadata(type.name(), layouts, false, kLibraryId);
    plan.members = std::move(members);
    std::vector<MemberLayout> listMembers = {
        {"_items", BinaryType::Class, PrimitiveType::None, type.name() + "[]", kLibraryId},
        {"_size", BinaryType::Primitive, PrimitiveType::Int32, {}, 0},
        {"_version", BinaryType::Primitive, PrimitiveType::Int32, {}, 0},
    };
    // Made for every class, whether or not a list of it occurs, and marked as a system class with
    // library id 0, while the array type inside it belongs to the program's library.
    plan.listMetadata =
        classMetadata(genericListClassName(type.name(), naming_.library), listMembers, true, 0);
    return index;
}

// Hands over the same bytes that encode writes, so a reader given these classes can recognise the
// class records of this encoder's streams by comparing bytes.
void RecordEncoder::addKnownClasses(KnownClasses& known) const {
    if (!ok()) return;
    for (const ClassPlan& c : classes_) {
        known.add(c.metadata, false);
        known.add(c.listMetadata, true);
    }
    for (const EnumPlan& e : enums_)
        known.add(e.metadata, false);
}

void RecordEncoder::encode(const void* record, std::string& out) const {
    if (!ok()) return;
    // Objects written after the one that refers to them, in the order they were referred to.
    enum class Step : uint8_t { Record, List, Array };
    struct Pending {
        Step step;
        uint32_t plan;
        void* owner;  // Record: the record; List and Array: the record holding the list
        const FieldInfo* field;
        int32_t id;
    };
    std::vector<Pending> pending;
    pending.reserve(8);
    // The id of the first object written of each class plan, enum plan and list, which later
    // objects of the same class point at instead of repeating the metadata.
    const size_t plans = classes_.size() * 2 + enums_.size();
    // One block holds three runs, where 0 means "not written yet". With 3 classes and 2
    // enumerations, slots 0 to 2 are classes, 3 to 5 lists and 6 to 7 enumerations: 8 in all, so
    // the inline array serves. More than 16 go to the heap.
    int32_t firstInline[16] = {};
    std::vector<int32_t> firstHeap(plans > 16 ? plans : 0, 0);
    int32_t* firstClass = plans > 16 ? firstHeap.data() : firstInline;
    int32_t* firstList = firstClass + classes_.size();
    int32_t* firstEnum = firstList + classes_.size();

    Writer w(out);
    w.header(kRootId);
    w.library(kLibraryId, naming_.library);
    // Ids for everything but the root and the library are counted up from here.
    int32_t nextId = kLibraryId + 1;

    auto writeRecord = [&](uint32_t planIndex, const void* instance, int32_t id) {
        const ClassPlan& plan = classes_[planIndex];
        if (firstClass[planIndex] == 0) {
            w.classRecord(id, plan.metadata, false);
            firstClass[planIndex] = id;
        } else {
            w.classWithId(id, firstClass[planIndex]);
        }
        // Fields with storage of their own are read in place; the others through their getter.
        void* self = const_cast<void*>(instance);
        for (const Member& m : plan.members) {
            const FieldInfo& f = *m.field;
            switch (m.kind) {
                case Kind::Bool:
                    w.boolean(f.address ? *static_cast<const bool*>(fieldAddress(f, self))
                                        : f.get(instance).asBool());
                    break;
                case Kind::Int32:
                    w.i32(f.address ? *static_cast<const int32_t*>(fieldAddress(f, self))
                                    : f.get(instance).asInt());
                    break;
                case Kind::Single: {
                    float v = 0;
                    if (f.address)
                        v = *static_cast<const float*>(fieldAddress(f, self));
                    else
                        f.get(instance).toFloat(v);
                    w.single(v);
                    break;
                }
                case Kind::String: {
                    // Declared outside the branch so that the string `text` points at outlives the
                    // getter call.
                    Value held;
                    const std::string* text;
                    if (f.address) {
                        text = static_cast<const std::string*>(fieldAddress(f, self));
                    } else {
                        held = f.get(instance);
                        text = &held.asString();
                    }
                    // An empty string is written as a null and uses up no id; RecordDecoder turns
                    // the null back into an empty string.
                    if (text->empty())
                        w.objectNull();
                    else
                        w.objectString(nextId++, *text);
                    break;
                }
                case Kind::Enum: {
                    // Enumerations are values: written in place, with ids of their own kind.
                    const int32_t enumId = -(nextId++);
                    if (firstEnum[m.plan] == 0) {
                        w.classRecord(enumId, enums_[m.plan].metadata, false);
                        firstEnum[m.plan] = enumId;
                    } else {
                        w.classWithId(enumId, firstEnum[m.plan]);
                    }
                    w.i32(m.field->get(instance).asInt());
                    break;
                }
                case Kind::RecordList: {
                    // The id is fixed now but the list is written later, so the members of this
                    // record follow one another without a break.
                    const int32_t listId = nextId++;
                    w.memberReference(listId);
                    pending.push_back({Step::List, m.plan, const_cast<void*>(instance), m.field, listId});
                    break;
                }
            }
        }
    };

    writeRecord(0, record, kRootId);
    // Goes by index because the steps append to `pending` while it is being walked.
    for (size_t next = 0; next < pending.size(); ++next) {
        // A copy, since a push_back below may move the queue's storage while p is still in use.
        const Pending p = pending[next];
        // In a Record step the owner is the list element, while the field still belongs to the
        // record holding the list, so its size must not be asked for.
        const auto count = p.step == Step::Record ? 0 : static_cast<int32_t>(p.field->size(p.owner));
        switch (p.step) {
            case Step::Record:
                writeRecord(p.plan, p.owner, p.id);
                break;
            case Step::List: {
                if (firstList[p.plan] == 0) {
                    w.classRecord(p.id, classes_[p.plan].listMetadata, true);
                    firstList[p.plan] = p.id;
                } else {
                    w.classWithId(p.id, firstList[p.plan]);
                }
                const int32_t arrayId = nextId++;
                w.memberReference(arrayId);
                // The array is written with the same count, so `_items` has no spare slots. The
                // list is measured again in the Array step, so the record must not change during
                // encoding.
                w.i32(count);  // _size
                w.i32(0);      // _version
                pending.push_back({Step::Array, p.plan, p.owner, p.field, arrayId});
                break;
            }
            case Step::Array:
                // All element references come first and the elements follow through the queue. If
                // the root's only field is a list of two and nextId starts at 10, the list gets
                // 10, the array 11 and the elements 12 and 13.
                w.classArray(p.id, count, classes_[p.plan].type->name(), kLibraryId);
                for (int32_t i = 0; i < count; ++i) {
                    const int32_t itemId = nextId++;
                    w.memberReference(itemId);
                    pending.push_back({Step::Record, p.plan,
                                       p.field->addressAt(p.owner, static_cast<size_t>(i)), p.field, itemId});
                }
                break;
        }
    }
    // Comes only once the queue is used up, when every object referred to by id has been written.
    w.messageEnd();
}

}  // namespace hv::nrbf
