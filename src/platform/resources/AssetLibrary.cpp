/*
 * Turns JSON scene and template files into objects in the world and collects every fault as text
 * with its file and place. A file is parsed first, then a Builder creates the whole object tree,
 * then sets component fields, since references may point to objects later in the file, and last
 * checks positions. Templates are built once and remembered by id, or by name as failed; building
 * one may load others on the way. Most faults skip only the faulty part, so a result can come back
 * together with errors.
 */
#include "platform/resources/AssetLibrary.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_map>

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv {

using nlohmann::json;

namespace {

// Each phrase carries its own article, so it can directly follow "found " in a message.
std::string describeJsonType(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "an integer";
        case json::value_t::number_float:
            return "a number";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        // Binary and discarded values of the JSON library end here.
        default:
            return "something else";
    }
}

// Both ends are inclusive, as in readInteger.
std::string rangeText(int64_t lo, int64_t hi) {
    return "from " + std::to_string(lo) + " to " + std::to_string(hi);
}

// Wrong type and out of range stay apart because their messages differ: the first names the type
// found, the second shows the value itself.
enum class Read { Ok, WrongType, OutOfRange };

// An integer in [lo, hi]; JSON integers beyond int64 arrive unsigned and are compared as such.
Read readInteger(const json& j, int64_t lo, int64_t hi, int64_t& out) {
    // The parser stores a non-negative integer as unsigned and a negative one as signed, so 7
    // takes this branch and -7 the one below.
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        // A negative `hi` is ruled out first, since cast to unsigned it would become huge and let
        // every value pass. Once `u` is known to be at most `hi`, its cast to int64 cannot
        // overflow. With limits 0 to 31, 40 fails on the second test.
        if (hi < 0 || u > static_cast<uint64_t>(hi) || static_cast<int64_t>(u) < lo) return Read::OutOfRange;
        out = static_cast<int64_t>(u);
        return Read::Ok;
    }
    // A number written with a fraction or exponent, such as 3.0, is a float to the parser and
    // counts as the wrong type here.
    if (!j.is_number_integer()) return Read::WrongType;
    const int64_t v = j.get<int64_t>();
    if (v < lo || v > hi) return Read::OutOfRange;
    out = v;
    return Read::Ok;
}

// A number that a float holds without becoming infinite; `limit` bounds it further.
Read readFloat(const json& j, float& out, double limit = std::numeric_limits<float>::max()) {
    if (!j.is_number()) return Read::WrongType;
    const double d = j.get<double>();
    // Written as a negated <= so that NaN, which fails every comparison, is refused too. A value
    // such as 1e39 fits a double but not a float and stops here, before the cast.
    if (!(std::fabs(d) <= limit)) return Read::OutOfRange;
    out = static_cast<float>(d);
    return Read::Ok;
}

// Three numbers, each within the world's extent.
Read readVec3(const json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return Read::WrongType;
    float v[3];
    // An out-of-range number does not end the loop, because a later element of the wrong type is
    // the graver fault and decides the result. [1e30, "a", 0] is therefore a wrong type. `out`
    // changes only when all three are good.
    Read worst = Read::Ok;
    for (size_t i = 0; i < 3; ++i) {
        Read r = readFloat(j[i], v[i], kWorldExtent);
        if (r == Read::WrongType) return r;
        if (r == Read::OutOfRange) worst = r;
    }
    if (worst == Read::Ok) out = {v[0], v[1], v[2]};
    return worst;
}

// A string goes to the hex parser; otherwise a list of three or four numbers is taken. The numbers
// need only fit a float and are not clamped. Every failure gives the same false, so the caller has
// one message for all of them.
bool readColor(const json& j, Color& out) {
    if (j.is_string()) return parseHexColor(j.get_ref<const std::string&>(), out);
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    // Alpha starts at 1, which is what a list of three numbers keeps.
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i)
        if (readFloat(j[i], c[i]) != Read::Ok) return false;
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// Ends the sentences that report a vector or an object lying too far out.
const std::string kExtentText =
    "within " + std::to_string(static_cast<int64_t>(kWorldExtent)) + " of the origin (the world's extent)";

// Levels of objects in the tree below `root`, counting `root` as one.
int treeDepth(const GameObject& root) {
    int deepest = 0;
    // An explicit stack, so the depth of the tree does not use up the call stack. A root with a
    // child that has a child of its own gives 3.
    std::vector<std::pair<const GameObject*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
        auto [o, d] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, d);
        for (const GameObject* c : o->children())
            stack.emplace_back(c, d + 1);
    }
    return deepest;
}

// Tests each axis by itself, so the world is a cube around the origin; a NaN coordinate counts as
// outside.
bool withinWorld(Vec3 p) {
    return std::fabs(p.x) <= kWorldExtent && std::fabs(p.y) <= kWorldExtent && std::fabs(p.z) <= kWorldExtent;
}

// Builds the objects of one file into the world, reporting faults with their place in the file.
// Trees are built depth first with a stack of their own, so a deeply nested file cannot exhaust the
// call stack; places are kept as a tree of segments and spelt out only for a message.
class Builder {
public:
    // The world, the library and the error list are held by reference and must outlive the
    // builder. So must the JSON passed to buildObject, up to applyFields, because waiting fields
    // are kept as pointers into it. The order of calls is buildObject and addRoot for each root,
    // then applyFields, then checkPlacement.
    Builder(World& world, AssetLibrary& lib, EngineOnly key, std::string file, bool asTemplate,
            std::vector<std::string>& errors)
        : world_(world),
          lib_(lib),
          key_(key),
          file_(std::move(file)),
          asTemplate_(asTemplate),
          errors_(errors) {}

