/*
 * Turns the text of a console path into a place in the running scene, then reads, writes or prints
 * what is there. Resolving finds a starting object, component or global, then walks the rest of
 * the path one step at a time, each step rewriting the same working place: its kind says which
 * pointers count, and its instance pointer and reflected type say where the next name is looked
 * up. Reading, writing and describing take the finished place and switch on that kind. Places hold
 * raw pointers into live objects, so use one before its target can be destroyed or its list
 * resized. Failures come back as false, usually with a message for the user.
 */
#include "platform/console/ConsolePath.h"

#include <charconv>

#include "platform/console/ConsoleSyntax.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv::console {

namespace {

// Reads a selector or member name up to the next '.', '[' or '@' outside quotes.
bool readSegment(std::string_view path, size_t& pos, std::string& out, bool& quoted, std::string& error,
                 bool stopAtDot = true) {
    out.clear();
    quoted = false;
    // A segment that opens with a quote is only the quoted text, so `$"A.B".x` selects the name
    // A.B and leaves pos at the dot for the caller's walk.
    if (pos < path.size() && path[pos] == '"') {
        quoted = true;
        return readQuoted(path, pos, out, error);
    }
    while (pos < path.size()) {
        char c = path[pos];
        if ((stopAtDot && c == '.') || c == '[' || c == '@') break;
        if (c == '"') {
            // tag:"x y" or template:"x y"
            std::string q;
            // readQuoted has to move pos past the closing quote, since the loop resumes from
            // there. The text is joined to what came before it, so `tag:"x y"` becomes the single
            // segment `tag:x y`, with dots and brackets inside the quotes kept as plain
            // characters.
            if (!readQuoted(path, pos, q, error)) return false;
            out += q;
            continue;
        }
        out += c;
        ++pos;
    }
    return true;
}

// Parses `[digits]` and leaves pos just after the bracket. On failure neither pos nor out is
// changed.
bool readIndex(std::string_view path, size_t& pos, size_t& out, std::string& error) {
    // path[pos] == '['
    size_t close = path.find(']', pos);
    if (close == std::string_view::npos) {
        error = "'[' without ']'";
        return false;
    }
    std::string_view digits = path.substr(pos + 1, close - pos - 1);
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // from_chars takes no sign or leading space for an unsigned type, and reports empty text and
    // overflow through ec. The pointer check catches trailing characters: `[2x]` parses 2 but
    // stops before the x, so it is refused.
    if (ec != std::errc() || p != digits.data() + digits.size()) {
        error = "index '" + std::string(digits) + "' is not a number from 0";
        return false;
    }
    pos = close + 1;
    return true;
}

}  // namespace

// Appends the objects a selector names, trying the `template:` and `tag:` prefixes first, then a
// '/' path, then a plain name. Finding nothing still returns true with out untouched, except for a
// template, so callers must check for an empty result themselves. Matches keep the order in which
// the world visits its objects, which is what `[k]` counts.
bool PathResolver::select(std::string_view sel, std::vector<GameObject*>& out, std::string& error) {
    if (sel.starts_with("template:")) {
        std::string name(sel.substr(9));
        GameObject* t = world_.findTemplate(name);
        if (!t) {
            error = "no template named '" + name + "'";
            return false;
        }
        out.push_back(t);
        return true;
    }
    if (sel.starts_with("tag:")) {
        std::string_view tag = sel.substr(4);
        world_.forEachSceneObject([&](GameObject& o) {
            if (o.tag() == tag) out.push_back(&o);
        });
        return true;
    }
    // Splits at the first slash only: `Canvas/Panel/Button` looks for parentless objects named
    // Canvas and hands `Panel/Button` to findChild. Several roots may share the name, and each
    // adds at most one object.
    if (auto slash = sel.find('/'); slash != std::string_view::npos) {
        std::string_view rootName = sel.substr(0, slash);
        world_.forEachSceneObject([&](GameObject& o) {
            if (!o.parent() && o.name() == rootName)
                if (GameObject* c = o.findChild(sel.substr(slash + 1))) out.push_back(c);
        });
        return true;
    }
    world_.forEachSceneObject([&](GameObject& o) {
        if (o.name() == sel) out.push_back(&o);
    });
    return true;
}

