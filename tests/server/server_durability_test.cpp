// A halvicor-server process killed in the middle of writes: every record and every chat line it
// acknowledged is there after a restart on the same data folder, which also keeps its certificate and
// sessions.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/TestSupport.h"
#include "platform/services/net/ServiceConnection.h"
#include "support/RawChat.h"
#include "support/ServerProcess.h"
#include "support/ServiceMessages.h"
#include "support/StoreBackends.h"

namespace hv {
namespace {

using net::ServiceKind;
using net::ServiceMessage;
using test::serviceRequest;

using test::RawChat;
using test::ServerProcess;

constexpr const char* kChannel = "Channel 001";

// The fixture supplies the temporary folder and the store settings; the tests below are
// parameterised, so each body runs once per store backend.
class ServerDurability : public test::StoreBackendTest {};

HV_ON_BOTH_STORE_BACKENDS(ServerDurability);

TEST_P(ServerDurability, EveryAcknowledgedRecordSurvivesAKill) {
    // Both server processes get this same folder and the same store settings; what the second one
    // knows can only have come from there.
    const auto data = folder_.path() / "data";
    std::string token, fingerprint;
    std::vector<int64_t> acknowledged;
    {
        // The scope ends the first server and its client before the second server opens the same
        // data.
        ServerProcess server(data, folder_.path() / "first.log", store());
        ASSERT_NE(server.port(), 0) << "the server did not start";
        fingerprint = server.fingerprint();
        net::ServiceConnection client(server.endpoint());
        auto up = client.call(
            serviceRequest(ServiceKind::SignUp, {std::string("kill@example.com"), std::string("secret-1")}));
        ASSERT_TRUE(up.ok) << up.error;
        // The session token from the sign-up answer; it authorises the writes here and is
        // presented again after the restart.
        token = up.answer.text(5);
        ASSERT_FALSE(token.empty());
        // Records on their own boards until the kill cuts the connection; bounded in count and time.
        // The kill comes once enough writes were acknowledged (however slow the machine's disk is),
        // a few milliseconds later, so it lands in the middle of a write.
        std::atomic<size_t> done{0};
        // Releases the killer early when the write loop ends before 25 acknowledgements, so the
        // join below does not wait out the full limit.
        std::atomic<bool> stop{false};
        std::thread killer([&] {
            // Shorter than the writer's 20 s, so on a slow disk the kill still comes while records
            // are being sent.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (done.load() < 25 && !stop.load() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            server.kill();
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int64_t i = 1; i <= 100'000 && std::chrono::steady_clock::now() < deadline; ++i) {
            auto r = client.call(serviceRequest(
                ServiceKind::RecordScore,
                {token, std::string("Kill"), "board-" + std::to_string(i), i, std::string("d")}));
            // No answer came, so the record may or may not have been stored; it is left out of the
            // acknowledged ones and nothing is claimed about it.
            if (!r.ok) break;
            if (r.answer.text(0) != "success") {
                // Not a fatal assertion: returning from here would destroy the killer thread while
                // it is still joinable, which terminates the test program.
                ADD_FAILURE() << "record " << i << " refused: " << r.answer.text(1);
                break;
            }
            acknowledged.push_back(i);
            // The killer reads only this atomic count; the vector itself belongs to the writing
            // thread and needs no lock.
            done.store(acknowledged.size());
        }
        stop.store(true);
        killer.join();
    }
    // Lower than the 25 the killer waits for, because its time limit may strike first on a slow
    // machine.
    ASSERT_GT(acknowledged.size(), 10u) << "too few writes before the kill to test anything";

    ServerProcess again(data, folder_.path() / "second.log", store());
    ASSERT_NE(again.port(), 0) << "the server did not start again";
    EXPECT_EQ(again.fingerprint(), fingerprint) << "the certificate is kept in the data folder";
    net::ServiceConnection client(again.endpoint());
    auto resumed = client.call(serviceRequest(ServiceKind::Resume, {token}));
    ASSERT_TRUE(resumed.ok) << resumed.error;
    EXPECT_EQ(resumed.answer.text(3), "kill@example.com");
    std::size_t missing = 0;
    for (int64_t i : acknowledged) {
        auto r = client.call(serviceRequest(ServiceKind::OwnRank, {token, "board-" + std::to_string(i)}));
        ASSERT_TRUE(r.ok) << r.error;
        // Each board received a single score equal to its number, so board-7 must answer rank 1
        // with score 7. Anything else, including no entry, counts as missing.
        if (r.answer.number(3) != 1 || r.answer.number(4) != i) ++missing;
    }
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged records";
}

// Chat lines from several players at once, each under the flood limit (8 lines in 10 s), until a kill
// cuts their connections. The thread that hears the 25th acknowledgement kills the server at once,
// while the other players' lines are on their way, so the kill lands among lines being written.
TEST_P(ServerDurability, EveryAcknowledgedChatLineSurvivesAKill) {
    // Up to 64 lines in all, so when the 25th is acknowledged as many as 39 are still to be sent
    // or answered.
    constexpr int kPlayers = 8, kLinesEach = 8, kKillAfter = 25;
    const auto data = folder_.path() / "data";
    std::vector<std::string> users, tokens;
    std::mutex acknowledgedMutex;
    std::vector<std::string> acknowledged;  // "sender: text"
    {
        ServerProcess server(data, folder_.path() / "first.log", store());
        ASSERT_NE(server.port(), 0) << server.logText();
        std::vector<std::unique_ptr<RawChat>> chats;
        for (int p = 0; p < kPlayers; ++p) {
            users.push_back("talker" + std::to_string(p) + "@example.com");
            net::ServiceConnection client(server.endpoint());
            auto up =
                client.call(serviceRequest(ServiceKind::SignUp, {users.back(), std::string("secret-1")}));
            ASSERT_TRUE(up.ok) << up.error;
            tokens.push_back(up.answer.text(5));
            chats.push_back(std::make_unique<RawChat>(server.endpoint()));
            ASSERT_EQ(chats.back()->send(serviceRequest(
                          ServiceKind::ChatHello,
                          {tokens.back(), std::string("app"), std::string("1.0"), users.back()})),
                      1);
            ASSERT_EQ(chats.back()->send(
                          serviceRequest(ServiceKind::ChatSubscribe, {int64_t{0}, std::string(kChannel)})),
                      1);
        }
        std::atomic<int> heard{0};
        std::atomic<int> refused{0};
        std::vector<std::thread> talkers;
        for (int p = 0; p < kPlayers; ++p)
            talkers.emplace_back([&, p] {
                for (int i = 1; i <= kLinesEach; ++i) {
                    const std::string text = "line " + std::to_string(p) + "." + std::to_string(i);
                    const int64_t verdict = chats[static_cast<std::size_t>(p)]->send(
                        serviceRequest(ServiceKind::ChatPublish, {std::string(kChannel), text}));
                    // 1 means accepted and 0 refused; any other value is taken as a lost
                    // connection, which the kill makes normal. Only refusals are counted, and they
                    // fail the test after the join.
                    if (verdict != 1) {
                        if (verdict == 0) ++refused;
                        return;  // refused, or the connection went with the server
                    }
                    {
                        // Recorded before the counter goes up, so by the time it reaches 25 at
                        // least 25 lines are in the list.
                        std::lock_guard lock(acknowledgedMutex);
                        acknowledged.push_back(users[static_cast<std::size_t>(p)] + ": " + text);
                    }
                    // The atomic increment gives the value 25 to exactly one thread, so the server
                    // is killed once; later acknowledgements just count past it.
                    if (++heard == kKillAfter) server.kill();
                }
            });
        // After the joins the list can be read without the lock, and no thread still uses a
        // connection when the scope closes them.
        for (auto& t : talkers)
            t.join();
        EXPECT_EQ(refused.load(), 0) << server.logText();
    }
    // With fewer lines than this the kill never happened and the restart would prove nothing.
    ASSERT_GE(acknowledged.size(), static_cast<std::size_t>(kKillAfter));

    ServerProcess again(data, folder_.path() / "second.log", store());
    ASSERT_NE(again.port(), 0) << again.logText();
    RawChat chat(again.endpoint());
    ASSERT_EQ(chat.send(serviceRequest(ServiceKind::ChatHello,
                                       {tokens[0], std::string("app"), std::string("1.0"), users[0]})),
              1);
    // Asks for 100 where the talkers asked for 0: more than the 64 lines that can exist, so one
    // player's subscription can bring back everybody's.
    ASSERT_EQ(chat.send(serviceRequest(ServiceKind::ChatSubscribe, {int64_t{100}, std::string(kChannel)})),
              1);
    const std::vector<std::string> kept = chat.linesHeard(kChannel);
    std::vector<std::string> missing;
    // Checked in one direction only: a line stored just before the kill whose acknowledgement was
    // lost may be present as well.
    for (const auto& line : acknowledged)
        if (std::find(kept.begin(), kept.end(), line) == kept.end()) missing.push_back(line);
    // The first missing line is read only when the expectation fails, and then the list is not
    // empty.
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << acknowledged.size()
                                 << " acknowledged lines are missing, the first: " << missing.front();
}

}  // namespace
}  // namespace hv