    // One object of the file (`place` names it: "objects[3]", "template") with everything below it.
    GameObject* buildObject(const json& top, const std::string& place) {
        // One object still to be built. `j` points into the document, `parent` is already built,
        // and `depth` counts the top object as 1.
        struct Work {
            const json* j;
            GameObject* parent;
            size_t parentPlace;
            std::string slot;
            int depth;
        };
        std::vector<Work> stack;
        stack.push_back({&top, nullptr, kNoPlace, place, 1});
        GameObject* root = nullptr;
        // Only the first item taken off is the top object, so only its result is returned; null
        // means that nothing was built.
        bool first = true;
        while (!stack.empty()) {
            Work w = std::move(stack.back());
            stack.pop_back();
            size_t node = kNoPlace;
            GameObject* o = buildOne(*w.j, w.parent, w.parentPlace, w.slot, w.depth, node);
            if (first) root = o;
            first = false;
            // Without an object there is nothing to attach children to, so the whole branch is
            // skipped and its own faults are not reported.
            if (!o) continue;
            auto it = w.j->find("children");
            if (it == w.j->end()) continue;
            if (!it->is_array()) {
                fail(node, "'children' must be a list, found " + describeJsonType(*it));
                continue;
            }
            if (it->empty()) continue;
            // Tested at the parent, so one message covers all its children; the parent itself
            // stays.
            if (w.depth >= AssetLibrary::kMaxDepth) {
                fail(node, "its children are left out: objects may nest at most " +
                               std::to_string(AssetLibrary::kMaxDepth) + " levels deep");
                continue;
            }
            // Pushed from last to first so that they come off in file order: of three, 2, 1, 0 go
            // on and 0 is built first, with its whole subtree before 1. The test runs before the
            // decrement, which lets the unsigned index reach 0 and stop.
            for (size_t i = it->size(); i-- > 0;)
                stack.push_back({&(*it)[i], o, node, "children[" + std::to_string(i) + "]", w.depth + 1});
        }
        return root;
    }

    // Reference paths start at these roots and the placement check walks down from them, so a root
    // must be added before either runs.
    void addRoot(GameObject* o) { roots_.push_back(o); }

    // Sets every field once all objects of the file exist, so references can point anywhere in it.
    void applyFields() {
        // Names are collected now, when all roots have their final ones. Roots that share a name
        // share an entry, which is how readReference notices an ambiguous path.
        rootsByName_.clear();
        for (GameObject* r : roots_)
            rootsByName_[r->name()].push_back(r);
        for (Pending& p : pending_) {
            // The component is looked up again by id; one that no longer resolves is passed over
            // without a message.
            Component* c = resolveId(p.component);
            if (!c) continue;
            const TypeInfo& t = *c->typeInfo();
            for (auto& [key, value] : p.fields->items()) {
                const FieldInfo* f = t.findField(key);
                // A bad key costs only itself; the component's other fields are still set.
                if (!f) {
                    fail(p.place, "class " + t.name() + " has no field '" + key + "'");
                    continue;
                }
                const std::string where = placeText(p.place) + " field '" + key + "'";
                if (f->readOnly) {
                    failAt(where, "the field cannot be set");
                    continue;
                }
                // Reflection takes an engine object as its Object* turned into void*. The cast
                // comes first because void* forgets the type, and the address of a Component need
                // not equal that of its Object part.
                setField(*f, static_cast<Object*>(c), value, where);
            }
        }
        // The fields are used up, so a second call would set nothing.
        pending_.clear();
    }

    // Objects that end up beyond the world's extent through the positions of their parents (each
    // position within the extent on its own); the first such object of a branch is reported.
    void checkPlacement() {
        // Each object carries a bound on its distance from the origin: its parent's bound plus its
        // offset grown by the scales above it (rotations keep lengths). Only when that bound passes
        // the extent is the true position worked out.
        struct Item {
            GameObject* o;
            double reach;  // the parent lies no farther from the origin than this
            double scale;  // largest factor the parents' scales apply
        };
        // A scale can stretch an offset by at most its largest factor, whatever the direction; the
        // sign only mirrors, hence the absolute values.
        auto largest = [](Vec3 v) {
            return std::max({std::fabs(double(v.x)), std::fabs(double(v.y)), std::fabs(double(v.z))});
        };
        std::vector<Item> stack;
        // Pushed in reverse, so roots, and children below, are visited in order and the messages
        // follow it.
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
            stack.push_back({*it, 0.0, 1.0});
        while (!stack.empty()) {
            Item item = stack.back();
            stack.pop_back();
            GameObject* o = item.o;
            const Vec3 local = o->localPosition();
            const double offset =
                std::sqrt(double(local.x) * local.x + double(local.y) * local.y + double(local.z) * local.z);
            // A root at (3,4,0) with scale 2 has reach 0 + 1 * 5 = 5 and passes on scale 2. Its
            // child at (1,0,0) gets 5 + 2 * 1 = 7, and no rotation can put it farther out.
            const double reach = item.reach + item.scale * offset;
            // The reach bounds the straight distance, and no single axis can exceed that, so a
            // reach within the extent needs no further test. A larger one proves nothing by
            // itself, since offsets may cancel out, and the real position decides.
            if (reach > kWorldExtent && !withinWorld(o->position())) {
                std::string path = o->name();
                for (GameObject* up = o->parent(); up; up = up->parent())
                    path = up->name() + "/" + path;
                failAt("object '" + path + "'", "is placed at " + Value(o->position()).toLiteral() +
                                                    " by its parents; objects must lie " + kExtentText);
                // Everything below this object is left out, so one misplaced parent does not bring
                // a message for each descendant.
                continue;
            }
            const double scale = item.scale * largest(o->localScale());
            for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
                stack.push_back({*it, reach, scale});
        }
    }

private:
    // Marks "no parent place"; the walk in placeText ends on it.
    static constexpr size_t kNoPlace = std::numeric_limits<size_t>::max();

