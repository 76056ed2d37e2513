// The scene the game opens on. The one place that decides it: the lobby, or a battle when a stage or
// a hero is chosen on the command line (the chosen, or stored, stage with the chosen, or stored, hero).
#pragma once

#include <optional>
#include <string>

namespace hv {
class World;
}

namespace hv::app {

struct StartChoice {
    std::optional<int32_t> stage;  // --stage N
    std::string hero;              // --hero ID
};

// Stores the choices as the lobby would before a battle and loads the start scene now. False (and
// a log line) when it cannot be loaded.
bool loadStartScene(World& world, const StartChoice& choice);

}  // namespace hv::app
