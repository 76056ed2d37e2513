#include "platform/services/AccountStore.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace hv {

namespace {

struct SqlFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One statement with its parameters bound in order; finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) throw SqlFailure(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(std::string_view v) {
        check(sqlite3_bind_text64(s_, ++index_, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
        return *this;
    }
    Statement& bind(int64_t v) {
        check(sqlite3_bind_int64(s_, ++index_, v));
        return *this;
    }
    bool step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw SqlFailure(sqlite3_errmsg(db_));
    }
    // Steps to the end; false when a UNIQUE or other constraint refused the change.
    bool run() {
        int rc;
        while ((rc = sqlite3_step(s_)) == SQLITE_ROW) {
        }
        if (rc == SQLITE_DONE) return true;
        if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
        throw SqlFailure(sqlite3_errmsg(db_));
    }
    std::string text(int col) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
    }
    int64_t integer(int col) { return sqlite3_column_int64(s_, col); }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw SqlFailure(sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
    int index_ = 0;
};

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string m = error ? error : "unknown error";
        sqlite3_free(error);
        throw SqlFailure(m);
    }
}

std::string hex(const unsigned char* bytes, size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    randombytes_buf(buf.data(), buf.size());
    return hex(buf.data(), buf.size());
}

std::string tokenHash(std::string_view token) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return hex(out, sizeof out);
}

// E-mail addresses compare without regard to the case of ASCII letters.
std::string normalised(std::string_view email) {
    std::string out(email);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

AccountStore::Answer refuse(AuthError error, std::string message) {
    return {error, std::move(message), std::nullopt};
}

AuthUser userRow(Statement& s) {
    return AuthUser{s.text(0), s.text(1), s.text(2)};
}

}  // namespace

AccountStore::AccountStore(const std::string& path, Clock clock) : path_(path), clock_(std::move(clock)) {
    if (sodium_init() < 0) throw std::runtime_error("the password hashing library could not start");
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string m = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open the accounts database " + path + ": " + m);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        // An acknowledged change must survive a crash of the process or the machine.
        exec(db_,
             "PRAGMA journal_mode=WAL;"
             "PRAGMA synchronous=FULL;"
             "CREATE TABLE IF NOT EXISTS accounts(user_id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE,"
             " password_hash TEXT NOT NULL, display_name TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL);"
             "CREATE TABLE IF NOT EXISTS sessions(token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
             " created INTEGER NOT NULL);"
             "CREATE TABLE IF NOT EXISTS sign_in_failures(email TEXT PRIMARY KEY, failures INTEGER NOT NULL,"
             " retry_after INTEGER NOT NULL);");
        exec(db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    } catch (const std::exception& e) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot set up the accounts database " + path + ": " + e.what());
    }
}

AccountStore::~AccountStore() {
    sqlite3_close(db_);
}

int64_t AccountStore::now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool AccountStore::isWellFormedEmail(std::string_view email) {
    if (email.empty() || email.size() > kMaxEmailLength) return false;
    size_t at = email.find('@');
    if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos)
        return false;
    for (unsigned char c : email)
        if (c <= ' ' || c == 0x7f || c == '"' || c == '(' || c == ')' || c == ',' || c == ':' || c == ';' ||
            c == '<' || c == '>' || c == '[' || c == ']' || c == '\\')
            return false;
    std::string_view local = email.substr(0, at), domain = email.substr(at + 1);
    if (local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos)
        return false;
    size_t dot = domain.rfind('.');
    if (domain.empty() || dot == std::string_view::npos || dot == 0 || dot + 1 >= domain.size() ||
        domain.front() == '-' || domain.front() == '.' || domain.find("..") != std::string_view::npos)
        return false;
    return true;
}

AccountStore::Answer AccountStore::createAccount(std::string_view email, std::string_view password) {
    if (!isWellFormedEmail(email)) return refuse(AuthError::InvalidEmail, "the e-mail address is malformed");
    if (password.size() < kMinPasswordLength)
        return refuse(AuthError::WeakPassword,
                      "the password is shorter than " + std::to_string(kMinPasswordLength) + " characters");
    if (password.size() > kMaxPasswordLength)
        return refuse(AuthError::WeakPassword,
                      "the password is longer than " + std::to_string(kMaxPasswordLength) + " characters");
    std::string key = normalised(email);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return refuse(AuthError::Storage, "the password could not be hashed (out of memory)");
    AuthUser user{randomHex(16), key, ""};
    try {
        std::lock_guard lock(mutex_);
        Statement s(db_,
                    "INSERT INTO accounts(user_id, email, password_hash, display_name, created) "
                    "VALUES(?, ?, ?, '', ?)");
        if (!s.bind(user.userId).bind(key).bind(std::string_view(hash)).bind(now()).run())
            return refuse(AuthError::EmailAlreadyInUse, "an account with this e-mail address already exists");
    } catch (const std::exception& e) {
        return refuse(AuthError::Storage, std::string("the accounts database failed: ") + e.what());
    }
    return {AuthError::None, {}, user};
}

