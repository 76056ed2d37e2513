// Who is online in the chat of every server process of a deployment, shared through the store so
// that a friend signed in on another server shows as online: each server keeps a row per user
// connected to its chat under a lease it renews; a clean stop withdraws its rows, and the rows of a
// server that stops renewing (killed) lapse with the lease. Changes are passed to the other servers
// at once (LISTEN/NOTIFY on "hv_presence"); each renewal round also reads the others' live rows, so a
// missed notification or a lapsed lease is caught within a round.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/ChatPresence.h"
#include "platform/services/InProcessChat.h"
#include "platform/services/sql/SqlDatabase.h"
#include "server/store/PgNotifications.h"

namespace hv::server {

class PresenceDirectory final : public ChatPresence {
public:
    static constexpr const char* kNotifyChannel = "hv_presence";
    static constexpr int64_t kLeaseSeconds = 10;
    static constexpr int64_t kMaxLeaseSeconds = 600;
    // Rounds per lease: a row is renewed this many times before it would lapse.
    static constexpr int kRoundsPerLease = 5;

    // `server` names this process (unique within the deployment); `leaseSeconds` from 1 to
    // kMaxLeaseSeconds. Makes or migrates the schema on `db` (throws sql::SqlError or
    // std::runtime_error).
    PresenceDirectory(std::unique_ptr<sql::SqlDatabase> db, std::string server,
                      int64_t leaseSeconds = kLeaseSeconds);
    ~PresenceDirectory() override;
    PresenceDirectory(const PresenceDirectory&) = delete;
    PresenceDirectory& operator=(const PresenceDirectory&) = delete;

    // Renews this server's rows on a thread of its own and, on PostgreSQL at `uri` (empty: none),
    // listens for the other servers' changes; what changes elsewhere goes to `hub`. `problem` hears
    // a failed round (the next one tries again).
    void start(const std::string& uri, std::weak_ptr<InProcessChatHub> hub,
               std::function<void(const std::string&)> problem);
    // Writes what waits, withdraws this server's rows and tells the others.
    void stop();

    // ChatPresence (called with the hub locked).
    void changed(const std::string& realm, const std::string& user, bool online) override;
    bool onlineElsewhere(const std::string& realm, const std::string& user) const override;

    // One round at `now` (seconds of the store's clock): this server's rows renewed, the other
    // servers' live rows read, and the hub told what changed. Throws sql::SqlError.
    void renew(int64_t now);

private:
    using User = std::pair<std::string, std::string>;  // realm, user id
    struct Change {
        User user;
        bool online = false;
    };

    void run();
    void write(const Change& change, int64_t now);
    void received(const std::string& payload);
    // Replaces what is known of the other servers (under deliver_) and tells the hub what changed.
    void apply(const std::function<void(std::map<User, std::set<std::string>>&)>& update);

    std::unique_ptr<sql::SqlDatabase> db_;  // used by the thread alone (and stop() after it)
    const std::string server_;
    const int64_t lease_;
    std::weak_ptr<InProcessChatHub> hub_;
    std::function<void(const std::string&)> problem_;

    mutable std::mutex mutex_;  // local_, elsewhere_, pending_, stopping_
    std::set<User> local_;
    std::map<User, std::set<std::string>> elsewhere_;  // the servers each user is online on
    std::deque<Change> pending_;
    bool stopping_ = false;
    bool started_ = false;
    std::condition_variable wake_;
    // Serialises the changes told to the hub, so they reach it in the order they were found. Taken
    // before the hub's lock, never inside it.
    std::mutex deliver_;
    std::thread thread_;
    std::unique_ptr<PgNotifications> notifications_;
};

}  // namespace hv::server
