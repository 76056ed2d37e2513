// A halvicor-server process killed in the middle of writes: every record it acknowledged is there
// after a restart on the same data folder, which also keeps its certificate and sessions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/TestSupport.h"
#include "platform/services/net/ServiceConnection.h"

namespace hv {
namespace {

using net::ServiceKind;
using net::ServiceMessage;

// One server process on loopback; killed (if still running) when it goes.
class ServerProcess {
public:
    ServerProcess(const std::filesystem::path& dataDir, const std::filesystem::path& log) {
        pid_ = fork();
        if (pid_ == 0) {
            std::FILE* out = std::freopen(log.c_str(), "w", stderr);
            (void)out;
            execl(HALVICOR_SERVER_BINARY, HALVICOR_SERVER_BINARY, "--listen", "127.0.0.1:0", "--services",
                  "127.0.0.1:0", "--data-dir", dataDir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Bounded wait for the listening line.
        for (int i = 0; i < 200 && port_ == 0; ++i) {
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
            }
        }
    }
    ~ServerProcess() { kill(); }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    net::ServiceEndpoint endpoint() const {
        net::ServiceEndpoint e;
        e.host = "127.0.0.1";
        e.port = port_;
        e.trust.pinnedSha256 = fingerprint_;
        return e;
    }
    uint16_t port() const { return port_; }
    const std::string& fingerprint() const { return fingerprint_; }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::string fingerprint_;
};

ServiceMessage request(ServiceKind kind, std::vector<net::ServiceField> fields) {
    ServiceMessage m;
    m.kind = kind;
    m.fields = std::move(fields);
    return m;
}

TEST(ServerDurability, EveryAcknowledgedRecordSurvivesAKill) {
    test::TempFolder folder;
    const auto data = folder.path() / "data";
    std::string token, fingerprint;
    std::vector<int64_t> acknowledged;
    {
        ServerProcess server(data, folder.path() / "first.log");
        ASSERT_NE(server.port(), 0) << "the server did not start";
        fingerprint = server.fingerprint();
        net::ServiceConnection client(server.endpoint());
        auto up = client.call(
            request(ServiceKind::SignUp, {std::string("kill@example.com"), std::string("secret-1")}));
        ASSERT_TRUE(up.ok) << up.error;
        token = up.answer.text(5);
        ASSERT_FALSE(token.empty());
        // Records on their own boards until the kill cuts the connection; bounded in count and time.
        std::thread killer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            server.kill();
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int64_t i = 1; i <= 100'000 && std::chrono::steady_clock::now() < deadline; ++i) {
            auto r = client.call(
                request(ServiceKind::RecordScore,
                        {token, std::string("Kill"), "board-" + std::to_string(i), i, std::string("d")}));
            if (!r.ok) break;
            ASSERT_EQ(r.answer.text(0), "success") << r.answer.text(1);
            acknowledged.push_back(i);
        }
        killer.join();
    }
    ASSERT_GT(acknowledged.size(), 10u) << "too few writes before the kill to test anything";

    ServerProcess again(data, folder.path() / "second.log");
    ASSERT_NE(again.port(), 0) << "the server did not start again";
    EXPECT_EQ(again.fingerprint(), fingerprint) << "the certificate is kept in the data folder";
    net::ServiceConnection client(again.endpoint());
    auto resumed = client.call(request(ServiceKind::Resume, {token}));
    ASSERT_TRUE(resumed.ok) << resumed.error;
    EXPECT_EQ(resumed.answer.text(3), "kill@example.com");
    std::size_t missing = 0;
    for (int64_t i : acknowledged) {
        auto r = client.call(request(ServiceKind::OwnRank, {token, "board-" + std::to_string(i)}));
        ASSERT_TRUE(r.ok) << r.error;
        if (r.answer.number(3) != 1 || r.answer.number(4) != i) ++missing;
    }
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged records";
}

}  // namespace
}  // namespace hv