    // Parents are indices into places_, which stay right when the vector grows and moves its
    // elements.
    struct PlaceNode {
        size_t parent;
        std::string text;
    };
    // The "fields" object of one component, waiting for applyFields. `fields` borrows from the
    // parsed document, and `place` is kept so that a late fault still names the component.
    struct Pending {
        ObjectId component;
        const json* fields;
        size_t place;
    };

    size_t addPlace(size_t parent, std::string text) {
        places_.push_back({parent, std::move(text)});
        return places_.size() - 1;
    }
    // Walks up from the node, then joins the parts from the top down, as in "objects[0] 'Gate' >
    // children[1] 'Door' > components[0] 'Model'".
    std::string placeText(size_t node) const {
        std::vector<const std::string*> parts;
        for (size_t n = node; n != kNoPlace; n = places_[n].parent)
            parts.push_back(&places_[n].text);
        std::string out;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            if (!out.empty()) out += " > ";
            out += **it;
        }
        return out;
    }
    // The place of a slot below `parent` that has no node of its own.
    std::string placeText(size_t parent, const std::string& slot) const {
        // Needed for faults found before the object's or component's own node is added. Without a
        // parent the slot stands alone.
        std::string p = placeText(parent);
        return p.empty() ? slot : p + " > " + slot;
    }

    // Null when the id resolves to nothing or to something other than a component.
    Component* resolveId(ObjectId id) { return dynamic_cast<Component*>(world_.resolve(id)); }

    void failAt(const std::string& place, const std::string& what) {
        errors_.push_back(file_ + ": " + place + ": " + what);
    }
    void fail(size_t node, const std::string& what) { failAt(placeText(node), what); }

    // Makes one object with its properties and components but not its children, which buildObject
    // handles. On null the reason has been reported and `node` is untouched; otherwise `node` is
    // the object's place, for its children to hang from. Faulty properties are reported and
    // skipped, and the object is still returned.
    GameObject* buildOne(const json& j, GameObject* parent, size_t parentPlace, const std::string& slot,
                         int depth, size_t& node) {
        if (!j.is_object()) {
            failAt(placeText(parentPlace, slot), "expected an object, found " + describeJsonType(j));
            return nullptr;
        }
        std::string name;
        // Tells a given name from a missing one, so that an explicit empty name still replaces the
        // template's. A name of the wrong type counts as missing.
        bool named = false;
        if (auto it = j.find("name"); it != j.end()) {
            if (it->is_string()) {
                name = it->get<std::string>();
                named = true;
            } else {
                failAt(placeText(parentPlace, slot),
                       "'name' must be a string, found " + describeJsonType(*it));
            }
        }
        GameObject* o = nullptr;
        // A copy of a template placed in the file; its own properties below override the template's.
        if (auto t = j.find("template"); t != j.end()) {
            // The object has no node yet, so its place is spelt out here from the parent and slot.
            const std::string here = placeText(parentPlace, slot) + " '" + name + "'";
            if (!t->is_string()) {
                failAt(here, "'template' must be a name string, found " + describeJsonType(*t));
                return nullptr;
            }
            const std::string templateName = t->get<std::string>();
            // May read and build another file on the spot, with a builder of its own; the faults
            // of that file go into the same list, ahead of the message below.
            GameObject* original = lib_.templateNamed(templateName, errors_);
            if (!original) {
                // The file is there but gave no object, or there is no such file: the author of
                // the data has to look in different places for the two.
                failAt(here, lib_.templateExists(templateName)
                                 ? "template '" + templateName + "' could not be built"
                                 : "no template named " + t->dump());
                return nullptr;
            }
            // The copy's root takes this object's level, hence the minus one: at depth 3 a
            // template of 4 levels reaches level 2 + 4 = 6. buildObject's own limit sees only
            // children written in the file, not those that come with a copy.
            if (const int levels = depth - 1 + treeDepth(*original); levels > AssetLibrary::kMaxDepth) {
                failAt(here, "the copy of template '" + templateName + "' would nest " +
                                 std::to_string(levels) + " levels deep, more than " +
                                 std::to_string(AssetLibrary::kMaxDepth));
                return nullptr;
            }
            o = world_.copyDetached(key_, *original, asTemplate_);
            if (named)
                o->setName(name);
            else
                name = o->name();
        } else {
            o = world_.createDetached(key_, name, asTemplate_);
        }
        // Added only now because the name may have come from the template.
        node = addPlace(parentPlace, slot + " '" + name + "'");
        if (parent) world_.attachChild(key_, *parent, *o);
        // The library keeps an object's keys sorted, so properties are applied and reported in
        // alphabetical order and not as written. A key that matches nothing is an error, so a
        // misspelt one does not pass unnoticed.
        for (auto& [key, value] : j.items()) {
            if (key == "name" || key == "components" || key == "children" || key == "template") continue;
            if (key == "tag") {
                if (value.is_string())
                    o->setTag(value.get<std::string>());
                else
                    fail(node, "'tag' must be a string, found " + describeJsonType(value));
            } else if (key == "layer") {
                int64_t layer = 0;
                // The range passed here keeps the later cast to int from losing anything.
                switch (readInteger(value, 0, 31, layer)) {
                    case Read::Ok:
                        o->setLayer(static_cast<int>(layer));
                        break;
                    case Read::WrongType:
                        fail(node,
                             "'layer' must be an integer from 0 to 31, found " + describeJsonType(value));
                        break;
                    case Read::OutOfRange:
                        fail(node, "'layer' must be an integer from 0 to 31, found " + value.dump());
                        break;
                }
            } else if (key == "active") {
                if (value.is_boolean())
                    o->setActive(value.get<bool>());
                else
                    fail(node, "'active' must be true or false");
            } else if (key == "position" || key == "rotation" || key == "scale") {
                Vec3 v;
                switch (readVec3(value, v)) {
                    case Read::WrongType:
                        fail(node, "'" + key + "' must be a list of three numbers");
                        // Inside the switch this continues the loop over the properties, so `v`,
                        // which was not filled, is never used and the object keeps the value it
                        // had.
                        continue;
                    case Read::OutOfRange:
                        fail(node, "'" + key + "' " + value.dump() + " must lie " + kExtentText);
                        continue;
                    case Read::Ok:
                        break;
                }
                // One reader serves all three, so rotation and scale numbers are held to the
                // world's extent as well.
                if (key == "position")
                    o->setLocalPosition(v);
                else if (key == "rotation")
                    o->setLocalRotation(Quat::euler(v));
                else
                    o->setLocalScale(v);
            } else if (key == "dontDestroyOnLoad") {
                // False is accepted but does nothing; it does not take back an earlier setting.
                if (!value.is_boolean())
                    fail(node, "'dontDestroyOnLoad' must be true or false");
                else if (value.get<bool>())
                    world_.dontDestroyOnLoad(*o);
            } else {
                fail(node, "unknown property '" + key + "'");
            }
        }
        // Each entry makes a new component, also on a copy of a template, where it comes on top of
        // the copied ones. The index in the slot counts entries of this file only.
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array())
                fail(node, "'components' must be a list, found " + describeJsonType(*it));
            else
                for (size_t i = 0; i < it->size(); ++i)
                    buildComponent((*it)[i], *o, node, "components[" + std::to_string(i) + "]");
        }
        return o;
    }

    // Creates one component and adds it to the object. Its fields are only queued here, because a
    // reference among them may name an object that is not built yet.
    void buildComponent(const json& j, GameObject& o, size_t objectPlace, const std::string& slot) {
        if (!j.is_object()) {
            failAt(placeText(objectPlace, slot), "expected an object, found " + describeJsonType(j));
            return;
        }
        auto typeIt = j.find("type");
        if (typeIt == j.end() || !typeIt->is_string()) {
            failAt(placeText(objectPlace, slot),
                   typeIt == j.end() ? "a component needs a 'type'"
                                     : "'type' must be a string, found " + describeJsonType(*typeIt));
            return;
        }
        const std::string typeName = typeIt->get<std::string>();
        // From here on messages can name the type as well as the slot.
        const size_t here = addPlace(objectPlace, slot + " '" + typeName + "'");
        const TypeInfo* t = world_.registry().find(typeName);
        // The registry also knows types that are not components, such as plain records, so finding
        // the name is not enough.
        if (!t || !t->isComponent()) {
            fail(here, "unknown component type '" + typeName + "'");
            return;
        }
        std::unique_ptr<Component> c = t->createComponent();
        if (!c) {
            fail(here, "component type '" + typeName + "' cannot be created from data");
            return;
        }
        // The object takes ownership; the raw pointer serves to finish the setup below.
        Component* raw = o.addComponent(std::move(c));
        for (auto& [key, value] : j.items()) {
            if (key == "type") continue;
            if (key == "enabled") {
                if (!value.is_boolean())
                    fail(here, "'enabled' must be true or false");
                else if (Behaviour* b = raw->asBehaviour())
                    b->setEnabled(value.get<bool>());
                else
                    fail(here, "'enabled' applies to behaviours only");
            } else if (key == "fields") {
                if (!value.is_object())
                    fail(here, "'fields' must be an object, found " + describeJsonType(value));
                else
                    pending_.push_back({raw->id(), &value, here});
            } else {
                fail(here, "unknown property '" + key + "' (fields go under \"fields\")");
            }
        }
    }

    // Every object of the file at that path of names, as far as two (enough to call it ambiguous).
    std::vector<GameObject*> findPath(std::string_view path) const {
        // Without a slash this is npos, and the substr calls then take the whole path.
        size_t slash = path.find('/');
        std::vector<GameObject*> found;
        if (auto it = rootsByName_.find(std::string(path.substr(0, slash))); it != rootsByName_.end())
            found = it->second;
        // Each round replaces the matches by their children with the next name. For "Gate/Door",
        // `found` starts as the roots named "Gate" and becomes all their children named "Door".
        // Same-named objects are followed side by side, and an empty level ends the search. As a
        // slash always splits, a name containing one cannot be reached.
        while (slash != std::string_view::npos && !found.empty()) {
            path = path.substr(slash + 1);
            slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            std::vector<GameObject*> next;
            for (GameObject* o : found)
                for (GameObject* c : o->children())
                    if (c->name() == part) next.push_back(c);
            found = std::move(next);
        }
        return found;
    }

    // A reference value from {"ref": path, "component": type} or {"template": name}.
    bool readReference(const json& j, const TypeInfo* want, Value& out, const std::string& where) {
        // Null is a valid reference to nothing, so it succeeds with an empty value.
        if (j.is_null()) {
            out = Value();
            return true;
        }
        if (!j.is_object()) {
            failAt(where, "expected a reference ({\"ref\": path} or {\"template\": name}), found " +
                              describeJsonType(j));
            return false;
        }
        GameObject* target = nullptr;
        // When both keys are present, "ref" wins and "template" is not looked at.
        if (auto it = j.find("ref"); it != j.end()) {
            if (!it->is_string()) {
                failAt(where, "'ref' must be a path string, found " + describeJsonType(*it));
                return false;
            }
            const std::string path = it->get<std::string>();
            // Paths start at the roots of the file, not at the object that holds the reference.
            std::vector<GameObject*> matches = findPath(path);
            if (matches.empty()) {
                failAt(where, "no object at path '" + path + "' in this file");
                return false;
            }
            if (matches.size() > 1) {
                failAt(where, "the path '" + path + "' is ambiguous: " + std::to_string(matches.size()) +
                                  " objects of this file match it; give them different names");
                return false;
            }
            target = matches.front();
        } else if (auto tt = j.find("template"); tt != j.end()) {
            if (!tt->is_string()) {
                failAt(where, "'template' must be a name string, found " + describeJsonType(*tt));
                return false;
            }
            const std::string name = tt->get<std::string>();
            // Gives the template's original, not a copy. It may load that template now, while this
            // file's fields are being set.
            target = lib_.templateNamed(name, errors_);
            if (!target) {
                failAt(where, lib_.templateExists(name) ? "template '" + name + "' could not be built"
                                                        : "no template named '" + name + "'");
                return false;
            }
        } else {
            failAt(where, "a reference needs 'ref' or 'template'");
            return false;
        }
        // The component is the type named in the file, or else the type the field wants if that is
        // a component type. With neither, the value refers to the object itself.
        const TypeInfo* componentType = nullptr;
        if (auto ct = j.find("component"); ct != j.end()) {
            if (!ct->is_string() || !(componentType = world_.registry().find(ct->get<std::string>()))) {
                failAt(where, "unknown component type in 'component'");
                return false;
            }
        } else if (want && want->isComponent()) {
            componentType = want;
        }
        if (componentType) {
            Component* c = target->getComponent(componentType);
            if (!c) {
                failAt(where,
                       "object '" + target->name() + "' has no " + componentType->name() + " component");
                return false;
            }
            // Matters when the file names the component type: that type may exist on the object
            // and still be unrelated to what the field holds.
            if (want && !c->typeInfo()->isA(want)) {
                failAt(where, "the " + c->typeInfo()->name() + " component is not a " + want->name());
                return false;
            }
            // References are held as ids, not as pointers.
            out = Value(c->id());
        } else {
            out = Value(target->id());
        }
        return true;
    }

    // Reads one JSON value as the scalar type the field or list element declares. On false the
    // fault has already been reported with its place, so callers add nothing.
    bool readScalar(const FieldInfo& f, const json& j, Value& out, const std::string& where) {
        auto wrong = [&](const std::string& expected) {
            failAt(where, "expected " + expected + ", found " + describeJsonType(j));
            return false;
        };
        auto outOfRange = [&](const std::string& expected) {
            failAt(where, "expected " + expected + ", found " + j.dump());
            return false;
        };
        switch (f.valueType) {
            case ValueType::Bool:
                if (!j.is_boolean()) return wrong("true or false");
                out = Value(j.get<bool>());
                return true;
            case ValueType::Int: {
                int64_t v = 0;
                // The limits come from the field, so one stored in an unsigned byte asks for "an
                // integer from 0 to 255" and refuses 300.
                const std::string expected = "an integer " + rangeText(f.intMin, f.intMax);
                switch (readInteger(j, f.intMin, f.intMax, v)) {
                    case Read::WrongType:
                        return wrong(expected);
                    case Read::OutOfRange:
                        return outOfRange(expected);
                    case Read::Ok:
                        break;
                }
                out = Value(static_cast<int32_t>(v));
                return true;
            }
            case ValueType::Float: {
                float v = 0;
                // Whole numbers are accepted too: 3 becomes 3.0.
                switch (readFloat(j, v)) {
                    case Read::WrongType:
                        return wrong("a number");
                    case Read::OutOfRange:
                        return outOfRange("a number within the range of a float");
                    case Read::Ok:
                        break;
                }
                out = Value(v);
                return true;
            }
            case ValueType::String:
                if (!j.is_string()) return wrong("a string");
                out = Value(j.get<std::string>());
                return true;
            case ValueType::Vec3: {
                Vec3 v;
                switch (readVec3(j, v)) {
                    case Read::WrongType:
                        return wrong("a list of three numbers");
                    case Read::OutOfRange:
                        return outOfRange("three numbers " + kExtentText);
                    case Read::Ok:
                        break;
                }
                out = Value(v);
                return true;
            }
            case ValueType::Color: {
                Color c;
                // The reader does not say what was wrong, so the message lists the accepted forms.
                if (!readColor(j, c)) return wrong("a colour ([r,g,b], [r,g,b,a] or \"#rrggbb\")");
                out = Value(c);
                return true;
            }
            case ValueType::Object:
                return readReference(j, f.refType, out, where);
            case ValueType::Null:
                // Any value: literals as they come, references as objects.
                if (j.is_null()) {
                    out = Value();
                } else if (j.is_boolean()) {
                    out = Value(j.get<bool>());
                } else if (j.is_number_integer()) {
                    // The written form picks the type: 5 becomes an int and 5.0 a float. An
                    // integer too large for 32 bits is refused, not turned into a float.
                    int64_t v = 0;
                    if (readInteger(j, INT32_MIN, INT32_MAX, v) != Read::Ok)
                        return outOfRange("an integer " + rangeText(INT32_MIN, INT32_MAX));
                    out = Value(static_cast<int32_t>(v));
                } else if (j.is_number()) {
                    float v = 0;
                    if (readFloat(j, v) != Read::Ok)
                        return outOfRange("a number within the range of a float");
                    out = Value(v);
                } else if (j.is_string()) {
                    // Stays a string even when it looks like a colour, since no type asks for one
                    // here.
                    out = Value(j.get<std::string>());
                } else if (j.is_array()) {
                    Vec3 v;
                    // The only list accepted without a declared type is a vector of three numbers.
                    switch (readVec3(j, v)) {
                        case Read::WrongType:
                            return wrong("a value");
                        case Read::OutOfRange:
                            return outOfRange("three numbers " + kExtentText);
                        case Read::Ok:
                            break;
                    }
                    out = Value(v);
                } else {
                    // No class is wanted, so a reference to any object or component will do.
                    return readReference(j, nullptr, out, where);
                }
                return true;
        }
        return false;
    }

    // Fills a plain record in place through its own address. Fields the file leaves out are not
    // touched. Records inside records come back here through setField, and the place grows with a
    // dot, as in "items[2].cost".
    void setRecord(const TypeInfo& t, void* record, const json& j, const std::string& where) {
        if (!j.is_object()) {
            failAt(where,
                   "expected an object with the fields of " + t.name() + ", found " + describeJsonType(j));
            return;
        }
        for (auto& [key, value] : j.items()) {
            const FieldInfo* f = t.findField(key);
            if (!f) {
                failAt(where, "record " + t.name() + " has no field '" + key + "'");
                continue;
            }
            setField(*f, record, value, where + "." + key);
        }
    }

    // Stores one JSON value in a field of a component or record, by kind. Lists and records go
    // down to their elements and fields, so each fault is reported at the innermost place and the
    // rest is still set.
    void setField(const FieldInfo& f, void* instance, const json& value, const std::string& where) {
        switch (f.kind) {
            case FieldKind::Value: {
                Value v;
                // The setter runs only if the value could be read, so a fault brings one message,
                // either from readScalar or from here.
                if (readScalar(f, value, v, where) && !f.set(instance, v))
                    failAt(where, "the value does not fit");
                return;
            }
            case FieldKind::Record:
                if (f.recordType) setRecord(*f.recordType, f.address(instance), value, where);
                return;
            case FieldKind::List: {
                if (!value.is_array()) {
                    failAt(where, "expected a list, found " + describeJsonType(value));
                    return;
                }
                // The list takes the file's length before elements are set, so every index below
                // exists. An element that cannot be read stays as the resize left it, and the
                // later ones keep their positions.
                f.resize(instance, value.size());
                for (size_t i = 0; i < value.size(); ++i) {
                    const std::string at = where + "[" + std::to_string(i) + "]";
                    if (f.elementIsRecord()) {
                        // The element's address is asked for after the resize, which may have
                        // moved the elements.
                        if (f.recordType) setRecord(*f.recordType, f.addressAt(instance, i), value[i], at);
                    } else {
                        Value v;
                        if (readScalar(f, value[i], v, at) && !f.setAt(instance, i, v))
                            failAt(at, "the value does not fit");
                    }
                }
                return;
            }
        }
    }

    World& world_;
    AssetLibrary& lib_;
    EngineOnly key_;
    std::string file_;
    bool asTemplate_;
    // The caller's list, also handed to the library for templates loaded on the way.
    std::vector<std::string>& errors_;
    std::vector<GameObject*> roots_;
    // Filled by applyFields and read by findPath.
    std::unordered_map<std::string, std::vector<GameObject*>> rootsByName_;
    std::vector<Pending> pending_;
    std::vector<PlaceNode> places_;
};

