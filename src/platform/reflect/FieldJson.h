// A reflected instance as JSON: every field by name, records as objects, lists as arrays, vectors
// and colours as arrays of numbers, object references as null (they mean nothing outside the world).
#pragma once

#include <nlohmann/json.hpp>

#include "platform/core/Value.h"

namespace hv {

class TypeInfo;

nlohmann::json valueToJson(const Value& v);
nlohmann::json instanceToJson(const TypeInfo& type, const void* instance);

}  // namespace hv