// Starts from a fresh Place so that no field, index or type from the previous step survives.
// follow passes its own working place as out, which works because the id arrives by value.
bool PathResolver::placeFromId(ObjectId id, Place& out, std::string& error) {
    Object* o = world_.resolve(id);
    if (!o) {
        error = "the reference is empty (null or destroyed)";
        return false;
    }
    out = Place();
    // Game objects get their own kind because their members also include components. Other objects
    // are treated as reflected instances and need a type to look names up in.
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        out.kind = Place::Kind::Object;
        out.object = go;
        return true;
    }
    out.kind = Place::Kind::Instance;
    out.instance = o;
    out.type = o->typeInfo();
    if (!out.type) {
        error = "the referenced component has no reflected class";
        return false;
    }
    return true;
}

// Replaces a field or element place with the object it refers to, so that `a.target.b` can go
// through a reference. Other kinds are left as they are and count as success.
bool PathResolver::follow(Place& p, std::string& error) {
    // A scalar that holds a reference is followed to its target.
    if (p.kind != Place::Kind::Field && p.kind != Place::Kind::Element) return true;
    Value v;
    if (!read(p, v, error)) return false;
    if (!v.is(ValueType::Object)) {
        // Separates an unset reference from a value such as a number, which has no members at all.
        // A reference whose target is gone passes this test and fails in placeFromId instead.
        if (v.isNull() && p.field->valueType == ValueType::Object) {
            error = "field '" + p.field->name + "' holds no reference";
            return false;
        }
        error = "field '" + p.field->name + "' has no members";
        return false;
    }
    return placeFromId(v.asObject(), p, error);
}

// Moves p one name deeper. A place that fails here may be half changed, so resolve works on a
// local copy and hands it out only after the last step.
bool PathResolver::member(Place& p, std::string_view name, std::string& error) {
    if (p.kind == Place::Kind::Field || p.kind == Place::Kind::Element) {
        if (!follow(p, error)) return false;
    }
    switch (p.kind) {
        case Place::Kind::List:
            if (name == "count") {
                // The count is presented as a global with a getter and no setter, so read works
                // and write reports it as read-only. The lambda copies the two pointers because p
                // is overwritten just below, and it asks for the size again at each read.
                Place c;
                c.kind = Place::Kind::Global;
                const FieldInfo* f = p.field;
                void* inst = p.instance;
                c.get = [f, inst] { return Value(static_cast<int32_t>(f->size(inst))); };
                p = std::move(c);
                return true;
            }
            error = "a list has only 'count' and [index]";
            return false;
        case Place::Kind::Object: {
            const TypeInfo* goType = world_.registry().find<GameObject>();
            // Lookup order decides name clashes: the game object's own fields win over a component
            // class, and a component class wins over a method.
            if (const FieldInfo* f = goType ? goType->findField(name) : nullptr) {
                p.kind = Place::Kind::Field;
                // The cast to Object* before storing as void* matters: read casts the pointer back
                // to Object*, and a void* must return to the same type it came from.
                p.instance = static_cast<Object*>(p.object);
                p.field = f;
                return true;
            }
            if (const TypeInfo* t = world_.registry().find(name); t && t->isComponent()) {
                Component* c = p.object->getComponent(t);
                if (!c) {
                    error = "object '" + p.object->name() + "' has no " + std::string(name) + " component";
                    return false;
                }
                p.kind = Place::Kind::Instance;
                p.instance = static_cast<Object*>(c);
                // Takes the component's own type rather than the one named in the path, so members
                // declared in a derived class can be found too.
                p.type = c->typeInfo();
                return true;
            }
            if (goType) {
                std::vector<const MethodInfo*> ms;
                goType->findMethods(name, ms);
                if (!ms.empty()) {
                    p.kind = Place::Kind::Method;
                    p.instance = static_cast<Object*>(p.object);
                    p.type = goType;
                    p.method = std::string(name);
                    return true;
                }
            }
            error = "object '" + p.object->name() + "' has no member '" + std::string(name) + "'";
            return false;
        }
        case Place::Kind::Instance: {
            if (const FieldInfo* f = p.type->findField(name)) {
                p.field = f;
                // A record lives inside its owner, so the kind stays Instance while the pointer
                // moves to the record's address. The next name is then looked up in the record,
                // and a write changes the owner's data directly.
                if (f->kind == FieldKind::Record) {
                    p.instance = f->address(p.instance);
                    p.type = f->recordType;
                    if (!p.type) {
                        error = "record field '" + f->name + "' has no reflected class";
                        return false;
                    }
                } else {
                    p.kind = f->kind == FieldKind::List ? Place::Kind::List : Place::Kind::Field;
                }
                return true;
            }
            std::vector<const MethodInfo*> ms;
            p.type->findMethods(name, ms);
            if (!ms.empty()) {
                p.kind = Place::Kind::Method;
                p.method = std::string(name);
                return true;
            }
            error = p.type->name() + " has no field or method '" + std::string(name) + "'";
            return false;
        }
        case Place::Kind::Method:
            error = "a method has no members";
            return false;
        case Place::Kind::Global:
            error = "this value has no members";
            return false;
        default:
            break;
    }
    error = "no member '" + std::string(name) + "' here";
    return false;
}