// Accepts 1 to 128 bytes without path separators or a zero byte, and neither "." nor "..", so that
// the name stays a single file name in its folder when a path is made of it.
bool validAssetName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return name != "." && name != "..";
}

}  // namespace

// Reads and parses a whole file. `error` is set only when nothing is returned. Only parse errors
// are caught; other exceptions go on to the caller.
std::optional<json> AssetLibrary::readJson(const std::filesystem::path& file, std::string& error) {
    // Binary mode keeps line ends as they are in the file, so the text and the parser's byte count
    // agree.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be opened";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        // The byte index names the last character read, counted from 1.
        size_t line = 1, col = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        // The library's message opens with its own position; the part up to the colon after
        // "column" is cut so the position is not given twice. If the wording does not match, the
        // whole text is kept.
        std::string what = e.what();
        if (auto p = what.find("column "); p != std::string::npos)
            if (auto colon = what.find(": ", p); colon != std::string::npos) what = what.substr(colon + 2);
        error = file.string() + ": line " + std::to_string(line) + ", column " + std::to_string(col) +
                ": not valid JSON (" + what + ")";
        return std::nullopt;
    }
}

// Does not check the name; the callers here run validAssetName first. The same holds for
// scenePath.
std::filesystem::path AssetLibrary::templatePath(std::string_view name) const {
    return world_.config().assetsDir / "templates" / (std::string(name) + ".json");
}

