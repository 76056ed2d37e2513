// halvicor-server: the network room server of the game.
//   halvicor-server [--listen ADDR:PORT] [--app-id ID] [--game-version V]... [--max-peers N]
//                   [--reconnect-grace SECONDS]
// Logs go to standard error; SIGTERM or SIGINT stops it cleanly, every peer told.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <atomic>
#include <memory>

#include "server/RelayServer.h"
#include "server/services/ServicesHost.h"
#include "server/store/RoomDirectory.h"

namespace {

// The only state the signal handler touches. The language lets a handler write a volatile
// std::sig_atomic_t, while printing or stopping the server from inside it would not be allowed, so
// the loop in main polls this flag and does the work.
volatile std::sig_atomic_t stopRequested = 0;
void onStop(int) {
    stopRequested = 1;
}

// Gives 2 for main to return, which tells a faulty command line from a failed start, where main
// returns 1. The services describe their own options, and that text ends the message.
int usage(const std::string& fault) {
    std::fprintf(stderr,
                 "halvicor-server: %s\n"
                 "usage: halvicor-server [--listen ADDR:PORT] [--app-id ID] [--game-version V]... "
                 "[--max-peers N] [--reconnect-grace SECONDS]\n"
                 "                       %s\n",
                 fault.c_str(), hv::server::servicesUsage().c_str());
    return 2;
}

// Takes decimal digits only, so a sign, a space or an empty text is refused, and out keeps its old
// value on failure. Nine digits give at most 999999999, which fits a 32-bit unsigned long, so the
// sum cannot wrap. For "270", v goes 2, 27, 270.
bool parseNumber(std::string_view text, unsigned long min, unsigned long max, unsigned long& out) {
    if (text.empty() || text.size() > 9) return false;
    unsigned long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned long>(c - '0');
    }
    if (v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    hv::server::ServerSettings settings;
    settings.host = "0.0.0.0";
    settings.port = 27015;
    settings.handshake.appId = "halvicor";
    hv::server::ServicesOptions services;
    for (int i = 1; i < argc; ++i) {
        // The services see each argument first. True means the argument was theirs, faulty or not,
        // and only false lets it reach the relay's options below.
        if (std::string fault; hv::server::readServicesOption(argc, argv, i, services, fault)) {
            if (!fault.empty()) return usage(fault);
            continue;
        }
        const std::string_view arg = argv[i];
        // An option that comes last without its value matches no branch below and ends as an
        // unknown or incomplete one.
        const bool hasValue = i + 1 < argc;
        if (arg == "--listen" && hasValue) {
            const std::string_view value = argv[++i];
            // The last colon splits the text, so an address with colons of its own keeps them:
            // "::1:27015" gives the host "::1" and the port 27015.
            const auto colon = value.rfind(':');
            unsigned long port = 0;
            if (colon == std::string_view::npos || colon == 0 ||
                !parseNumber(value.substr(colon + 1), 0, 65535, port))
                return usage("--listen takes ADDR:PORT with a port from 0 (any free one) to 65535, not \"" +
                             std::string(value) + "\"");
            settings.host = std::string(value.substr(0, colon));
            settings.port = static_cast<uint16_t>(port);
        } else if (arg == "--app-id" && hasValue) {
            settings.handshake.appId = argv[++i];
            if (settings.handshake.appId.empty()) return usage("--app-id takes a non-empty id");
        } else if (arg == "--game-version" && hasValue) {
            settings.handshake.gameVersions.emplace_back(argv[++i]);
        } else if (arg == "--reconnect-grace" && hasValue) {
            unsigned long seconds = 0;
            if (!parseNumber(argv[++i], 0, 600, seconds))
                return usage("--reconnect-grace takes whole seconds from 0 to 600");
            settings.reconnectGraceSeconds = static_cast<double>(seconds);
        } else if (arg == "--max-peers" && hasValue) {
            unsigned long peers = 0;
            if (!parseNumber(argv[++i], 1, 4095, peers))
                return usage("--max-peers takes a number from 1 to 4095");
            settings.maxPeers = peers;
        } else {
            return usage("unknown or incomplete option \"" + std::string(arg) + "\"");
        }
    }

    // A random join with no room here may go to another server's room, through the shared directory
    // (set once the services have started; read on the relay's thread).
    auto directory = std::make_shared<std::atomic<hv::server::RoomDirectory*>>(nullptr);
    const std::string appId = settings.handshake.appId;
    // The relay takes its settings before the services exist, so the callback holds a shared
    // pointer that is filled in later. While that is null it answers nullopt, and no redirect is
    // offered.
    settings.roomElsewhere = [directory,
                              appId](const std::string& version) -> std::optional<hv::net::Redirect> {
        hv::server::RoomDirectory* d = directory->load();
        if (!d) return std::nullopt;
        // The key is the app id, a newline and the version. The rooms published below use the same
        // form, and the two must change together or no room is found.
        auto place = d->find(appId + "\n" + version);
        if (!place) return std::nullopt;
        return hv::net::Redirect{place->address, place->room};
    };
    hv::server::RelayServer server(settings);
    if (!server.listening()) {
        std::fprintf(stderr, "halvicor-server: %s\n", server.error().c_str());
        return 1;
    }
    // Uses the port the server reports, not the one in the settings, because --listen may have
    // asked for port 0.
    if (services.publicAddress.empty())
        services.publicAddress = settings.host + ":" + std::to_string(server.port());
    if (!services.addressGiven) {
        // The services' TCP port has the relay's UDP port number: a client is given one address.
        services.host = settings.host;
        services.port = server.port();
    }
    hv::server::StructuredLog log;
    hv::server::ServicesHost host;
    // Holds the relay by reference, so server has to outlive host. It does, being declared earlier
    // and so destroyed later.
    auto relayCounters = [&server] {
        return std::vector<std::pair<std::string, int64_t>>{
            {"relay_peers", static_cast<int64_t>(server.peerCount())},
            {"relay_welcomed", static_cast<int64_t>(server.welcomedCount())},
            {"rooms", static_cast<int64_t>(server.rooms().rooms().size())}};
    };
    if (std::string error; !host.start(services, log, error, relayCounters)) {
        std::fprintf(stderr, "halvicor-server: the services cannot start: %s\n", error.c_str());
        return 1;
    }
    if (hv::server::RoomDirectory* d = host.roomDirectory()) {
        d->start(
            [&server, appId] {
                std::vector<hv::server::DirectoryRoom> open;
                // Closed or hidden rooms are left out, so other servers cannot send a random join
                // to them.
                for (const auto& r : server.rooms().rooms())
                    if (r.isOpen && r.isVisible)
                        open.push_back({appId + "\n" + r.gameVersion, r.name, r.playerCount, r.maxPlayers});
                return open;
            },
            [&log](const std::string& why) {
                log.warning("room_directory", {{"why", why}});
            });
        // Published only after start, so the relay's callback cannot reach a directory that has
        // not been started.
        directory->store(d);
    }
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    std::fprintf(stderr, "halvicor-server: listening on %s:%u for \"%s\"\n", settings.host.c_str(),
                 server.port(), settings.handshake.appId.c_str());
    // The flag is looked at between calls, so a stop waits for the current service call to return.
    while (!stopRequested)
        server.service(50);
    std::fprintf(stderr, "halvicor-server: stopping, %zu peer(s) told\n", server.peerCount());
    // The callback loses the directory before the host that supplied it stops. The relay goes
    // last, and its shutdown can still run with no redirect on offer.
    directory->store(nullptr);
    host.stop();
    server.shutdown(1000);
    std::fprintf(stderr, "halvicor-server: stopped\n");
    return 0;
}