bool PathResolver::index(Place& p, size_t i, std::string& error) {
    if (p.kind == Place::Kind::Field) {
        if (!follow(p, error)) return false;
    }
    if (p.kind != Place::Kind::List) {
        error = "only a list can be indexed";
        return false;
    }
    // Indexes start at 0, so a list of 3 accepts 0 to 2 and `[3]` is refused. The check is made
    // here once; later reads and writes use the stored index without repeating it.
    const size_t n = p.field->size(p.instance);
    if (i >= n) {
        error = "index " + std::to_string(i) + " is past the end of a list of " + std::to_string(n);
        return false;
    }
    // Record elements become instances so their fields can be named next, while plain values stay
    // as list plus index and go through getAt and setAt.
    if (p.field->elementIsRecord()) {
        p.kind = Place::Kind::Instance;
        p.instance = p.field->addressAt(p.instance, i);
        p.type = p.field->recordType;
        return p.type != nullptr;
    }
    p.kind = Place::Kind::Element;
    p.index = i;
    return true;
}

// Works in two stages: the head of the path picks a starting place, then the loop at the end
// applies each `.name` and `[i]`. For `$Door.Lock.keys[1]`, with Lock a component and keys a list
// of numbers, the place goes from object to instance to list to element.
bool PathResolver::resolve(std::string_view path, Place& out, std::string& error) {
    size_t pos = 0;
    std::string seg;
    bool quoted = false;
    Place p;
    if (path.empty()) {
        error = "empty path";
        return false;
    }
    if (path[0] == '$') {
        pos = 1;
        // A selector runs to the first '.' or '[' outside quotes; names may hold '/' and ':'.
        if (!readSegment(path, pos, seg, quoted, error)) return false;
        std::vector<GameObject*> matches;
        if (!select(seg, matches, error)) return false;
        // Without `[k]` the first match is used. A bracket right after the selector picks among
        // matches, not list items: with two objects named Door, `$Door[1]` is the second and
        // `$Door[2]` fails.
        size_t k = 0;
        if (pos < path.size() && path[pos] == '[') {
            if (!readIndex(path, pos, k, error)) return false;
        }
        if (k >= matches.size()) {
            error = matches.empty() ? "no object matches $" + seg
                                    : "only " + std::to_string(matches.size()) + " objects match $" + seg;
            return false;
        }
        p.kind = Place::Kind::Object;
        p.object = matches[k];
    } else {
        if (!readSegment(path, pos, seg, quoted, error)) return false;
        bool global = false;
        // Globals are tried before component classes, so a global's prefix hides a class of the
        // same name. The provider receives everything after the dot, or empty text for the bare
        // prefix, and fills out itself; the member loop below is not run for it.
        for (auto& [prefix, provider] : globals_) {
            if (seg != prefix) continue;
            std::string_view rest;
            if (pos < path.size()) {
                if (path[pos] != '.') {
                    error = "'" + prefix + "' is followed by '.' and a name";
                    return false;
                }
                rest = path.substr(pos + 1);
            }
            if (!provider.resolve(world_, rest, out, error)) return false;
            global = true;
            break;
        }
        if (global) return true;
        const TypeInfo* t = world_.registry().find(seg);
        if (!t || !t->isComponent()) {
            error = "unknown path '" + std::string(path) + "': '" + seg +
                    "' is neither a component class nor a global";
            return false;
        }
        std::vector<Component*> found;
        // `Class@selector` looks only on the selected objects, and the '$' after '@' is optional.
        if (pos < path.size() && path[pos] == '@') {
            ++pos;
            if (pos < path.size() && path[pos] == '$') ++pos;
            std::string sel;
            if (!readSegment(path, pos, sel, quoted, error)) return false;
            std::vector<GameObject*> objs;
            if (!select(sel, objs, error)) return false;
            // Objects lacking the component are skipped, so a later `[k]` counts components found,
            // not objects selected. If three objects match and the first has none, `[0]` is the
            // second object's component.
            for (GameObject* o : objs)
                if (Component* c = o->getComponent(t)) found.push_back(c);
            if (objs.empty()) {
                error = "no object matches " + sel;
                return false;
            }
        } else {
            // With no selector the whole scene is searched, and isA lets a base class name match
            // components of derived classes as well.
            world_.forEachSceneObject([&](GameObject& o) {
                for (auto& c : o.components())
                    if (c->typeInfo() && c->typeInfo()->isA(t)) found.push_back(c.get());
            });
        }
        size_t k = 0;
        if (pos < path.size() && path[pos] == '[') {
            if (!readIndex(path, pos, k, error)) return false;
        }
        if (k >= found.size()) {
            error = found.empty() ? "no " + seg + " component in the scene"
                                  : "only " + std::to_string(found.size()) + " " + seg + " components";
            return false;
        }
        p.kind = Place::Kind::Instance;
        p.instance = static_cast<Object*>(found[k]);
        p.type = found[k]->typeInfo();
    }
    // Every pass consumes at least the '.' or a whole `[i]`, so the loop ends. The empty name
    // check stops paths such as `a..b` or a trailing dot.
    while (pos < path.size()) {
        if (path[pos] == '.') {
            ++pos;
            if (!readSegment(path, pos, seg, quoted, error)) return false;
            if (seg.empty()) {
                error = "a '.' must be followed by a name";
                return false;
            }
            if (!member(p, seg, error)) return false;
        } else if (path[pos] == '[') {
            size_t i = 0;
            if (!readIndex(path, pos, i, error)) return false;
            if (!index(p, i, error)) return false;
        } else {
            error = "unexpected '" + std::string(1, path[pos]) + "' in the path";
            return false;
        }
    }
    out = std::move(p);
    return true;
}

