// One device's client of halvicor-server's leaderboards. Requests are sent in order on a worker thread
// of the client with the device's session token: the server records and ranks the session's user,
// whatever player id the device was given. Answers are queued and handed over by pump(), as the
// in-process client does.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/services/BackendAnswerQueue.h"
#include "platform/services/GameBackend.h"
#include "platform/services/net/ServiceConnection.h"

namespace hv {

class NetworkBackendClient final : public GameBackend {
public:
    // The token of the device's signed-in session (empty: nobody is signed in).
    using TokenSource = std::function<std::string()>;

    NetworkBackendClient(std::shared_ptr<net::ServiceConnection> connection, TokenSource token);
    ~NetworkBackendClient() override;

    void setPlayer(std::string playerId, std::string nickname) override;
    // The server records for the session's user whatever the device says: no vouching needed here.
    void setSignedInIdentity(SignedInIdentity) override {}
    void setLanguage(std::string language) override;
    void recordScore(std::string_view board, int32_t score, std::string data,
                     BackendAnswerHandler onAnswer) override;
    void requestOwnRank(std::string_view board, BackendAnswerHandler onAnswer) override;
    void requestRankRange(std::string_view board, int32_t first, int32_t last,
                          BackendAnswerHandler onAnswer) override;
    size_t pump() override;

    // Waits until every request made so far has its answer queued (tests).
    void waitIdle();

private:
    bool admit(std::string_view board, BackendAnswerHandler& handler);
    // Sends on the worker; `shape` turns a successful answer into the answer's values.
    void send(net::ServiceMessage request, BackendAnswerHandler handler,
              std::function<bool(const net::ServiceMessage&, nlohmann::json&, std::string&)> shape);
    void workerLoop();

    std::shared_ptr<net::ServiceConnection> connection_;
    TokenSource token_;
    std::string playerId_;
    std::string nickname_;
    std::string language_ = "English";

    BackendAnswerQueue answers_;

    std::mutex jobsMutex_;
    std::condition_variable jobsCv_;
    std::deque<std::function<void()>> jobs_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace hv
