/*
 * Turns command-line options into a running set of services. readServicesOption() fills a
 * ServicesOptions one argument at a time, and start() builds from it in dependency order: data
 * folder, TLS identity, remote configuration, stores, request handling, chat, and the listeners
 * last. The first failure ends start() with a message and leaves what was already made for stop()
 * or the destructor. stop() goes the other way, from what brings players in to what stores their
 * data. On a shared store a room directory and chat presence are added, which link this server to
 * the others.
 */
#include "server/services/ServicesHost.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform/core/AtomicFile.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/net/Protocol.h"
#include "platform/services/net/TlsStream.h"
#include "server/store/ChatStore.h"
#include "server/store/PgDatabase.h"
#include "server/store/PresenceDirectory.h"
#include "server/store/RoomDirectory.h"
#include "server/store/ServerStore.h"

namespace hv::server {

namespace {

// Connections that read ranks and ranges side by side.
constexpr int kLeaderboardReaders = 4;

// Takes decimal digits only, with no sign or space, and leaves `out` alone on failure. Five
// characters at most keep the sum from overflowing: 99999 is the largest value reached. So 65536
// passes the length test and fails the range test, while 00080 is read as 80.
bool parsePort(std::string_view text, uint16_t& out) {
    if (text.empty() || text.size() > 5) return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 65535) return false;
    out = static_cast<uint16_t>(v);
    return true;
}

// A variable that is set but empty counts as unset. With neither one, the folder is relative to
// the working directory.
std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "halvicor-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/halvicor-server";
    return "halvicor-server-data";
}

}  // namespace

std::string servicesUsage() {
    return "[--services ADDR:PORT] [--data-dir DIR] [--cert FILE --key FILE] [--config FILE] [--health "
           "ADDR:PORT]\n                       [--store postgresql://...] [--public-address HOST:PORT] "
           "[--presence-lease SECONDS]";
}

// True means only that the argument was one of these, so the caller has to look at `fault` as
// well; it is not cleared here. `i` moves only when a value follows.
bool readServicesOption(int argc, char** argv, int& i, ServicesOptions& options, std::string& fault) {
    const std::string_view arg = argv[i];
    if (arg != "--services" && arg != "--data-dir" && arg != "--cert" && arg != "--key" &&
        arg != "--config" && arg != "--health" && arg != "--store" && arg != "--public-address" &&
        arg != "--presence-lease")
        return false;
    if (i + 1 >= argc) {
        fault = std::string(arg) + " needs a value";
        return true;
    }
    const std::string value = argv[++i];
    if (value.empty()) {
        fault = std::string(arg) + " needs a non-empty value";
    } else if (arg == "--services") {
        // The last colon splits the value, so an IPv6 address keeps its own: ::1:27015 gives host
        // ::1 and port 27015. An empty host is refused.
        const auto colon = value.rfind(':');
        if (colon == std::string::npos || colon == 0 ||
            !parsePort(std::string_view(value).substr(colon + 1), options.port))
            fault = "--services takes ADDR:PORT with a port from 0 (any free one) to 65535, not \"" + value +
                    "\"";
        else
            options.host = value.substr(0, colon), options.addressGiven = true;
    } else if (arg == "--health") {
        const auto colon = value.rfind(':');
        if (colon == std::string::npos || colon == 0 ||
            !parsePort(std::string_view(value).substr(colon + 1), options.healthPort))
            fault =
                "--health takes ADDR:PORT with a port from 0 (any free one) to 65535, not \"" + value + "\"";
        // This runs after a fault too; without a colon the host becomes empty rather than the
        // whole value.
        options.healthHost = value.substr(0, colon == std::string::npos ? 0 : colon);
        options.health = true;
    } else if (arg == "--store") {
        // The value is never repeated in a message: it may hold a password.
        if (!PgDatabase::isConnectionString(value) || PgDatabase::redacted(value).empty())
            fault = "--store takes a PostgreSQL connection URI (postgresql://USER@HOST/DATABASE)";
        else
            options.store = value;
    } else if (arg == "--public-address") {
        const auto colon = value.rfind(':');
        uint16_t port = 0;
        // Port 0 is refused here, unlike for the listening addresses: other servers send players
        // to this address, so it must name a real port.
        if (colon == std::string::npos || colon == 0 || colon + 1 >= value.size() ||
            value.size() > net::kMaxServerAddressBytes ||
            !parsePort(std::string_view(value).substr(colon + 1), port) || port == 0)
            fault = "--public-address takes HOST:PORT with a port from 1 to 65535, not \"" + value + "\"";
        else
            options.publicAddress = value;
    } else if (arg == "--presence-lease") {
        int64_t seconds = 0;
        // At most three digits keep stoll from throwing, and an empty value was refused above. 000
        // passes this test and fails the range test. The message spells out 600 itself, so a
        // change of kMaxLeaseSeconds needs a change there.
        const bool digits = value.size() <= 3 && std::all_of(value.begin(), value.end(),
                                                             [](char c) { return c >= '0' && c <= '9'; });
        if (digits) seconds = std::stoll(value);
        if (!digits || seconds < 1 || seconds > PresenceDirectory::kMaxLeaseSeconds)
            fault = "--presence-lease takes whole seconds from 1 to 600, not \"" + value + "\"";
        else
            options.presenceLeaseSeconds = seconds;
    } else if (arg == "--data-dir") {
        options.dataDir = value;
    } else if (arg == "--cert") {
        options.certFile = value;
    } else if (arg == "--key") {
        options.keyFile = value;
    } else {
        // Only --config is left, because the list at the top lets no other name through. A new
        // option needs both an entry in that list and a branch before this one.
        options.configFile = value;
    }
    return true;
}

