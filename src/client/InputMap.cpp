/*
 * Ties actions to key names, gamepad button names and screen control paths, and keeps that table
 * as JSON. Loading starts from the built-in defaults, lays the file's entries over them and falls
 * back to the defaults when the file cannot be used, leaving a notice for the caller. Lookups then
 * go from a key or button name to an action, and from the held actions to joystick axes. The
 * bindings, the names and the Action enum share one index, which all the conversions rely on.
 */
#include "client/InputMap.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/core/AtomicFile.h"

namespace hv::client {

namespace {

// Indexed by the Action value, so the order must follow the enum exactly. These are also the keys
// of the JSON file: renaming one makes parse refuse files that hold the old name.
constexpr std::array<std::string_view, kActionCount> kNames = {
    "moveUp", "moveDown", "moveLeft", "moveRight", "attackA", "attackB", "attackC",  "item1",
    "item2",  "item3",    "item4",    "item5",     "pause",   "retreat", "buildMenu"};

// The cast to unsigned char is needed because tolower is undefined for negative char values, which
// bytes of non-ASCII key names can be.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool contains(const std::vector<std::string>& names, std::string_view n) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& s) { return sameName(s, n); });
}

}  // namespace

std::string_view InputMap::actionName(Action a) {
    return kNames[static_cast<size_t>(a)];
}

// Matches the exact case, unlike key and button names; out is left alone when nothing matches.
bool InputMap::actionByName(std::string_view name, Action& out) {
    for (size_t i = 0; i < kActionCount; ++i)
        if (kNames[i] == name) {
            out = static_cast<Action>(i);
            return true;
        }
    return false;
}

// The first name in each list is the one prompt shows. The moves have an empty press because they
// drive the axes instead of a control.
InputMap InputMap::defaults() {
    InputMap m;
    auto set = [&](Action a, std::vector<std::string> keys, std::vector<std::string> buttons,
                   std::string press) {
        m.binding(a) = {std::move(keys), std::move(buttons), std::move(press)};
    };
    set(Action::MoveUp, {"W", "Up"}, {"dpup"}, "");
    set(Action::MoveDown, {"S", "Down"}, {"dpdown"}, "");
    set(Action::MoveLeft, {"A", "Left"}, {"dpleft"}, "");
    set(Action::MoveRight, {"D", "Right"}, {"dpright"}, "");
    set(Action::AttackA, {"J", "Space"}, {"a"}, "Canvas/Btn_A");
    set(Action::AttackB, {"K"}, {"x"}, "Canvas/Btn_B");
    set(Action::AttackC, {"L"}, {"y"}, "Canvas/Btn_C");
    set(Action::Item1, {"1"}, {"leftshoulder"}, "Canvas/Item_drug");
    set(Action::Item2, {"2"}, {"rightshoulder"}, "Canvas/Item_arrow");
    set(Action::Item3, {"3"}, {"leftstick"}, "Canvas/Item_bomb");
    set(Action::Item4, {"4"}, {"rightstick"}, "Canvas/Item_repair");
    set(Action::Item5, {"5"}, {"guide"}, "Canvas/Item_godong");
    set(Action::Pause, {"Escape", "P"}, {"start"}, "Canvas/PauseButton");
    set(Action::Retreat, {"R"}, {"b"}, "Canvas/OrderButton");
    set(Action::BuildMenu, {"B"}, {"back"}, "Canvas/Button_D");
    return m;
}

// Works on a local copy of the defaults and hands it over only at the end, so a fault halfway
// through leaves out untouched. One bad entry refuses the whole text.
bool InputMap::parse(std::string_view text, InputMap& out, std::string& error) {
    // The false turns exceptions off: bad text gives a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "it is not JSON";
        return false;
    }
    if (!doc.is_object() || !doc.contains("actions") || !doc["actions"].is_object()) {
        error = "it has no \"actions\" object";
        return false;
    }
    InputMap m = defaults();
    for (auto& [name, value] : doc["actions"].items()) {
        Action a;
        if (!actionByName(name, a)) {
            error = "\"" + name + "\" is not an action";
            return false;
        }
        if (!value.is_object()) {
            error = "action \"" + name + "\" is not an object";
            return false;
        }
        // Reads one list of names into a binding. A missing field counts as success and keeps the
        // default, while a list that is present replaces it: {"attackA": {"keys": ["F"]}} leaves F
        // as the only key, with button "a" and the press path as they were. An empty list leaves
        // the action with no key or button.
        auto names = [&](const char* field, std::vector<std::string>& into) {
            if (!value.contains(field)) return true;
            const auto& list = value[field];
            if (!list.is_array() || list.size() > 8) {
                error = "\"" + name + "\"." + field + " is not a list of at most 8 names";
                return false;
            }
            into.clear();
            for (const auto& n : list) {
                if (!n.is_string() || n.get<std::string>().empty() || n.get<std::string>().size() > 32) {
                    error = "\"" + name + "\"." + field + " holds something that is not a name";
                    return false;
                }
                into.push_back(n.get<std::string>());
            }
            return true;
        };
        Binding& b = m.binding(a);
        if (!names("keys", b.keys) || !names("buttons", b.buttons)) return false;
        if (value.contains("press")) {
            if (!value["press"].is_string() || value["press"].get<std::string>().size() > 200) {
                error = "\"" + name + "\".press is not a path";
                return false;
            }
            b.press = value["press"].get<std::string>();
        }
    }
    out = std::move(m);
    return true;
}

