// A halvicor-server process killed in the middle of writes: every record it acknowledged is there
// after a restart on the same data folder, which also keeps its certificate and sessions.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/TestSupport.h"
#include "platform/services/net/ServiceConnection.h"
#include "support/PgCluster.h"
#include "support/ServerProcess.h"

namespace hv {
namespace {

using net::ServiceKind;
using net::ServiceMessage;

using test::ServerProcess;

ServiceMessage request(ServiceKind kind, std::vector<net::ServiceField> fields) {
    ServiceMessage m;
    m.kind = kind;
    m.fields = std::move(fields);
    return m;
}

enum class Backend { Sqlite, Postgres };

class ServerDurability : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            cluster_ = std::make_unique<test::PgCluster>();
            HV_REQUIRE_PG_CLUSTER(*cluster_);
            store_ = cluster_->freshDatabase();
        }
    }
    std::unique_ptr<test::PgCluster> cluster_;
    std::string store_;
};

INSTANTIATE_TEST_SUITE_P(Backends, ServerDurability, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

TEST_P(ServerDurability, EveryAcknowledgedRecordSurvivesAKill) {
    test::TempFolder folder;
    const auto data = folder.path() / "data";
    std::string token, fingerprint;
    std::vector<int64_t> acknowledged;
    {
        ServerProcess server(data, folder.path() / "first.log", store_);
        ASSERT_NE(server.port(), 0) << "the server did not start";
        fingerprint = server.fingerprint();
        net::ServiceConnection client(server.endpoint());
        auto up = client.call(
            request(ServiceKind::SignUp, {std::string("kill@example.com"), std::string("secret-1")}));
        ASSERT_TRUE(up.ok) << up.error;
        token = up.answer.text(5);
        ASSERT_FALSE(token.empty());
        // Records on their own boards until the kill cuts the connection; bounded in count and time.
        // The kill comes once enough writes were acknowledged (however slow the machine's disk is),
        // a few milliseconds later, so it lands in the middle of a write.
        std::atomic<size_t> done{0};
        std::atomic<bool> stop{false};
        std::thread killer([&] {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (done.load() < 25 && !stop.load() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            server.kill();
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int64_t i = 1; i <= 100'000 && std::chrono::steady_clock::now() < deadline; ++i) {
            auto r = client.call(
                request(ServiceKind::RecordScore,
                        {token, std::string("Kill"), "board-" + std::to_string(i), i, std::string("d")}));
            if (!r.ok) break;
            if (r.answer.text(0) != "success") {
                ADD_FAILURE() << "record " << i << " refused: " << r.answer.text(1);
                break;
            }
            acknowledged.push_back(i);
            done.store(acknowledged.size());
        }
        stop.store(true);
        killer.join();
    }
    ASSERT_GT(acknowledged.size(), 10u) << "too few writes before the kill to test anything";

    ServerProcess again(data, folder.path() / "second.log", store_);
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
