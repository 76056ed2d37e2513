// Generic operations over the reflected fields of an instance: copying every field from one
// instance to another, and visiting every object reference (for remapping copies).
#pragma once

#include <functional>

#include "platform/core/Value.h"

namespace hv {

class TypeInfo;

// Copies every writable field of `type` (bases included), recursing into records and lists.
void copyFields(const TypeInfo& type, const void* src, void* dst);

// Calls `f` for every object reference held in a field of the instance (scalars and lists, records
// included); when `f` returns a different id the field is rewritten with it.
void remapObjectFields(const TypeInfo& type, void* instance, const std::function<ObjectId(ObjectId)>& f);

}  // namespace hv