std::filesystem::path AssetLibrary::scenePath(std::string_view name) const {
    return world_.config().assetsDir / "scenes" / (std::string(name) + ".json");
}

bool AssetLibrary::templateExists(std::string_view name) const {
    // A template already built was read from its file; asked for in every shot and every hit, the
    // answer comes without asking the file system again.
    if (templates_.find(name) != templates_.end()) return true;
    // With an error code the query does not throw, and a path that cannot be examined counts as
    // missing.
    std::error_code ec;
    return validAssetName(name) && std::filesystem::is_regular_file(templatePath(name), ec);
}

// Finds a template or builds it on first use, and writes faults to the log. The overload below
// hands them to its caller instead.
GameObject* AssetLibrary::templateNamed(std::string_view name) {
    if (auto it = templates_.find(name); it != templates_.end())
        return dynamic_cast<GameObject*>(world_.resolve(it->second));
    // A failed file is not read again; later requests get this short message in place of the full
    // list.
    if (failed_.count(name)) {
        world_.log().error("template '" + std::string(name) + "' could not be built (see the errors above)");
        return nullptr;
    }
    std::vector<std::string> errors;
    GameObject* t = loadTemplate(std::string(name), errors);
    for (auto& e : errors)
        world_.log().error(e);
    return t;
}