// The ordered JSON type keeps insertion order, so the file lists actions in enum order rather than
// alphabetically.
std::string InputMap::toJson() const {
    nlohmann::ordered_json actions = nlohmann::ordered_json::object();
    for (size_t i = 0; i < kActionCount; ++i) {
        const Binding& b = bindings_[i];
        nlohmann::ordered_json a = {{"keys", b.keys}, {"buttons", b.buttons}};
        if (!b.press.empty()) a["press"] = b.press;
        actions[std::string(kNames[i])] = a;
    }
    nlohmann::ordered_json doc = {{"version", 1}, {"actions", actions}};
    return doc.dump(2) + "\n";
}

// The first match in enum order wins when two actions share a key: with "R" also given to item1, R
// does Item1 and never reaches Retreat.
bool InputMap::actionForKey(std::string_view key, Action& out) const {
    for (size_t i = 0; i < kActionCount; ++i)
        if (contains(bindings_[i].keys, key)) {
            out = static_cast<Action>(i);
            return true;
        }
    return false;
}

bool InputMap::actionForButton(std::string_view button, Action& out) const {
    for (size_t i = 0; i < kActionCount; ++i)
        if (contains(bindings_[i].buttons, button)) {
            out = static_cast<Action>(i);
            return true;
        }
    return false;
}

// Right and up are positive. Holding MoveRight and MoveUp gives (1, 1), which is not scaled to
// unit length; adding MoveLeft gives (0, 1).
Vec2 InputMap::axesFromKeys(const std::set<Action>& held) const {
    auto on = [&](Action a) { return held.count(a) ? 1.0f : 0.0f; };
    return {on(Action::MoveRight) - on(Action::MoveLeft), on(Action::MoveUp) - on(Action::MoveDown)};
}

// Button names are stored in lower case and shown in upper case, so AttackA gives "J" on the
// keyboard and "A" on a gamepad. An action with no name for the device gives an empty string.
std::string InputMap::prompt(Action a, InputDevice device) const {
    const Binding& b = binding(a);
    const auto& names = device == InputDevice::Keyboard ? b.keys : b.buttons;
    if (names.empty()) return "";
    std::string s = names.front();
    if (device == InputDevice::Gamepad)
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// A variable set to an empty string counts as unset. With neither variable usable, the path is
// relative to the working directory.
std::filesystem::path bindingsPath() {
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::filesystem::path(h) / ".config";
    else
        base = ".";
    return base / "halvicor" / "bindings.json";
}

// Always returns a usable map. The defaults are written only when the file was missing or has been
// moved aside, so a file that exists but cannot be read or moved stays as it is.
LoadedBindings loadBindings(const std::filesystem::path& path) {
    LoadedBindings out{InputMap::defaults(), ""};
    ReadFileResult r = readWholeFile(path);
    bool writeDefaults = false;
    if (r.missing) {
        writeDefaults = true;
    } else if (!r.ok()) {
        out.notice = "the bindings file cannot be read (" + r.error + "): the default controls are used";
        return out;
    } else {
        std::string error;
        // A failed parse leaves out.map holding the defaults, which the paths below return and
        // write.
        if (InputMap::parse(r.bytes, out.map, error)) return out;
        MoveAsideResult moved = moveAside(path, "damaged");
        if (!moved.ok()) {
            out.notice = "the bindings file " + path.string() + " is damaged (" + error +
                         ") and could not be moved aside: the default controls are used";
            return out;
        }
        out.notice = "the bindings file " + path.string() + " is damaged (" + error + "): it was moved to " +
                     moved.newPath.string() + " and the default controls are used";
        writeDefaults = true;
    }
    if (writeDefaults) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        // A failed write is reported only if there is no notice yet, so the message saying where
        // the damaged file went is not replaced.
        if (IoStatus w = writeFileAtomically(path, out.map.toJson()); !w.ok() && out.notice.empty())
            out.notice = "the default bindings could not be written: " + w.error;
    }
    return out;
}

}  // namespace hv::client
