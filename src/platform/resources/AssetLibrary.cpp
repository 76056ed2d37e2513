#include "platform/resources/AssetLibrary.h"

#include <fstream>
#include <sstream>

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv {

using nlohmann::json;

namespace {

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
        default:
            return "something else";
    }
}

bool readVec3(const json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (auto& e : j)
        if (!e.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

bool readColor(const json& j, Color& out) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        unsigned v[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
            try {
                v[i] = static_cast<unsigned>(std::stoul(s.substr(1 + i * 2, 2), nullptr, 16));
            } catch (...) {
                return false;
            }
        }
        out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
        return true;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    for (auto& e : j)
        if (!e.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return true;
}

// Builds the objects of one file into the world, reporting faults with their place in the file.
class Builder {
public:
    Builder(World& world, AssetLibrary& lib, EngineOnly key, std::string file, bool asTemplate,
            std::vector<std::string>& errors)
        : world_(world),
          lib_(lib),
          key_(key),
          file_(std::move(file)),
          asTemplate_(asTemplate),
          errors_(errors) {}

    GameObject* buildObject(const json& j, GameObject* parent, const std::string& place) {
        if (!j.is_object()) {
            fail(place, "expected an object, found " + describeJsonType(j));
            return nullptr;
        }
        std::string name = j.value("name", std::string());
        if (auto it = j.find("name"); it != j.end() && !it->is_string())
            fail(place, "'name' must be a string");
        GameObject* o = nullptr;
        // A copy of a template placed in the file; its own properties below override the template's.
        if (auto t = j.find("template"); t != j.end()) {
            GameObject* original = t->is_string() ? lib_.templateNamed(t->get<std::string>()) : nullptr;
            if (!original) {
                fail(place + " '" + name + "'", "no template named " + t->dump());
                return nullptr;
            }
            o = world_.copyDetached(key_, *original, asTemplate_);
            if (j.contains("name"))
                o->setName(name);
            else
                name = o->name();
        } else {
            o = world_.createDetached(key_, name, asTemplate_);
        }
        const std::string here = place + " '" + name + "'";
        if (parent) world_.attachChild(key_, *parent, *o);
        for (auto& [key, value] : j.items()) {
            if (key == "name" || key == "components" || key == "children" || key == "template") continue;
            if (key == "tag") {
                if (value.is_string())
                    o->setTag(value.get<std::string>());
                else
                    fail(here, "'tag' must be a string");
            } else if (key == "layer") {
                if (value.is_number_integer() && value.get<int>() >= 0 && value.get<int>() < 32)
                    o->setLayer(value.get<int>());
                else
                    fail(here, "'layer' must be an integer from 0 to 31");
            } else if (key == "active") {
                if (value.is_boolean())
                    o->setActive(value.get<bool>());
                else
                    fail(here, "'active' must be true or false");
            } else if (key == "position" || key == "rotation" || key == "scale") {
                Vec3 v;
                if (!readVec3(value, v)) {
                    fail(here, "'" + key + "' must be a list of three numbers");
                    continue;
                }
                if (key == "position")
                    o->setLocalPosition(v);
                else if (key == "rotation")
                    o->setLocalRotation(Quat::euler(v));
                else
                    o->setLocalScale(v);
            } else if (key == "dontDestroyOnLoad") {
                if (!value.is_boolean())
                    fail(here, "'dontDestroyOnLoad' must be true or false");
                else if (value.get<bool>())
                    world_.dontDestroyOnLoad(*o);
            } else {
                fail(here, "unknown property '" + key + "'");
            }
        }
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array())
                fail(here, "'components' must be a list");
            else
                for (size_t i = 0; i < it->size(); ++i)
                    buildComponent((*it)[i], *o, here + " > components[" + std::to_string(i) + "]");
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array())
                fail(here, "'children' must be a list");
            else
                for (size_t i = 0; i < it->size(); ++i)
                    buildObject((*it)[i], o, here + " > children[" + std::to_string(i) + "]");
        }
        return o;
    }

    void addRoot(GameObject* o) { roots_.push_back(o); }

    // Sets every field once all objects of the file exist, so references can point anywhere in it.
    void applyFields() {
        for (Pending& p : pending_) {
            Component* c = resolveId(p.component);
            if (!c) continue;
            const TypeInfo& t = *c->typeInfo();
            for (auto& [key, value] : p.fields->items()) {
                const FieldInfo* f = t.findField(key);
                const std::string where = p.place + " field '" + key + "'";
                if (!f) {
                    fail(p.place, "class " + t.name() + " has no field '" + key + "'");
                    continue;
                }
                if (f->readOnly) {
                    fail(where, "the field cannot be set");
                    continue;
                }
                setField(*f, static_cast<Object*>(c), value, where);
            }
        }
        pending_.clear();
    }

