#include "app/GameTypes.h"

#include "app/SaveConsole.h"
#include <cstdio>
#include <memory>

#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/camera/CameraTypes.h"
#include "platform/input/InputTypes.h"
#include "battle/GameTypes.h"
#include "data/DataTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/services/NetConsole.h"
#include "platform/services/ServiceHub.h"
#include "platform/ui/UiConsole.h"
#include "platform/ui/UiTypes.h"

namespace hv::app {

void registerAllTypes(Registry& r) {
    registerPlatformTypes(r);
    registerUiTypes(r);
    registerAnimTypes(r);
    registerAudioTypes(r);
    registerCameraTypes(r);
    registerInputTypes(r);
    game::registerDataTypes(r);
    game::registerGameTypes(r);
}

const Registry& gameRegistry() {
    static const Registry* registry = [] {
        auto* r = new Registry();
        registerAllTypes(*r);
        std::string problems = r->finalize();
        if (!problems.empty()) std::fprintf(stderr, "halvicor: reflection registry: %s", problems.c_str());
        return r;
    }();
    return *registry;
}

console::Session::WorldFactory makeWorldFactory(const Registry& registry) {
    // One hub for every device of the process; its database goes in the first device's data folder.
    auto hub = std::make_shared<std::shared_ptr<ServiceHub>>();
    return [&registry, hub](WorldConfig cfg) {
        auto world = std::make_unique<World>(registry, std::move(cfg));
        attachPlatformSystems(*world);
        if (!*hub) *hub = std::make_shared<ServiceHub>(world->dataDir());
        (*hub)->attach(*world);
        return world;
    };
}

void installConsoleExtensions(console::Console& console) {
    installNetConsole(console);
    installUiConsoleCommands(console);
    installSaveConsole(console);
}

}  // namespace hv::app