// Gives null without a message when the template is missing or failed before. The caller words
// that fault with the place that asked for it, using templateExists to tell the two apart.
GameObject* AssetLibrary::templateNamed(std::string_view name, std::vector<std::string>& errors) {
    if (auto it = templates_.find(name); it != templates_.end())
        return dynamic_cast<GameObject*>(world_.resolve(it->second));
    if (failed_.count(name) || !templateExists(name)) return nullptr;
    return loadTemplate(std::string(name), errors);
}

// Builds a template from its file and records the outcome in templates_ or failed_. It does not
// look there first, so callers must. A missing file is not recorded, so one added later is found
// at the next request.
GameObject* AssetLibrary::loadTemplate(const std::string& name, std::vector<std::string>& errors) {
    if (!validAssetName(name)) {
        errors.push_back("template name '" + name + "' is not a valid name");
        return nullptr;
    }
    // loading_ holds the templates whose files are being built right now, outermost first. If A
    // contains a copy of B and B one of A, the second request for A finds it here; otherwise the
    // two would load each other without end.
    for (auto& l : loading_)
        if (l == name) {
            errors.push_back("template '" + name + "' refers to itself through its references");
            return nullptr;
        }
    const auto path = templatePath(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        errors.push_back("no template named '" + name + "' (" + path.string() + ")");
        return nullptr;
    }
    std::string err;
    auto doc = readJson(path, err);
    if (!doc) {
        errors.push_back(err);
        failed_.insert(name);
        return nullptr;
    }
    loading_.push_back(name);
    GameObject* root = nullptr;
    try {
        // The builder points into `doc`, which lives until the function returns.
        Builder b(world_, *this, {}, path.string(), true, errors);
        root = b.buildObject(*doc, "template");
        if (root) {
            b.addRoot(root);
            // Registered before its fields are set, so a field may refer to the template itself,
            // and two templates may refer to each other through fields: the second finds the first
            // already here. Only copies within copies meet the loading_ check.
            templates_[name] = root->id();
            b.applyFields();
            b.checkPlacement();
        }
    } catch (const std::exception& e) {
        // Every fault of a file should be caught where it is read; this keeps one that is not from
        // taking the program down.
        errors.push_back(path.string() + ": cannot be read: " + e.what());
    }
    // Comes after the catch, so that a reported exception also takes the name off again.
    loading_.pop_back();
    // A template with a root counts as built even if some of its parts had faults.
    if (!root) failed_.insert(name);
    return root;
}

