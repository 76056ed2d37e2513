// One halvicor-server process on loopback for the tests that need the program itself: it logs to a
// file, the test reads the services' port and certificate from its start-up line (a bounded wait),
// and it is killed, if still running, when it goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/net/ServiceConnection.h"

namespace hv::test {

class ServerProcess {
public:
    // `store` empty: SQLite in the data folder; else a PostgreSQL connection URI. `extra` options follow.
    ServerProcess(const std::filesystem::path& dataDir, const std::filesystem::path& log,
                  const std::string& store = {}, std::vector<std::string> extra = {})
        : log_(log) {
        std::vector<std::string> args = {HALVICOR_SERVER_BINARY, "--listen",   "127.0.0.1:0",   "--services",
                                         "127.0.0.1:0",          "--data-dir", dataDir.string()};
        if (!store.empty()) args.insert(args.end(), {"--store", store});
        args.insert(args.end(), extra.begin(), extra.end());
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            std::FILE* out = std::freopen(log.c_str(), "w", stderr);
            (void)out;
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Bounded wait for the listening lines.
        for (int i = 0; i < 200 && (port_ == 0 || relayPort_ == 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream in(log);
            std::string line;
            while (std::getline(in, line)) {
                auto j = nlohmann::json::parse(line, nullptr, false);
                if (j.is_object() && j.value("event", "") == "services_listening") {
                    std::string address = j.value("address", "");
                    port_ = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
                    fingerprint_ = j.value("certificate_sha256", "");
                }
                const std::string plain = "halvicor-server: listening on 127.0.0.1:";
                if (line.rfind(plain, 0) == 0)
                    relayPort_ = static_cast<uint16_t>(std::stoi(line.substr(plain.size())));
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
        }
    }
    ~ServerProcess() { kill(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    void kill() { signalAndWait(SIGKILL); }
    // A clean stop (SIGTERM), waited for at most 20 s, then killed.
    void stop() { signalAndWait(SIGTERM); }

    net::ServiceEndpoint endpoint() const {
        net::ServiceEndpoint e;
        e.host = "127.0.0.1";
        e.port = port_;
        e.trust.pinnedSha256 = fingerprint_;
        return e;
    }
    uint16_t port() const { return port_; }
    uint16_t relayPort() const { return relayPort_; }
    const std::string& fingerprint() const { return fingerprint_; }
    std::string logText() const {
        std::ifstream in(log_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    void signalAndWait(int sig) {
        if (pid_ <= 0) return;
        ::kill(pid_, sig);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
    }

    std::filesystem::path log_;
    pid_t pid_ = -1;
    uint16_t port_ = 0, relayPort_ = 0;
    std::string fingerprint_;
};

}  // namespace hv::test
