// The player's controls and the keys and gamepad buttons bound to them. Every action presses a
// control of the screen by its path (the same press the console's `press` makes), except the four
// moves, which drive the on-screen joystick's axes. Kept as JSON in the config folder; a damaged
// file is moved aside and the defaults used.
#pragma once

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace hv::client {

enum class Action {
    MoveUp,
    MoveDown,
    MoveLeft,
    MoveRight,
    AttackA,
    AttackB,
    AttackC,
    Item1,
    Item2,
    Item3,
    Item4,
    Item5,
    Pause,
    Retreat,
    BuildMenu,
    Count
};
inline constexpr size_t kActionCount = static_cast<size_t>(Action::Count);

// The device the player last used, whose keys or buttons the prompts show.
enum class InputDevice { Keyboard, Gamepad };

struct Binding {
    std::vector<std::string> keys;     // key names as SDL names them ("W", "Up", "Space", "1")
    std::vector<std::string> buttons;  // game controller buttons ("a", "b", "x", "start", "leftshoulder")
    std::string press;                 // the control pressed, a path from a root object ("Canvas/Btn_A")
};

class InputMap {
public:
    static std::string_view actionName(Action a);
    static bool actionByName(std::string_view name, Action& out);

    static InputMap defaults();
    // Reads the JSON text; false with `error` naming the fault. Actions the text leaves out keep
    // their defaults.
    static bool parse(std::string_view json, InputMap& out, std::string& error);
    std::string toJson() const;

    const Binding& binding(Action a) const { return bindings_[static_cast<size_t>(a)]; }
    Binding& binding(Action a) { return bindings_[static_cast<size_t>(a)]; }

    // The action a key or a gamepad button does; false when none (names compare without case).
    bool actionForKey(std::string_view key, Action& out) const;
    bool actionForButton(std::string_view button, Action& out) const;
    // The joystick axes from the move keys held: each -1, 0 or 1, opposite keys cancelling.
    Vec2 axesFromKeys(const std::set<Action>& held) const;
    // What a prompt shows for the action on the device: its first key or button ("J", "A").
    std::string prompt(Action a, InputDevice device) const;

private:
    std::array<Binding, kActionCount> bindings_;
};

struct LoadedBindings {
    InputMap map;
    std::string notice;  // a line for the log when the file was missing or damaged
};

// The bindings file of the config folder: "$XDG_CONFIG_HOME/halvicor/bindings.json", else
// "~/.config/halvicor/bindings.json".
std::filesystem::path bindingsPath();
// Reads the file; a missing one is written with the defaults; a damaged one is moved aside (never
// overwritten) and the defaults are used and written in its place.
LoadedBindings loadBindings(const std::filesystem::path& path);

}  // namespace hv::client