// Finds and parses a scene without building anything. A result does not mean a clean file: unknown
// properties and a bad name are reported while the scene is still returned.
std::optional<SceneData> AssetLibrary::readScene(std::string_view nameOrPath,
                                                 std::vector<std::string>& errors) const {
    SceneData s;
    std::string arg(nameOrPath);
    // An argument ending in ".json" is a path, used as given: "maps/a.json" has the name "a". All
    // others are names in the scenes folder. The size test leaves ".json" alone to be treated as a
    // name.
    if (arg.size() > 5 && arg.ends_with(".json")) {
        s.file = arg;
        s.name = s.file.stem().string();
    } else {
        if (!validAssetName(arg)) {
            errors.push_back("scene name '" + arg + "' is not a valid name");
            return std::nullopt;
        }
        s.file = scenePath(arg);
        s.name = arg;
        std::error_code ec;
        // Only names are checked for a file here; with a path, readJson reports a file that cannot
        // be opened.
        if (!std::filesystem::is_regular_file(s.file, ec)) {
            errors.push_back("no scene named '" + arg + "' (" + s.file.string() + ")");
            return std::nullopt;
        }
    }
    std::string err;
    auto doc = readJson(s.file, err);
    if (!doc) {
        errors.push_back(err);
        return std::nullopt;
    }
    // The order matters: contains guards the lookup, which would otherwise insert the missing key.
    if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
        errors.push_back(s.file.string() + ": a scene file is an object with an \"objects\" list");
        return std::nullopt;
    }
    for (auto& [key, value] : doc->items())
        if (key != "objects" && key != "name")
            errors.push_back(s.file.string() + ": unknown property '" + key + "'");
    if (auto it = doc->find("name"); it != doc->end()) {
        // The name written in the file goes before the one taken from the argument.
        if (it->is_string())
            s.name = it->get<std::string>();
        else
            errors.push_back(s.file.string() + ": 'name' must be a string, found " + describeJsonType(*it));
    }
    // Moved last, since the checks above still read the document. buildScene needs it whole.
    s.doc = std::move(*doc);
    return s;
}

