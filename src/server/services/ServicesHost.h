// The hosted services of halvicor-server beside its relay: the data folder (accounts, leaderboards and
// chat history in SQLite, WAL, every commit synced, or in a shared PostgreSQL), the TLS identity, the
// operator's remote configuration and the TLS listener. Its command-line options are read here so that the
// server's main stays small:
//   --services ADDR:PORT   the TLS port (default: the relay's address and port number, on TCP)
//   --data-dir DIR         the data folder (default $XDG_DATA_HOME/halvicor-server, else
//                          ~/.local/share/halvicor-server)
//   --cert FILE --key FILE the operator's certificate and key (else a self-signed pair in the folder)
//   --health ADDR:PORT     a plain HTTP health endpoint (GET /health); none unless given
//   --store URI            a PostgreSQL database shared by several servers (default: SQLite files
//                          in the data folder)
//   --public-address HOST:PORT  where players reach this server's rooms, published in the shared
//                          room directory (default: the relay's listening address)
//   --config FILE          the remote configuration, a JSON object of strings (default
//                          remote_config.json in the data folder; absent: no values)
//   --presence-lease SECONDS  how long a player shown online to the other servers' friends stays so
//                          after this server stops renewing it (killed); 1 to 600, default 10
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "server/services/HealthEndpoint.h"
#include "server/services/ServiceServer.h"

namespace hv::server {

class ChatStore;
class PresenceDirectory;
class RoomDirectory;

struct ServicesOptions {
    std::string host = "0.0.0.0";
    uint16_t port = 27015;
    bool addressGiven = false;
    std::filesystem::path dataDir;
    std::string certFile;
    std::string keyFile;
    std::string configFile;
    std::string store;  // a PostgreSQL connection URI; empty: SQLite in the data folder
    // Where players reach this server's rooms, for the other servers' redirects (HOST:PORT); the
    // relay's listening address when empty.
    std::string publicAddress;
    // On a shared store: the lease of the chat presence rows (PresenceDirectory).
    int64_t presenceLeaseSeconds = 10;
    std::string healthHost;
    uint16_t healthPort = 0;
    bool health = false;
};

// Reads the option at argv[i] (and its value) when it is one of the services'; returns false when it is
// not one of them, true when it was read (i moved past the value) or faulty (`fault` set).
bool readServicesOption(int argc, char** argv, int& i, ServicesOptions& options, std::string& fault);
std::string servicesUsage();

class ServicesHost {
public:
    ServicesHost() = default;
    ~ServicesHost();

    // Opens the stores, loads the identity and the configuration and starts listening; false with
    // `error` when any of them fails.
    // `extra` adds counters to the health answer (it is called on the listener's threads).
    bool start(const ServicesOptions& options, StructuredLog& log, std::string& error,
               ServiceRequests::ExtraCounters extra = {});
    void stop();
    uint16_t port() const { return server_ ? server_->port() : 0; }
    const std::string& fingerprint() const { return fingerprint_; }
    ServiceRequests* requests() { return requests_.get(); }
    // The rooms of the deployment's other servers, on a shared store only (else null).
    RoomDirectory* roomDirectory() { return directory_.get(); }

private:
    std::unique_ptr<ServiceRequests> requests_;
    std::unique_ptr<ChatSessions> chat_;
    std::shared_ptr<ChatStore> chatStore_;
    std::shared_ptr<PresenceDirectory> presence_;
    std::unique_ptr<RoomDirectory> directory_;
    std::unique_ptr<ServiceServer> server_;
    std::unique_ptr<HealthEndpoint> health_;
    std::string fingerprint_;
};

}  // namespace hv::server
