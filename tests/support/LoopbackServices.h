// halvicor-server's services in the test's own process, on 127.0.0.1 with a free port and a
// self-signed certificate in a folder of the test; the clients it hands out pin that certificate.
// The chat's connections go to a chat hub of their own. Stopped (every connection closed, every
// thread joined) when it goes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/AccountStore.h"
#include "platform/services/LeaderboardStore.h"
#include "platform/services/net/ServiceConnection.h"
#include "server/services/ServiceServer.h"

namespace hv::test {

class LoopbackServices {
public:
    LoopbackServices(std::shared_ptr<AccountStore> accounts, const std::filesystem::path& folder,
                     std::map<std::string, std::string> config = {},
                     server::ServiceRequests::Clock clock = {}, std::function<double()> chatClock = {},
                     server::ChatSessions::Identify chatIdentity = {})
        : log_([this](const std::string& line) { lines_.push_back(line); }) {
        std::filesystem::create_directories(folder);
        std::string error;
        if (!server::ensureSelfSigned(folder, identity_, error)) ADD_FAILURE() << error;
        fingerprint_ = net::certificateFingerprint(identity_.certificate.string(), error);
        LeaderboardStore::Options options;
        options.durableCommits = true;
        auto boards = std::make_shared<LeaderboardStore>((folder / "backend.sqlite").string(),
                                                         LeaderboardStore::Logger{}, options);
        const std::string boardPath = boards->path();
        requests_ = std::make_unique<server::ServiceRequests>(std::move(accounts), std::move(boards),
                                                              std::move(config), log_, std::move(clock));
        // Ranks and ranges are read on connections of their own, as the server program does.
        for (int i = 0; i < 2; ++i) {
            LeaderboardStore::Options readerOptions;
            readerOptions.checkPagesOnOpen = false;
            requests_->addLeaderboardReader(
                std::make_shared<LeaderboardStore>(boardPath, LeaderboardStore::Logger{}, readerOptions));
        }
        // The chat knows its users by their sessions, as the server program's does, unless the test
        // gives its own way.
        if (!chatIdentity)
            chatIdentity = [requests =
                                requests_.get()](const std::string& token) -> std::optional<std::string> {
                auto user = requests->userOfSession(token);
                if (!user) return std::nullopt;
                return server::ServiceRequests::chatUserId(*user);
            };
        chat_ = std::make_unique<server::ChatSessions>(std::move(chatIdentity), log_, std::move(chatClock));
        server_ = std::make_unique<server::ServiceServer>(server::ServiceServerSettings{}, identity_,
                                                          *requests_, log_, chat_.get());
        if (!server_->listening()) ADD_FAILURE() << server_->error();
    }
    ~LoopbackServices() { server_->stop(); }

    net::ServiceEndpoint endpoint() const {
        net::ServiceEndpoint e;
        e.host = "127.0.0.1";
        e.port = server_->port();
        e.trust.pinnedSha256 = fingerprint_;
        e.timeoutMs = 10'000;
        return e;
    }
    std::shared_ptr<net::ServiceConnection> connection() const {
        return std::make_shared<net::ServiceConnection>(endpoint());
    }
    server::ServiceRequests& requests() { return *requests_; }
    server::ServiceServer& server() { return *server_; }
    server::ChatSessions& chat() { return *chat_; }
    const server::TlsIdentity& identity() const { return identity_; }
    const std::string& fingerprint() const { return fingerprint_; }
    // The log lines written so far (read once the requests are answered).
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    server::StructuredLog log_;
    server::TlsIdentity identity_;
    std::string fingerprint_;
    std::unique_ptr<server::ServiceRequests> requests_;
    std::unique_ptr<server::ChatSessions> chat_;
    std::unique_ptr<server::ServiceServer> server_;
};

}  // namespace hv::test