// Builds a scene's objects and returns the roots that could be made, in file order. One builder
// serves them all, so a reference may lead from one root's tree into another's.
std::vector<GameObject*> AssetLibrary::buildScene(const SceneData& scene, std::vector<std::string>& errors) {
    std::vector<GameObject*> roots;
    try {
        Builder b(world_, *this, {}, scene.file.string(), false, errors);
        // The lookup on a const document requires the key to exist; readScene has made sure of it.
        const json& objects = scene.doc["objects"];
        for (size_t i = 0; i < objects.size(); ++i) {
            GameObject* o = b.buildObject(objects[i], "objects[" + std::to_string(i) + "]");
            // A faulty entry leaves no gap in the result, so positions in `roots` can differ from
            // the indices in the messages, which count entries of the file.
            if (o) {
                roots.push_back(o);
                b.addRoot(o);
            }
        }
        b.applyFields();
        b.checkPlacement();
    } catch (const std::exception& e) {
        // As for templates: the objects built so far are kept, the fault is reported.
        errors.push_back(scene.file.string() + ": cannot be read: " + e.what());
    }
    return roots;
}

// Runs the registered checks on the root and everything below it. A check only appends its
// problems; the file and the object's path are put in front here.
void AssetLibrary::runObjectChecks(const GameObject& root, const std::string& file,
                                   std::vector<std::string>& errors) const {
    if (objectChecks_.empty()) return;
    std::vector<std::pair<const GameObject*, std::string>> stack{{&root, root.name()}};
    while (!stack.empty()) {
        auto [o, path] = stack.back();
        stack.pop_back();
        // Fresh for each object, so that a problem is reported under the path of the object it
        // belongs to.
        std::vector<std::string> problems;
        for (const ObjectCheck& check : objectChecks_)
            check(*o, problems);
        for (const std::string& p : problems)
            errors.push_back(file + ": object '" + path + "': " + p);
        for (const GameObject* c : o->children())
            stack.emplace_back(c, path + "/" + c->name());
    }
}

// Reads every template and scene in the assets folder and gathers their faults. Scenes are really
// built in the world, because references and placement can be judged only on finished objects.
void AssetLibrary::checkAll(std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    const fs::path root = world_.config().assetsDir;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        errors.push_back(root.string() + ": the assets folder does not exist");
        return;
    }
    std::vector<fs::path> templates, scenes;
    for (const char* sub : {"templates", "scenes"}) {
        // A missing subfolder is not a fault; it just holds nothing to check.
        if (!fs::is_directory(root / sub, ec)) continue;
        // Looks only at files directly in the folder, not in folders below it.
        for (auto& e : fs::directory_iterator(root / sub, ec))
            if (e.path().extension() == ".json")
                (std::string(sub) == "templates" ? templates : scenes).push_back(e.path());
    }
    // Directory order is unspecified; sorting gives the same order of messages on each run.
    std::sort(templates.begin(), templates.end());
    std::sort(scenes.begin(), scenes.end());
    for (auto& t : templates) {
        // A template may have been read already through a reference from another file; its faults
        // were reported then, so each file is read and reported once.
        const std::string name = t.stem().string();
        // For a known template the lookup returns the built object or null without repeating
        // faults. For a new one loadTemplate is called directly, because the lookup returns null
        // without a message for an unusable name.
        GameObject* built = templates_.count(name) || failed_.count(name) ? templateNamed(name, errors)
                                                                          : loadTemplate(name, errors);
        if (built) runObjectChecks(*built, t.string(), errors);
    }
    for (auto& s : scenes) {
        // The path ends in ".json", so readScene takes it as a path and not as a name.
        auto scene = readScene(s.string(), errors);
        if (!scene) continue;
        for (GameObject* r : buildScene(*scene, errors))
            runObjectChecks(*r, s.string(), errors);
    }
}

}  // namespace hv
