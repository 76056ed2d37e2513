/*
 * Copies and rewrites the fields of live instances through their reflected accessors, with no code
 * specific to a class. Both operations visit fields with eachField, skip read-only ones, and call
 * themselves for embedded records and record elements. They need a registry whose record types
 * have been resolved, because a record without a recordType is passed over.
 */
#include "platform/reflect/FieldWalk.h"

#include <string>

#include "platform/reflect/TypeInfo.h"

namespace hv {

namespace {
// Every field, bases first, without gathering them into a list: copies of templates walk the fields
// of every component they copy.
template <class F>
void eachField(const TypeInfo& type, F&& visit) {
    // Recursing before the loop puts the root class's fields first, so where setters affect each
    // other the derived class's values are applied last.
    if (type.base()) eachField(*type.base(), visit);
    for (const FieldInfo& f : type.ownFields())
        visit(&f);
}
}  // namespace

void copyFields(const TypeInfo& type, const void* src, void* dst) {
    void* from = const_cast<void*>(src);
    eachField(type, [&](const FieldInfo* f) {
        if (f->readOnly) return;
        switch (f->kind) {
            case FieldKind::Value:
                // A string held in place is assigned into the memory the copy's string already has
                // (a reused copy keeps it) rather than through a Value made for it.
                if (f->valueType == ValueType::String && f->address)
                    *static_cast<std::string*>(f->address(dst)) =
                        *static_cast<const std::string*>(f->address(from));
                else
                    f->set(dst, f->get(src));
                break;
            case FieldKind::Record:
                // The copy goes into the record dst already holds, so the record's read-only
                // fields keep dst's values.
                if (f->recordType) copyFields(*f->recordType, f->address(from), f->address(dst));
                break;
            case FieldKind::List: {
                const size_t n = f->size(src);
                // The length must match before elements are written, since setAt and addressAt
                // index existing ones. With 3 elements in src and 5 in dst, the last 2 are
                // dropped; with 1 in dst, 2 are added.
                f->resize(dst, n);
                for (size_t i = 0; i < n; ++i) {
                    if (f->elementIsRecord()) {
                        if (f->recordType)
                            copyFields(*f->recordType, f->addressAt(from, i), f->addressAt(dst, i));
                    } else {
                        // A reference travels as an id and is rebuilt with the world of dst, not
                        // that of src.
                        f->setAt(dst, i, f->getAt(src, i));
                    }
                }
                break;
            }
        }
    });
}

void remapObjectFields(const TypeInfo& type, void* instance, const std::function<ObjectId(ObjectId)>& f) {
    eachField(type, [&](const FieldInfo* fi) {
        if (fi->readOnly) return;
        // Null as a declared type means the field is a Value that can hold anything, so what it
        // holds now has to be checked for each instance.
        const bool mayHoldObject = fi->valueType == ValueType::Object || fi->valueType == ValueType::Null;
        switch (fi->kind) {
            case FieldKind::Value:
                if (mayHoldObject) {
                    Value v = fi->get(instance);
                    // A reference that tests false reads as a null Value, so f is not called for
                    // it.
                    if (v.is(ValueType::Object)) {
                        ObjectId to = f(v.asObject());
                        // Writing only on a change spares the setter call, which for a property
                        // runs the class's own code.
                        if (!(to == v.asObject())) fi->set(instance, Value(to));
                    }
                }
                break;
            case FieldKind::Record:
                if (fi->recordType) remapObjectFields(*fi->recordType, fi->address(instance), f);
                break;
            case FieldKind::List: {
                const size_t n = fi->size(instance);
                for (size_t i = 0; i < n; ++i) {
                    if (fi->elementIsRecord()) {
                        if (fi->recordType) remapObjectFields(*fi->recordType, fi->addressAt(instance, i), f);
                    } else if (mayHoldObject) {
                        // The list is not resized here, so n stays valid as long as f leaves the
                        // list alone.
                        Value v = fi->getAt(instance, i);
                        if (v.is(ValueType::Object)) {
                            ObjectId to = f(v.asObject());
                            if (!(to == v.asObject())) fi->setAt(instance, i, Value(to));
                        }
                    }
                }
                break;
            }
        }
    });
}

}  // namespace hv
