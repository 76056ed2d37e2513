// What halvicor-server answers on its services' TLS port: sign-up, sign-in, session restore, sign-out
// and display names (the account store, Argon2id), leaderboard records and ranks bound to the session
// (a request names no player: the session's user is the player), the operator's remote configuration,
// and the health answer with the counters. Every method may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/services/AccountStore.h"
#include "platform/services/LeaderboardStore.h"
#include "platform/services/net/ServiceProtocol.h"
#include "server/services/AddressThrottle.h"
#include "server/services/RankIndex.h"
#include "server/services/StructuredLog.h"

namespace hv::server {

struct ServiceCounters {
    std::atomic<int64_t> connectionsOpen{0};
    std::atomic<int64_t> connectionsTotal{0};
    std::atomic<int64_t> connectionsRefused{0};  // over the connection limit, or a failed TLS handshake
    std::atomic<int64_t> requests{0};
    std::atomic<int64_t> refusals{0};  // malformed or oversized requests, answered with a Failure
    std::atomic<int64_t> signInsFailed{0};
    std::atomic<int64_t> signInsThrottled{0};
};

class ServiceRequests {
public:
    using Clock = std::function<int64_t()>;  // seconds
    // Further counters for the health answer (the relay's peers and rooms).
    using ExtraCounters = std::function<std::vector<std::pair<std::string, int64_t>>()>;

    ServiceRequests(std::shared_ptr<AccountStore> accounts, std::shared_ptr<LeaderboardStore> leaderboards,
                    std::map<std::string, std::string> config, StructuredLog& log, Clock clock = {});

    // The answer to a decoded request from `address` (the peer's IP address).
    net::ServiceMessage answer(const net::ServiceMessage& request, const std::string& address);
    // The answer to a request that could not be read.
    net::ServiceMessage refuse(uint32_t id, const std::string& why);

    ServiceCounters& counters() { return counters_; }
    // Every counter by name, the extra ones included (the health answer's and the health endpoint's).
    std::vector<std::pair<std::string, int64_t>> counterValues();
    void setExtraCounters(ExtraCounters extra) { extra_ = std::move(extra); }
    AddressThrottle& throttle() { return throttle_; }
    // Further connections to the same leaderboard database for ranks and ranges, so reads run side by
    // side with each other and with the one writer (SQLite's WAL lets readers see every committed
    // record). Set before the first request.
    void addLeaderboardReader(std::shared_ptr<LeaderboardStore> reader);
    // The leaderboards are written by other servers too (a shared store): ranks are counted in the
    // store, since an index kept in step by this server's records alone would miss theirs.
    void setSharedLeaderboards(bool shared) { sharedLeaderboards_ = shared; }
    // The user of a session token (as the requests check it), or nothing. Throws when the store fails.
    std::optional<AuthUser> userOfSession(const std::string& token) { return sessionUser(token); }
    // The chat's user id of a session: the account's e-mail, as the game shows it.
    static std::string chatUserId(const AuthUser& user) { return user.email; }

private:
    net::ServiceMessage auth(uint32_t id, const AccountStore::Answer& a, const std::string& token);
    net::ServiceMessage signIn(const net::ServiceMessage& request, const std::string& address, bool create);
    net::ServiceMessage backend(const net::ServiceMessage& request);
    net::ServiceMessage health(uint32_t id);
    int64_t now() const;
    // The user of a session, from a cache of recent checks (each trusted for kSessionCacheSeconds, and
    // never past the session's own end); sign-outs through this server leave it at once. Throws when
    // the store fails.
    std::optional<AuthUser> sessionUser(const std::string& token);
    void forgetSession(const std::string& token);

    static constexpr int64_t kSessionCacheSeconds = 30;
    static constexpr std::size_t kMaxCachedSessions = 100'000;
    struct CachedSession {
        AuthUser user;
        int64_t validUntil = 0;
    };
    std::shared_mutex sessionsMutex_;
    std::unordered_map<std::string, CachedSession> sessions_;
    std::atomic<uint64_t> sessionsEnded_{0};  // sign-outs so far (changed holding sessionsMutex_)

    std::shared_ptr<AccountStore> accounts_;
    struct Reader {
        std::shared_ptr<LeaderboardStore> store;
        std::mutex mutex;
    };
    // Runs `f` on a free reader (or waits for one), or on the writer when there are none.
    template <class F>
    auto withReader(F&& f) -> decltype(f(std::declval<LeaderboardStore&>()));

    std::shared_ptr<LeaderboardStore> leaderboards_;
    std::mutex leaderboardMutex_;
    std::vector<std::unique_ptr<Reader>> readers_;
    RankIndex ranks_;
    std::atomic<std::size_t> nextReader_{0};
    std::map<std::string, std::string> config_;
    StructuredLog& log_;
    Clock clock_;
    AddressThrottle throttle_;
    ServiceCounters counters_;
    ExtraCounters extra_;
    bool sharedLeaderboards_ = false;
};

}  // namespace hv::server
