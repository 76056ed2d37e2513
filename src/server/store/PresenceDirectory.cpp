#include "server/store/PresenceDirectory.h"

#include "server/store/LeaseClock.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace hv::server {

namespace {

constexpr sql::Migration kMigrations[] = {
    {1,
     "CREATE TABLE IF NOT EXISTS chat_presence(server TEXT NOT NULL, realm TEXT NOT NULL, user_id TEXT NOT "
     "NULL, expires INTEGER NOT NULL, PRIMARY KEY(server, realm, user_id));"
     "CREATE INDEX IF NOT EXISTS chat_presence_by_expiry ON chat_presence(expires);",
     "CREATE TABLE IF NOT EXISTS chat_presence(server TEXT NOT NULL, realm TEXT NOT NULL, user_id TEXT NOT "
     "NULL, expires BIGINT NOT NULL, PRIMARY KEY(server, realm, user_id));"
     "CREATE INDEX IF NOT EXISTS chat_presence_by_expiry ON chat_presence(expires);"},
};

std::string dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

PresenceDirectory::PresenceDirectory(std::unique_ptr<sql::SqlDatabase> db, std::string server,
                                     int64_t leaseSeconds)
    : db_(std::move(db)),
      server_(std::move(server)),
      lease_(std::clamp<int64_t>(leaseSeconds, 1, kMaxLeaseSeconds)) {
    sql::migrate(*db_, "chat_presence", kMigrations);
}

PresenceDirectory::~PresenceDirectory() {
    stop();
}

void PresenceDirectory::start(const std::string& uri, std::weak_ptr<InProcessChatHub> hub,
                              std::function<void(const std::string&)> problem) {
    hub_ = std::move(hub);
    problem_ = std::move(problem);
    {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    if (!uri.empty() && db_->dialect() == sql::Dialect::Postgres)
        notifications_ = std::make_unique<PgNotifications>(
            uri, kNotifyChannel, [this](const std::string& payload) { received(payload); }, problem_);
    thread_ = std::thread([this] { run(); });
}

void PresenceDirectory::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !started_) {
            stopping_ = true;
            return;
        }
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (notifications_) notifications_->stop();
    try {
        sql::SqlTransaction tx(*db_);
        db_->run("DELETE FROM chat_presence WHERE server = ?", {server_});
        if (db_->dialect() == sql::Dialect::Postgres)
            db_->run("SELECT pg_notify(?, ?)", {kNotifyChannel, dump({{"server", server_}, {"gone", true}})});
        tx.commit();
    } catch (const std::exception& e) {
        // The rows lapse with their lease.
        if (problem_) problem_(std::string("presence not withdrawn: ") + e.what());
    }
}

void PresenceDirectory::changed(const std::string& realm, const std::string& user, bool online) {
    {
        std::lock_guard lock(mutex_);
        if (online)
            local_.insert({realm, user});
        else
            local_.erase({realm, user});
        if (stopping_) return;
        pending_.push_back({{realm, user}, online});
    }
    wake_.notify_one();
}

bool PresenceDirectory::onlineElsewhere(const std::string& realm, const std::string& user) const {
    std::lock_guard lock(mutex_);
    const auto it = elsewhere_.find({realm, user});
    return it != elsewhere_.end() && !it->second.empty();
}

void PresenceDirectory::run() {
    const auto period = std::chrono::milliseconds(lease_ * 1000 / kRoundsPerLease);
    auto nextRound = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_until(lock, nextRound, [this] { return stopping_ || !pending_.empty(); });
        std::deque<Change> batch;
        batch.swap(pending_);
        const bool stopping = stopping_;
        lock.unlock();
        try {
            for (const Change& c : batch)
                write(c, leaseSeconds(*db_));
            if (!stopping && std::chrono::steady_clock::now() >= nextRound) {
                nextRound = std::chrono::steady_clock::now() + period;
                renew(leaseSeconds(*db_));
            }
        } catch (const std::exception& e) {
            if (problem_) problem_(std::string("presence round failed: ") + e.what());
        }
        lock.lock();
        if (stopping && pending_.empty()) return;
    }
}