ServicesHost::~ServicesHost() {
    stop();
}

// Each pointer is tested, so this works after a start() that failed halfway and when called twice.
// The listeners are destroyed here, while requests_, chat_ and directory_ stay until the host
// goes, so pointers from requests() and roomDirectory() outlive the stop.
void ServicesHost::stop() {
    // First, so that no player is sent here while it stops.
    if (directory_) directory_->stop();
    if (health_) health_->stop();
    health_.reset();
    if (server_) server_->stop();
    server_.reset();
    // After the connections, before the store: the other servers hear that this one's players went.
    if (presence_) presence_->stop();
    // After the connections: the lines they published are written before it stops.
    if (chatStore_) chatStore_->stop();
}

// On false, objects made before the failure remain; for example, when the health endpoint cannot
// listen, the TLS listener is already accepting and goes on until stop() or the destructor.
bool ServicesHost::start(const ServicesOptions& options, StructuredLog& log, std::string& error,
                         ServiceRequests::ExtraCounters extra) {
    const std::filesystem::path folder = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the data folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // Owner only, since the folder can hold the generated private key and the database files. This
    // changes the mode of an existing folder as well.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    // Either one alone is an error; otherwise a lone --key would be ignored and the self-signed
    // pair used instead.
    if (options.certFile.empty() != options.keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    TlsIdentity identity;
    if (!options.certFile.empty()) {
        identity.certificate = options.certFile;
        identity.key = options.keyFile;
    } else if (!ensureSelfSigned(folder, identity, error)) {
        return false;
    }
    fingerprint_ = net::certificateFingerprint(identity.certificate.string(), error);
    if (fingerprint_.empty()) return false;

    std::map<std::string, std::string> config;
    const std::filesystem::path configFile = options.configFile.empty()
                                                 ? folder / FileRemoteConfig::kOperatorFile
                                                 : std::filesystem::path(options.configFile);
    ReadFileResult file = readWholeFile(configFile);
    // A missing file is fine at the default path and means no values, but a file named with
    // --config must exist.
    if (!file.missing) {
        if (!file.ok()) {
            error = "cannot read the remote configuration " + configFile.string() + ": " + file.error;
            return false;
        }
        if (!FileRemoteConfig::parseValues(file.bytes, configFile.string(), config, error)) return false;
        // The limits count bytes, not characters. The message shows at most 40 bytes of the key,
        // as the key itself may be what is too long.
        for (const auto& [k, v] : config)
            if (k.size() > 128 || v.size() > 8192) {
                error = configFile.string() + ": the key \"" + k.substr(0, 40) +
                        "\" or its value is too long (keys 128 bytes, values 8192)";
                return false;
            }
    } else if (!options.configFile.empty()) {
        error = "the remote configuration " + configFile.string() + " does not exist";
        return false;
    }

    ServerStore store(folder, options.store);
    std::shared_ptr<AccountStore> accounts;
    std::shared_ptr<LeaderboardStore> boards;
    try {
        accounts = store.accounts();
        LeaderboardStore::Options boardOptions;
        boardOptions.durableCommits = true;
        boards = store.leaderboards(
            [&log](LogLevel level, std::string_view m) {
                // Messages below warning level are dropped.
                if (level >= LogLevel::Warning) log.warning("leaderboard_store", {{"why", std::string(m)}});
            },
            boardOptions);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (StoreStatus s = boards->open(); !s.ok) {
        error = s.message;
        return false;
    }
    // The readers are made from `boards` before it is moved into ServiceRequests, and handed over
    // once that object exists.
    std::vector<std::shared_ptr<LeaderboardStore>> readers;
    for (int i = 0; i < kLeaderboardReaders; ++i)
        readers.push_back(store.leaderboardReader(*boards));
    requests_ =
        std::make_unique<ServiceRequests>(std::move(accounts), std::move(boards), std::move(config), log);
    // The chat's counters beside the caller's (the relay's peers and rooms).
    requests_->setExtraCounters([extra = std::move(extra), this] {
        // chat_ is looked up at each call and not captured, because it does not exist yet when
        // this is set.
        auto counters = extra ? extra() : std::vector<std::pair<std::string, int64_t>>{};
        if (chat_) {
            counters.emplace_back("chat_lines", chat_->linesAccepted());
            counters.emplace_back("chat_lines_delivered", chat_->linesRelayed());
        }
        return counters;
    });
    for (auto& reader : readers)
        requests_->addLeaderboardReader(std::move(reader));
    requests_->setSharedLeaderboards(store.shared());
    ServiceServerSettings settings;
    settings.host = options.host;
    settings.port = options.port;
    // Chat knows a player by the id that chatUserId() derives, not by the session token. A token
    // without a user gives nullopt.
    chat_ = std::make_unique<ChatSessions>(
        [requests = requests_.get()](const std::string& token) -> std::optional<std::string> {
            auto user = requests->userOfSession(token);
            if (!user) return std::nullopt;
            return ServiceRequests::chatUserId(*user);
        },
        log);
    try {
        chatStore_ = std::make_shared<ChatStore>(store.connect("chat.sqlite"), log);
    } catch (const std::exception& e) {
        error = std::string("the chat store: ") + e.what();
        return false;
    }
    chat_->hub()->setBackplane(chatStore_);
    if (store.shared()) {
        try {
            // Two random numbers joined by a dash name this run of the server, so a restart comes
            // back under a new id. The presence below draws an id of its own.
            std::random_device random;
            const std::string id = std::to_string(random()) + "-" + std::to_string(random());
            directory_ = std::make_unique<RoomDirectory>(store.connect({}), id, options.publicAddress);
        } catch (const std::exception& e) {
            error = std::string("the room directory: ") + e.what();
            return false;
        }
    }
    if (store.shared()) {
        try {
            std::random_device random;
            const std::string id = std::to_string(random()) + "-" + std::to_string(random());
            presence_ =
                std::make_shared<PresenceDirectory>(store.connect({}), id, options.presenceLeaseSeconds);
        } catch (const std::exception& e) {
            error = std::string("the chat presence: ") + e.what();
            return false;
        }
        // The hub gets its presence before that starts, as start() is given the same hub.
        chat_->hub()->setPresence(presence_);
        presence_->start(options.store, chat_->hub(), [&log](const std::string& why) {
            log.warning("chat_presence", {{"why", why}});
        });
    }
    if (store.shared()) chatStore_->listen(options.store, chat_->hub());
    // The listener accepts connections from its construction on, so the request handling, the
    // chat, its store and the presence all have to be in place before this line.
    server_ = std::make_unique<ServiceServer>(settings, identity, *requests_, log, chat_.get());
    if (!server_->listening()) {
        error = server_->error();
        server_.reset();
        return false;
    }
    if (options.health) {
        health_ = std::make_unique<HealthEndpoint>(options.healthHost, options.healthPort, *requests_);
        if (!health_->listening()) {
            error = "the health endpoint: " + health_->error();
            return false;
        }
        log.info("health_listening",
                 {{"address", options.healthHost + ":" + std::to_string(health_->port())}});
    }
    // The port comes from the server and not from the options, where it may be 0 for any free one.
    log.info("services_listening", {{"address", options.host + ":" + std::to_string(server_->port())},
                                    {"data_dir", folder.string()},
                                    {"store", store.shared() ? store.describe() : std::string("sqlite")},
                                    {"certificate_sha256", fingerprint_}});
    return true;
}

}  // namespace hv::server
