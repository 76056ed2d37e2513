// Scenes and templates of one world, read from the assets folder as JSON. Templates are loaded by
// name on first use and kept for the life of the world; scenes are built afresh on every load.
//
// An object in a file:
//   {"name": "Canvas", "tag": "Untagged", "layer": 0, "active": true,
//    "position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1], "dontDestroyOnLoad": false,
//    "components": [{"type": "Text", "enabled": true, "fields": {"text": "hello"}}],
//    "children": [ ...objects... ]}
// A scene file is {"objects": [...]}; a template file is one object. An object may instead be a copy
// of a template ({"template": "Coin", "position": [3, 0, 4]}): its own properties override the
// template's, and its components and children are added to the copy's. A field that holds a reference
// names an object of the same file by its path from the top ({"ref": "Canvas/readyUI"}, optionally
// with "component": "Text"), or a template by name ({"template": "GaunYu"}); a path that matches more
// than one object is refused as ambiguous.
//
// Limits on what a file may ask for: objects nest at most kMaxDepth levels (a template placed in a
// file counts with its own depth); positions, rotations, scales and vector fields lie within
// kWorldExtent of the origin, as does every object once placed; integers fit their field (layers
// 0 to 31, int32 fields, enumerations their underlying type); numbers fit a float. Anything else is
// an error naming the file and the place, and is left out; the rest of the file still loads.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Value.h"

namespace hv {

class World;
class GameObject;

struct SceneData {
    std::string name;
    std::filesystem::path file;
    nlohmann::json doc;
};

class AssetLibrary {
public:
    // Deepest nesting of objects in a scene or template, counted from its top objects (level 1).
    static constexpr int kMaxDepth = 64;

    explicit AssetLibrary(World& world) : world_(world) {}

    // The template of that name (its root object), loading it on first use; null and a log line when
    // there is none or it cannot be read.
    GameObject* templateNamed(std::string_view name);
    // As above, with the faults of the template's file added to `errors` (once, when it is first
    // read) instead of the log; a template that does not exist adds nothing, for the caller to report.
    GameObject* templateNamed(std::string_view name, std::vector<std::string>& errors);
    bool templateExists(std::string_view name) const;
    std::filesystem::path templatePath(std::string_view name) const;
    std::filesystem::path scenePath(std::string_view name) const;

    // Reads a scene by name (from the assets) or by a path ending in ".json".
    std::optional<SceneData> readScene(std::string_view nameOrPath, std::vector<std::string>& errors) const;
    // Builds the scene's root objects, outside the lifecycle (the world brings them to life).
    std::vector<GameObject*> buildScene(const SceneData& scene, std::vector<std::string>& errors);

    // Reads every scene and template in the assets folder and reports every fault, each naming the
    // file and the place in it. Builds into this world without bringing anything to life.
    void checkAll(std::vector<std::string>& errors);

    // A further check of every object checkAll builds (for what only a later layer can judge, such
    // as the methods UI bindings name); its problems are reported with the file and the object.
    using ObjectCheck = std::function<void(const GameObject& object, std::vector<std::string>& problems)>;
    void addObjectCheck(ObjectCheck check) { objectChecks_.push_back(std::move(check)); }

    // Parses a file, or reports where it is not valid JSON.
    static std::optional<nlohmann::json> readJson(const std::filesystem::path& file, std::string& error);

private:
    GameObject* loadTemplate(const std::string& name, std::vector<std::string>& errors);
    void runObjectChecks(const GameObject& root, const std::string& file,
                         std::vector<std::string>& errors) const;

    World& world_;
    std::map<std::string, ObjectId, std::less<>> templates_;
    std::set<std::string, std::less<>> failed_;  // templates whose file could not be built
    std::vector<std::string> loading_;           // templates being read, to catch cycles
    std::vector<ObjectCheck> objectChecks_;
};

}  // namespace hv