void PresenceDirectory::write(const Change& change, int64_t now) {
    sql::SqlTransaction tx(*db_);
    if (change.online)
        db_->run(
            "INSERT INTO chat_presence(server, realm, user_id, expires) VALUES(?, ?, ?, ?)"
            " ON CONFLICT(server, realm, user_id) DO UPDATE SET expires = excluded.expires",
            {server_, change.user.first, change.user.second, now + lease_});
    else
        db_->run("DELETE FROM chat_presence WHERE server = ? AND realm = ? AND user_id = ?",
                 {server_, change.user.first, change.user.second});
    if (db_->dialect() == sql::Dialect::Postgres)
        db_->run("SELECT pg_notify(?, ?)", {kNotifyChannel, dump({{"server", server_},
                                                                  {"realm", change.user.first},
                                                                  {"user", change.user.second},
                                                                  {"online", change.online}})});
    tx.commit();
}

void PresenceDirectory::renew(int64_t now) {
    std::vector<User> mine;
    {
        std::lock_guard lock(mutex_);
        mine.assign(local_.begin(), local_.end());
    }
    {
        sql::SqlTransaction tx(*db_);
        db_->run("DELETE FROM chat_presence WHERE server = ? OR expires <= ?", {server_, now});
        for (const User& u : mine)
            db_->run("INSERT INTO chat_presence(server, realm, user_id, expires) VALUES(?, ?, ?, ?)",
                     {server_, u.first, u.second, now + lease_});
        tx.commit();
    }
    auto rows = db_->run("SELECT realm, user_id, server FROM chat_presence WHERE server <> ? AND expires > ?",
                         {server_, now});
    std::map<User, std::set<std::string>> seen;
    for (const auto& row : rows.rows)
        seen[{row.text(0), row.text(1)}].insert(row.text(2));
    apply([&](std::map<User, std::set<std::string>>& elsewhere) { elsewhere = std::move(seen); });
}

void PresenceDirectory::received(const std::string& payload) {
    auto j = nlohmann::json::parse(payload, nullptr, false);
    if (!j.is_object()) return;
    auto text = [&](const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto flag = [&](const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_boolean() && it->get<bool>();
    };
    const std::string server = text("server");
    if (server.empty() || server == server_) return;
    if (flag("gone")) {
        apply([&](std::map<User, std::set<std::string>>& elsewhere) {
            for (auto& [user, servers] : elsewhere)
                servers.erase(server);
        });
        return;
    }
    const User user{text("realm"), text("user")};
    if (user.second.empty()) return;
    const bool online = flag("online");
    apply([&](std::map<User, std::set<std::string>>& elsewhere) {
        if (online)
            elsewhere[user].insert(server);
        else if (auto it = elsewhere.find(user); it != elsewhere.end())
            it->second.erase(server);
    });
}

void PresenceDirectory::apply(const std::function<void(std::map<User, std::set<std::string>>&)>& update) {
    std::lock_guard order(deliver_);
    std::vector<Change> told;
    {
        std::lock_guard lock(mutex_);
        std::set<User> before;
        for (const auto& [user, servers] : elsewhere_)
            if (!servers.empty()) before.insert(user);
        update(elsewhere_);
        std::set<User> after;
        for (auto it = elsewhere_.begin(); it != elsewhere_.end();) {
            if (it->second.empty()) {
                it = elsewhere_.erase(it);
                continue;
            }
            after.insert(it->first);
            ++it;
        }
        for (const User& u : after)
            if (!before.count(u)) told.push_back({u, true});
        for (const User& u : before)
            if (!after.count(u)) told.push_back({u, false});
    }
    auto hub = hub_.lock();
    if (!hub) return;
    for (const Change& c : told)
        hub->presenceFromElsewhere(c.user.first, c.user.second, c.online);
}

}  // namespace hv::server
