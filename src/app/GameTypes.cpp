#include "app/GameTypes.h"

#include <memory>

#include "app/SaveConsole.h"
#ifdef HALVICOR_HAS_CLIENT
#include "client/ClientConsole.h"
#endif
#include "platform/PlatformTypes.h"
#include "platform/services/NetConsole.h"
#include "platform/services/ServiceHub.h"
#include "platform/services/Services.h"
#include "platform/ui/UiConsole.h"

namespace hv::app {

console::Session::WorldFactory makeWorldFactory(const Registry& registry, bool desktopBrowser,
                                                bool desktopSecrets,
                                                std::optional<net::ServiceEndpoint> server) {
    // One hub for every device of the process; its database goes in the first device's data folder.
    auto hub = std::make_shared<std::shared_ptr<ServiceHub>>();
    ServiceHub::SecretStoreFactory secrets;
    if (desktopSecrets) secrets = [] { return std::make_unique<DesktopSecretStore>("halvicor"); };
    return [&registry, hub, secrets, desktopBrowser, server](WorldConfig cfg) {
        auto world = std::make_unique<World>(registry, std::move(cfg));
        attachPlatformSystems(*world);
        if (!*hub) {
            *hub = std::make_shared<ServiceHub>(world->dataDir(), secrets);
            if (server) {
                // One address for all: rooms over UDP, the other services over TLS on the same port.
                (*hub)->useServer(*server);
                (*hub)->useMultiplayerServer(ServerAddress{server->host, server->port});
            }
        }
        (*hub)->attach(*world);
        if (desktopBrowser)
            if (auto* services = Services::of(*world))
                services->setBrowser(std::make_unique<DesktopBrowser>());
        return world;
    };
}

void installConsoleExtensions(console::Console& console) {
    installNetConsole(console);
    installUiConsoleCommands(console);
    installSaveConsole(console);
#ifdef HALVICOR_HAS_CLIENT
    client::installClientConsole(console);
#endif
}

}  // namespace hv::app