// Gives a single value for a place. Objects and components read as their id, and a list reads as
// its length; describe is what prints a list's items.
bool PathResolver::read(const Place& p, Value& out, std::string& error) {
    switch (p.kind) {
        case Place::Kind::Object:
            out = Value(static_cast<Object*>(p.object)->id());
            return true;
        case Place::Kind::Instance:
            // The type test must come before the cast, because a record's instance pointer is an
            // address inside its owner and not an Object.
            if (p.type && p.type->isObjectType()) {
                out = Value(static_cast<Object*>(p.instance)->id());
                return true;
            }
            error = "a record is not a single value; name one of its fields";
            return false;
        case Place::Kind::Field:
            out = p.field->get(p.instance);
            return true;
        case Place::Kind::Element:
            out = p.field->getAt(p.instance, p.index);
            return true;
        case Place::Kind::List:
            out = Value(static_cast<int32_t>(p.field->size(p.instance)));
            return true;
        case Place::Kind::Method:
            error = "'" + p.method + "' is a method; use call";
            return false;
        case Place::Kind::Global:
            if (!p.get) {
                error = "this global cannot be read";
                return false;
            }
            out = p.get();
            return true;
    }
    return false;
}

// Writes to a field, a list element or a global with a setter. Whole objects, records, lists and
// methods are refused.
bool PathResolver::write(const Place& p, const Value& v, std::string& error) {
    auto typeError = [&](const FieldInfo& f) {
        error = "field '" + f.name + "' takes " + std::string(valueTypeName(f.valueType)) + ", not " +
                std::string(valueTypeName(v.type()));
        return false;
    };
    switch (p.kind) {
        case Place::Kind::Field:
            if (p.field->readOnly) {
                error = "field '" + p.field->name + "' is read-only";
                return false;
            }
            // The value is checked against the field's declared type before the setter runs, and a
            // refusal by the setter itself is reported with the same type message.
            if (!valueFits(p.field->valueType, v, true)) return typeError(*p.field);
            if (!p.field->set(p.instance, v)) return typeError(*p.field);
            return true;
        case Place::Kind::Element:
            if (!valueFits(p.field->valueType, v, true) || !p.field->setAt(p.instance, p.index, v))
                return typeError(*p.field);
            return true;
        case Place::Kind::Global:
            if (!p.set) {
                error = "this global is read-only";
                return false;
            }
            return p.set(v, error);
        default:
            error = "only a field, a list element or a global can be set";
            return false;
    }
}

