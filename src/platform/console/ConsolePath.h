// Paths of the console language, resolved against one world:
//   Type  Type@SEL  $SEL  $SEL[k]  $template:NAME  followed by  .member  [i]  .count
// where SEL is a name, "a quoted name", tag:TAG or a child path "Root/child".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace hv {
class World;
class GameObject;
class TypeInfo;
struct FieldInfo;
}  // namespace hv

namespace hv::console {

// What a path names.
struct Place {
    enum class Kind { Object, Instance, Field, Element, List, Method, Global };
    Kind kind = Kind::Object;
    GameObject* object = nullptr;                         // Object
    void* instance = nullptr;                             // Instance, Field, Element, List, Method: the owner
    const TypeInfo* type = nullptr;                       // Instance and Method: the owner's class
    const FieldInfo* field = nullptr;                     // Field, Element, List
    size_t index = 0;                                     // Element
    std::string method;                                   // Method
    std::function<Value()> get;                           // Global
    std::function<bool(const Value&, std::string&)> set;  // Global (null when read-only)
};

// A global such as `Time.timeScale`; `member` is what follows the prefix and its dot (may be empty).
struct GlobalProvider {
    std::function<bool(World&, std::string_view member, Place& out, std::string& error)> resolve;
};

class PathResolver {
public:
    PathResolver(World& world, const std::vector<std::pair<std::string, GlobalProvider>>& globals)
        : world_(world), globals_(globals) {}

    bool resolve(std::string_view path, Place& out, std::string& error);
    // Objects a selector (after `$`) matches, in creation order.
    bool select(std::string_view selector, std::vector<GameObject*>& out, std::string& error);

    // Reads the value at a place (objects and components as references, lists as their count).
    bool read(const Place& p, Value& out, std::string& error);
    bool write(const Place& p, const Value& v, std::string& error);
    // The place as text for printing: literals, object references as $"name" / Type@$"name".
    std::string describe(const Place& p);
    std::string describeValue(const Value& v);

private:
    bool member(Place& p, std::string_view name, std::string& error);
    bool index(Place& p, size_t i, std::string& error);
    bool follow(Place& p, std::string& error);
    bool placeFromId(ObjectId id, Place& out, std::string& error);

    World& world_;
    const std::vector<std::pair<std::string, GlobalProvider>>& globals_;
};

}  // namespace hv::console