AccountStore::Answer AccountStore::verify(std::string_view email, std::string_view password) {
    if (!isWellFormedEmail(email)) return refuse(AuthError::InvalidEmail, "the e-mail address is malformed");
    std::string key = normalised(email);
    try {
        std::string hash;
        std::optional<AuthUser> user;
        {
            std::lock_guard lock(mutex_);
            Statement f(db_, "SELECT retry_after FROM sign_in_failures WHERE email = ?");
            if (f.bind(key).step() && now() < f.integer(0))
                return refuse(AuthError::TooManyRequests,
                              "too many failed sign-ins for this e-mail address; try again later");
            Statement s(db_,
                        "SELECT user_id, email, display_name, password_hash FROM accounts WHERE email = ?");
            if (s.bind(key).step()) {
                user = userRow(s);
                hash = s.text(3);
            }
        }
        // The hash is checked outside the lock: it takes a while on purpose.
        bool good = user && password.size() <= kMaxPasswordLength &&
                    crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
        std::lock_guard lock(mutex_);
        if (good) {
            Statement(db_, "DELETE FROM sign_in_failures WHERE email = ?").bind(key).run();
            return {AuthError::None, {}, user};
        }
        int64_t failures = 1;
        Statement f(db_, "SELECT failures FROM sign_in_failures WHERE email = ?");
        if (f.bind(key).step()) failures = std::min<int64_t>(f.integer(0), 1'000'000) + 1;
        int64_t wait = 0;
        if (failures >= kFreeFailures) {
            int64_t doublings = std::min<int64_t>(failures - kFreeFailures, 20);
            wait = std::min(kFirstWaitSeconds << doublings, kLongestWaitSeconds);
        }
        Statement(db_,
                  "INSERT OR REPLACE INTO sign_in_failures(email, failures, retry_after) VALUES(?, ?, ?)")
            .bind(key)
            .bind(failures)
            .bind(now() + wait)
            .run();
        if (!user) return refuse(AuthError::UserNotFound, "no account has this e-mail address");
        return refuse(AuthError::WrongPassword, "the password is wrong");
    } catch (const std::exception& e) {
        return refuse(AuthError::Storage, std::string("the accounts database failed: ") + e.what());
    }
}

std::string AccountStore::newSession(std::string_view userId) {
    std::string token = randomHex(32);
    std::lock_guard lock(mutex_);
    Statement(db_, "INSERT INTO sessions(token_hash, user_id, created) VALUES(?, ?, ?)")
        .bind(tokenHash(token))
        .bind(userId)
        .bind(now())
        .run();
    return token;
}

std::optional<AuthUser> AccountStore::userForSession(std::string_view token, int64_t* expiresAt) {
    if (token.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    const std::string hash = tokenHash(token);
    Statement s(db_,
                "SELECT a.user_id, a.email, a.display_name, s.created FROM sessions s JOIN accounts a ON "
                "a.user_id = s.user_id WHERE s.token_hash = ?");
    if (!s.bind(hash).step()) return std::nullopt;
    if (now() - s.integer(3) < kSessionLifetimeSeconds) {
        if (expiresAt) *expiresAt = s.integer(3) + kSessionLifetimeSeconds;
        return userRow(s);
    }
    Statement(db_, "DELETE FROM sessions WHERE token_hash = ?").bind(hash).run();
    return std::nullopt;
}

void AccountStore::endSession(std::string_view token) {
    std::lock_guard lock(mutex_);
    Statement(db_, "DELETE FROM sessions WHERE token_hash = ?").bind(tokenHash(token)).run();
}

AccountStore::Answer AccountStore::setDisplayName(std::string_view userId, std::string_view displayName) {
    if (displayName.size() > kMaxDisplayNameLength)
        return refuse(AuthError::InvalidDisplayName,
                      "the display name is longer than " + std::to_string(kMaxDisplayNameLength) + " bytes");
    try {
        std::lock_guard lock(mutex_);
        Statement(db_, "UPDATE accounts SET display_name = ? WHERE user_id = ?")
            .bind(displayName)
            .bind(userId)
            .run();
        Statement s(db_, "SELECT user_id, email, display_name FROM accounts WHERE user_id = ?");
        if (!s.bind(userId).step()) return refuse(AuthError::NoSignedInUser, "the signed-in account is gone");
        return {AuthError::None, {}, userRow(s)};
    } catch (const std::exception& e) {
        return refuse(AuthError::Storage, std::string("the accounts database failed: ") + e.what());
    }
}

}  // namespace hv