private:
    struct Pending {
        ObjectId component;
        const json* fields;
        std::string place;
    };

    Component* resolveId(ObjectId id) { return dynamic_cast<Component*>(world_.resolve(id)); }

    void fail(const std::string& place, const std::string& what) {
        errors_.push_back(file_ + ": " + place + ": " + what);
    }

    void buildComponent(const json& j, GameObject& o, const std::string& place) {
        if (!j.is_object()) {
            fail(place, "expected an object, found " + describeJsonType(j));
            return;
        }
        auto typeIt = j.find("type");
        if (typeIt == j.end() || !typeIt->is_string()) {
            fail(place, "a component needs a 'type'");
            return;
        }
        const std::string typeName = typeIt->get<std::string>();
        const std::string here = place + " '" + typeName + "'";
        const TypeInfo* t = world_.registry().find(typeName);
        if (!t || !t->isComponent()) {
            fail(here, "unknown component type '" + typeName + "'");
            return;
        }
        std::unique_ptr<Component> c = t->createComponent();
        if (!c) {
            fail(here, "component type '" + typeName + "' cannot be created from data");
            return;
        }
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
                    fail(here, "'fields' must be an object");
                else
                    pending_.push_back({raw->id(), &value, here});
            } else {
                fail(here, "unknown property '" + key + "' (fields go under \"fields\")");
            }
        }
    }

    GameObject* findPath(const std::string& path) {
        size_t slash = path.find('/');
        std::string rootName = path.substr(0, slash);
        for (GameObject* r : roots_) {
            if (r->name() != rootName) continue;
            if (slash == std::string::npos) return r;
            if (GameObject* c = r->findChild(std::string_view(path).substr(slash + 1))) return c;
        }
        return nullptr;
    }

    // A reference value from {"ref": path, "component": type} or {"template": name}.
    bool readReference(const json& j, const TypeInfo* want, Value& out, const std::string& where) {
        if (j.is_null()) {
            out = Value();
            return true;
        }
        if (!j.is_object()) {
            fail(where, "expected a reference ({\"ref\": path} or {\"template\": name}), found " +
                            describeJsonType(j));
            return false;
        }
        GameObject* target = nullptr;
        if (auto it = j.find("ref"); it != j.end()) {
            if (!it->is_string()) {
                fail(where, "'ref' must be a path string");
                return false;
            }
            target = findPath(it->get<std::string>());
            if (!target) {
                fail(where, "no object at path '" + it->get<std::string>() + "' in this file");
                return false;
            }
        } else if (auto tt = j.find("template"); tt != j.end()) {
            if (!tt->is_string()) {
                fail(where, "'template' must be a name string");
                return false;
            }
            target = lib_.templateNamed(tt->get<std::string>());
            if (!target) {
                fail(where, "no template named '" + tt->get<std::string>() + "'");
                return false;
            }
        } else {
            fail(where, "a reference needs 'ref' or 'template'");
            return false;
        }
        const TypeInfo* componentType = nullptr;
        if (auto ct = j.find("component"); ct != j.end()) {
            if (!ct->is_string() || !(componentType = world_.registry().find(ct->get<std::string>()))) {
                fail(where, "unknown component type in 'component'");
                return false;
            }
        } else if (want && want->isComponent()) {
            componentType = want;
        }
        if (componentType) {
            Component* c = target->getComponent(componentType);
            if (!c) {
                fail(where, "object '" + target->name() + "' has no " + componentType->name() + " component");
                return false;
            }
            if (want && !c->typeInfo()->isA(want)) {
                fail(where, "the " + c->typeInfo()->name() + " component is not a " + want->name());
                return false;
            }
            out = Value(c->id());
        } else {
            out = Value(target->id());
        }
        return true;
    }

    bool readScalar(const FieldInfo& f, const json& j, Value& out, const std::string& where) {
        auto wrong = [&](const char* expected) {
            fail(where, std::string("expected ") + expected + ", found " + describeJsonType(j));
            return false;
        };
        switch (f.valueType) {
            case ValueType::Bool:
                if (!j.is_boolean()) return wrong("true or false");
                out = Value(j.get<bool>());
                return true;
            case ValueType::Int:
                if (!j.is_number_integer()) return wrong("an integer");
                if (j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX)
                    return wrong("a 32-bit integer");
                out = Value(static_cast<int32_t>(j.get<int64_t>()));
                return true;
            case ValueType::Float:
                if (!j.is_number()) return wrong("a number");
                out = Value(j.get<float>());
                return true;
            case ValueType::String:
                if (!j.is_string()) return wrong("a string");
                out = Value(j.get<std::string>());
                return true;
            case ValueType::Vec3: {
                Vec3 v;
                if (!readVec3(j, v)) return wrong("a list of three numbers");
                out = Value(v);
                return true;
            }
            case ValueType::Color: {
                Color c;
                if (!readColor(j, c)) return wrong("a colour ([r,g,b], [r,g,b,a] or \"#rrggbb\")");
                out = Value(c);
                return true;
            }
            case ValueType::Object:
                return readReference(j, f.refType, out, where);
            case ValueType::Null:
                // Any value: literals as they come, references as objects.
                if (j.is_null())
                    out = Value();
                else if (j.is_boolean())
                    out = Value(j.get<bool>());
                else if (j.is_number_integer())
                    out = Value(static_cast<int32_t>(j.get<int64_t>()));
                else if (j.is_number())
                    out = Value(j.get<float>());
                else if (j.is_string())
                    out = Value(j.get<std::string>());
                else if (Vec3 v; readVec3(j, v))
                    out = Value(v);
                else if (j.is_object())
                    return readReference(j, nullptr, out, where);
                else
                    return wrong("a value");
                return true;
        }
        return false;
    }

    void setRecord(const TypeInfo& t, void* record, const json& j, const std::string& where) {
        if (!j.is_object()) {
            fail(where,
                 "expected an object with the fields of " + t.name() + ", found " + describeJsonType(j));
            return;
        }
        for (auto& [key, value] : j.items()) {
            const FieldInfo* f = t.findField(key);
            if (!f) {
                fail(where, "record " + t.name() + " has no field '" + key + "'");
                continue;
            }
            setField(*f, record, value, where + "." + key);
        }
    }

    void setField(const FieldInfo& f, void* instance, const json& value, const std::string& where) {
        switch (f.kind) {
            case FieldKind::Value: {
                Value v;
                if (readScalar(f, value, v, where) && !f.set(instance, v))
                    fail(where, "the value does not fit");
                return;
            }
            case FieldKind::Record:
                if (f.recordType) setRecord(*f.recordType, f.address(instance), value, where);
                return;
            case FieldKind::List: {
                if (!value.is_array()) {
                    fail(where, "expected a list, found " + describeJsonType(value));
                    return;
                }
                f.resize(instance, value.size());
                for (size_t i = 0; i < value.size(); ++i) {
                    const std::string at = where + "[" + std::to_string(i) + "]";
                    if (f.elementIsRecord()) {
                        if (f.recordType) setRecord(*f.recordType, f.addressAt(instance, i), value[i], at);
                    } else {
                        Value v;
                        if (readScalar(f, value[i], v, at) && !f.setAt(instance, i, v))
                            fail(at, "the value does not fit");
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
    std::vector<std::string>& errors_;
    std::vector<GameObject*> roots_;
    std::vector<Pending> pending_;
};

bool validAssetName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return name != "." && name != "..";
}

}  // namespace

std::optional<json> AssetLibrary::readJson(const std::filesystem::path& file, std::string& error) {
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
        std::string what = e.what();
        if (auto p = what.find("column "); p != std::string::npos)
            if (auto colon = what.find(": ", p); colon != std::string::npos) what = what.substr(colon + 2);
        error = file.string() + ": line " + std::to_string(line) + ", column " + std::to_string(col) +
                ": not valid JSON (" + what + ")";
        return std::nullopt;
    }
}

std::filesystem::path AssetLibrary::templatePath(std::string_view name) const {
    return world_.config().assetsDir / "templates" / (std::string(name) + ".json");
}

std::filesystem::path AssetLibrary::scenePath(std::string_view name) const {
    return world_.config().assetsDir / "scenes" / (std::string(name) + ".json");
}

bool AssetLibrary::templateExists(std::string_view name) const {
    std::error_code ec;
    return validAssetName(name) && std::filesystem::is_regular_file(templatePath(name), ec);
}

GameObject* AssetLibrary::templateNamed(std::string_view name) {
    if (auto it = templates_.find(name); it != templates_.end())
        return dynamic_cast<GameObject*>(world_.resolve(it->second));
    std::vector<std::string> errors;
    GameObject* t = loadTemplate(std::string(name), errors);
    for (auto& e : errors)
        world_.log().error(e);
    return t;
}

GameObject* AssetLibrary::loadTemplate(const std::string& name, std::vector<std::string>& errors) {
    if (!validAssetName(name)) {
        errors.push_back("template name '" + name + "' is not a valid name");
        return nullptr;
    }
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
        return nullptr;
    }
    loading_.push_back(name);
    Builder b(world_, *this, {}, path.string(), true, errors);
    GameObject* root = b.buildObject(*doc, nullptr, "template");
    if (root) {
        b.addRoot(root);
        templates_[name] = root->id();
        b.applyFields();
    }
    loading_.pop_back();
    return root;
}

