#include "app/GameTypes.h"

#include <cstdio>
#include <memory>

#include "platform/services/NetConsole.h"
#include "platform/services/NetworkView.h"
#include "platform/services/ServiceHub.h"

namespace hv::app {

void registerAllTypes(Registry& r) {
    r.add<NetworkView, Behaviour>("NetworkView");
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
        if (!*hub) *hub = std::make_shared<ServiceHub>(world->dataDir());
        (*hub)->attach(*world);
        return world;
    };
}

void installConsoleExtensions(console::Console& console) {
    installNetConsole(console);
}

}  // namespace hv::app
