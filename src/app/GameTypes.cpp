#include "app/GameTypes.h"

#include <cstdio>
#include <memory>

namespace hv::app {

void registerAllTypes(Registry&) {}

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
    return [&registry](WorldConfig cfg) { return std::make_unique<World>(registry, std::move(cfg)); };
}

void installConsoleExtensions(console::Console&) {}

}  // namespace hv::app