std::optional<SceneData> AssetLibrary::readScene(std::string_view nameOrPath,
                                                 std::vector<std::string>& errors) const {
    SceneData s;
    std::string arg(nameOrPath);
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
    if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
        errors.push_back(s.file.string() + ": a scene file is an object with an \"objects\" list");
        return std::nullopt;
    }
    for (auto& [key, value] : doc->items())
        if (key != "objects" && key != "name")
            errors.push_back(s.file.string() + ": unknown property '" + key + "'");
    if (auto it = doc->find("name"); it != doc->end() && it->is_string()) s.name = it->get<std::string>();
    s.doc = std::move(*doc);
    return s;
}

std::vector<GameObject*> AssetLibrary::buildScene(const SceneData& scene, std::vector<std::string>& errors) {
    Builder b(world_, *this, {}, scene.file.string(), false, errors);
    std::vector<GameObject*> roots;
    const json& objects = scene.doc["objects"];
    for (size_t i = 0; i < objects.size(); ++i) {
        GameObject* o = b.buildObject(objects[i], nullptr, "objects[" + std::to_string(i) + "]");
        if (o) {
            roots.push_back(o);
            b.addRoot(o);
        }
    }
    b.applyFields();
    return roots;
}

void AssetLibrary::runObjectChecks(const GameObject& root, const std::string& file,
                                   std::vector<std::string>& errors) const {
    if (objectChecks_.empty()) return;
    std::vector<std::pair<const GameObject*, std::string>> stack{{&root, root.name()}};
    while (!stack.empty()) {
        auto [o, path] = stack.back();
        stack.pop_back();
        std::vector<std::string> problems;
        for (const ObjectCheck& check : objectChecks_)
            check(*o, problems);
        for (const std::string& p : problems)
            errors.push_back(file + ": object '" + path + "': " + p);
        for (const GameObject* c : o->children())
            stack.emplace_back(c, path + "/" + c->name());
    }
}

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
        if (!fs::is_directory(root / sub, ec)) continue;
        for (auto& e : fs::directory_iterator(root / sub, ec))
            if (e.path().extension() == ".json")
                (std::string(sub) == "templates" ? templates : scenes).push_back(e.path());
    }
    std::sort(templates.begin(), templates.end());
    std::sort(scenes.begin(), scenes.end());
    for (auto& t : templates) {
        const std::string name = t.stem().string();
        GameObject* built = templates_.count(name) ? templateNamed(name) : loadTemplate(name, errors);
        if (built) runObjectChecks(*built, t.string(), errors);
    }
    for (auto& s : scenes) {
        auto scene = readScene(s.string(), errors);
        if (!scene) continue;
        for (GameObject* r : buildScene(*scene, errors))
            runObjectChecks(*r, s.string(), errors);
    }
}

}  // namespace hv