// References print in path syntax, `$"Name"` or `Class@$"Name"`, the same forms resolve reads.
// Names need not be unique, so typing one back selects the first match. An id that no longer
// resolves prints as null.
std::string PathResolver::describeValue(const Value& v) {
    if (!v.is(ValueType::Object)) return v.toLiteral();
    Object* o = world_.resolve(v.asObject());
    if (!o) return "null";
    if (auto* go = dynamic_cast<GameObject*>(o)) return "$" + quoteString(go->name());
    if (auto* c = dynamic_cast<Component*>(o))
        return (c->typeInfo() ? c->typeInfo()->name() : std::string("Component")) + "@$" +
               quoteString(c->gameObject().name());
    return "object";
}

// Lists and records are handled before read, which would give a list's length and refuse a record.
// A list of numbers prints as `[1, 2, 3]`, while record items show just their type name in braces.
std::string PathResolver::describe(const Place& p) {
    if (p.kind == Place::Kind::List) {
        std::string s = "[";
        const size_t n = p.field->size(p.instance);
        for (size_t i = 0; i < n; ++i) {
            if (i) s += ", ";
            if (p.field->elementIsRecord())
                s += "{" + (p.field->recordType ? p.field->recordType->name() : "") + "}";
            else
                s += describeValue(p.field->getAt(p.instance, i));
        }
        return s + "]";
    }
    if (p.kind == Place::Kind::Instance && p.type && !p.type->isObjectType()) {
        std::vector<const FieldInfo*> fields;
        p.type->allFields(fields);
        std::string s = "{";
        bool first = true;
        for (const FieldInfo* f : fields) {
            // Nested lists and records are left out, keeping the text to one level. Because fields
            // can be skipped, the comma depends on a flag and not on the position in the loop.
            if (f->kind != FieldKind::Value) continue;
            if (!first) s += ", ";
            first = false;
            s += f->name + ": " + describeValue(f->get(p.instance));
        }
        return s + "}";
    }
    Value v;
    std::string err;
    // Places with no readable value, such as a method, print as a question mark and the error text
    // is dropped.
    if (!read(p, v, err)) return "?";
    return describeValue(v);
}

}  // namespace hv::console
