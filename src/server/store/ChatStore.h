// The server's chat channels in its store: each channel's last lines (kept across restarts), and,
// on a shared PostgreSQL store, the lines of every server process of the deployment passed to the
// others (LISTEN/NOTIFY on "hv_chat"). Lines are written by a thread of its own in group commits: it
// takes every line waiting, writes them in the order they were published in one synced transaction,
// and only then settles them (their senders are answered and the channels hear them), so that an
// acknowledged line survives a kill without a sync per line; a clean stop writes what waits.
// Private lines to a player not connected here are passed on the same way (never kept). Each line
// kept has an id, ascending in commit order (every write transaction of the store holds its write
// lock); a listener whose connection was lost reads the lines after the last id it heard once it
// listens again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/services/ChatBackplane.h"
#include "platform/services/InProcessChat.h"
#include "platform/services/sql/SqlDatabase.h"
#include "server/services/StructuredLog.h"
#include "server/store/PgNotifications.h"

namespace hv::server {

class ChatStore final : public ChatBackplane {
public:
    static constexpr const char* kNotifyChannel = "hv_chat";

    // Makes or migrates the schema on `db` (throws on failure).
    ChatStore(std::unique_ptr<sql::SqlDatabase> db, StructuredLog& log);
    ~ChatStore() override;

    // On a PostgreSQL store at `uri`: the lines of the other servers are delivered to `hub`.
    void listen(const std::string& uri, std::weak_ptr<InProcessChatHub> hub);
    // Writes what waits and stops listening.
    void stop();
    bool listening() const { return notifications_ && notifications_->listening(); }
    int64_t linesStored() const { return stored_; }
    // Transactions that kept lines (each one synced commit).
    int64_t commits() const { return commits_; }

    std::vector<ChatLine> history(const std::string& realm, const std::string& channel, int limit) override;
    bool published(const std::string& realm, const std::string& channel, const ChatLine& line,
                   Settled settled) override;
    bool sentPrivately(const std::string& realm, const std::string& target, const ChatLine& line) override;

private:
    struct Pending {
        std::string realm, channel;  // a private line: `channel` is its target, and it is not kept
        ChatLine line;
        bool isPrivate = false;
        Settled settled;
    };
    void write();
    // Writes a batch in one transaction, the ids of its public lines into `ids`; false (logged) when
    // the transaction failed and nothing of the batch was kept.
    bool keep(const std::deque<Pending>& batch, std::vector<int64_t>& ids);
    void received(const std::string& payload);
    // After each LISTEN: delivers the lines kept since the last one heard (those of this process
    // are in the hub already, which drops them).
    void catchUp();
    void heard(int64_t id);

    std::unique_ptr<sql::SqlDatabase> db_;
    StructuredLog& log_;
    const std::string origin_;  // this process, so that its own notifications are not delivered twice
    std::mutex dbMutex_;
    std::mutex queueMutex_;
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::atomic<int64_t> stored_{0};
    std::atomic<int64_t> commits_{0};
    // The last line id heard from the notifications (or read when catching up); the notifications
    // come in commit order, so every line after it was missed or is yet to come.
    std::atomic<int64_t> heard_{0};
    std::thread writer_;
    std::weak_ptr<InProcessChatHub> hub_;
    std::unique_ptr<PgNotifications> notifications_;
};

}  // namespace hv::server
