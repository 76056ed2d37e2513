// The accounts of the authentication service, in the services' SQLite database (or the server's
// PostgreSQL database): e-mail, Argon2id password hash, display name, the session tokens of signed-in
// devices (kept as hashes), and the failed sign-ins of each e-mail, which make the next attempts wait
// longer and longer.
// Every method may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/Authentication.h"
#include "platform/services/sql/SqlDatabase.h"

namespace hv {

class AccountStore {
public:
    static constexpr std::string_view kDatabaseFile = "accounts.sqlite";
    static constexpr size_t kMinPasswordLength = 6;
    static constexpr size_t kMaxPasswordLength = 1024;
    static constexpr size_t kMaxEmailLength = 254;
    static constexpr size_t kMaxDisplayNameLength = 64;
    // Failed sign-ins of one e-mail allowed before the waits begin; the first wait, doubling with each
    // further failure up to the longest.
    static constexpr int32_t kFreeFailures = 5;
    static constexpr int64_t kFirstWaitSeconds = 1;
    static constexpr int64_t kLongestWaitSeconds = 15 * 60;
    // A session ends by itself this long after it began.
    static constexpr int64_t kSessionLifetimeSeconds = 30 * 24 * 60 * 60;
    // The database's layout; an older file is brought up to it when opened.
    static constexpr int32_t kSchemaVersion = 1;

    using Clock = std::function<int64_t()>;  // seconds

    struct Answer {
        AuthError error = AuthError::None;
        std::string message;
        std::optional<AuthUser> user;
    };

    // `path` ":memory:" keeps the accounts in memory. Throws std::runtime_error when the database
    // cannot be opened or set up.
    explicit AccountStore(const std::string& path, Clock clock = {});
    // The accounts in a database of any kind (a server's shared database); the schema is made or
    // migrated here. Throws std::runtime_error as above.
    explicit AccountStore(std::unique_ptr<sql::SqlDatabase> db, Clock clock = {});
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    static bool isWellFormedEmail(std::string_view email);

    Answer createAccount(std::string_view email, std::string_view password);
    Answer verify(std::string_view email, std::string_view password);
    // A new session for the user: a token of 256 random bits, hex, of which only the hash is kept.
    std::string newSession(std::string_view userId);
    // The user of a session that is known and not expired (an expired one is removed).
    // `expiresAt` (optional) receives the time the session ends by itself.
    std::optional<AuthUser> userForSession(std::string_view token, int64_t* expiresAt = nullptr);
    void endSession(std::string_view token);
    Answer setDisplayName(std::string_view userId, std::string_view displayName);

    const std::string& path() const { return path_; }

private:
    int64_t now() const;
    void setUp();

    std::string path_;
    Clock clock_;
    std::mutex mutex_;
    std::unique_ptr<sql::SqlDatabase> db_;
};

}  // namespace hv
