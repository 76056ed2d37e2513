/*
 * Builds JSON by reading an instance through the accessors in its field descriptions.
 * instanceToJson gathers the fields of the class and its bases, calls itself for records and
 * record elements, and hands scalar values to valueToJson. The instance is not modified, and
 * read-only properties are written out like other values.
 */
#include "platform/reflect/FieldJson.h"

#include <vector>

#include "platform/reflect/TypeInfo.h"

namespace hv {

nlohmann::json valueToJson(const Value& v) {
    switch (v.type()) {
        case ValueType::Null:
            return nullptr;
        case ValueType::Bool:
            return v.asBool();
        case ValueType::Int:
            return v.asInt();
        case ValueType::Float:
            return v.asFloat();
        case ValueType::String:
            return v.asString();
        case ValueType::Vec3:
            // A braced list of plain numbers becomes a JSON array; nlohmann makes an object only
            // when each element is a pair starting with a string.
            return {v.asVec3().x, v.asVec3().y, v.asVec3().z};
        case ValueType::Color:
            return {v.asColor().r, v.asColor().g, v.asColor().b, v.asColor().a};
        case ValueType::Object:
            return nullptr;
    }
    return nullptr;
}

nlohmann::json instanceToJson(const TypeInfo& type, const void* instance) {
    nlohmann::json out = nlohmann::json::object();
    std::vector<const FieldInfo*> fields;
    type.allFields(fields);
    // The cast is there because address and addressAt take a non-const pointer; the data behind it
    // is only read.
    void* inst = const_cast<void*>(instance);
    for (const FieldInfo* f : fields) {
        switch (f->kind) {
            case FieldKind::Value:
                // Bases come first in the list, so a derived field with the same name as a base's
                // replaces it in the object.
                out[f->name] = valueToJson(f->get(instance));
                break;
            case FieldKind::Record:
                out[f->name] = f->recordType ? instanceToJson(*f->recordType, f->address(inst)) : nullptr;
                break;
            case FieldKind::List: {
                nlohmann::json list = nlohmann::json::array();
                const size_t n = f->size(instance);
                for (size_t i = 0; i < n; ++i) {
                    if (f->elementIsRecord())
                        list.push_back(f->recordType ? instanceToJson(*f->recordType, f->addressAt(inst, i))
                                                     : nullptr);
                    else
                        list.push_back(valueToJson(f->getAt(instance, i)));
                }
                out[f->name] = std::move(list);
                break;
            }
        }
    }
    return out;
}

}  // namespace hv
