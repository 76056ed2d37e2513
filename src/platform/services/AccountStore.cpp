/*
 * Keeps accounts, sign-in sessions and failed sign-in counts in an SQL database. Both constructors
 * end in setUp, which readies the hashing library and the tables before any other method can run.
 * Passwords are stored as salted slow hashes and session tokens as plain digests, so neither can
 * be read back from the tables. Addresses are lower-cased before they serve as keys. One mutex
 * guards the database calls of the account and session methods, and slow password hashing is done
 * without holding it. Methods returning an Answer turn database errors into AuthError::Storage,
 * while the session methods let them reach the caller.
 */
#include "platform/services/AccountStore.h"

#include "platform/services/sql/SqliteDatabase.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace hv {

namespace {

using sql::SqlError;
using sql::SqlErrorKind;
using sql::SqlRow;

// Both scripts build the same tables. The second spells the whole-number columns BIGINT, because
// INTEGER holds 64 bits in SQLite but fewer in some other databases.
const sql::Migration kMigrations[] = {
    {1,
     "CREATE TABLE IF NOT EXISTS accounts(user_id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE,"
     " password_hash TEXT NOT NULL, display_name TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL);"
     "CREATE TABLE IF NOT EXISTS sessions(token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
     " created INTEGER NOT NULL);"
     "CREATE TABLE IF NOT EXISTS sign_in_failures(email TEXT PRIMARY KEY, failures INTEGER NOT NULL,"
     " retry_after INTEGER NOT NULL);",
     "CREATE TABLE IF NOT EXISTS accounts(user_id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE,"
     " password_hash TEXT NOT NULL, display_name TEXT NOT NULL DEFAULT '', created BIGINT NOT NULL);"
     "CREATE TABLE IF NOT EXISTS sessions(token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
     " created BIGINT NOT NULL);"
     "CREATE TABLE IF NOT EXISTS sign_in_failures(email TEXT PRIMARY KEY, failures BIGINT NOT NULL,"
     " retry_after BIGINT NOT NULL);"},
};

std::string hex(const unsigned char* bytes, size_t n) {
    // sodium_bin2hex also writes a terminating zero, so the buffer has one extra character that is
    // dropped afterwards: 16 bytes need 33 characters and give a string of 32.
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

// The digest has no key and no salt, so the same token always gives the same text and a session
// can be looked up by it. A fast hash is enough here because tokens are long random values, unlike
// passwords.
std::string tokenHash(std::string_view token) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return hex(out, sizeof out);
}

// E-mail addresses compare without regard to the case of ASCII letters.
std::string normalised(std::string_view email) {
    std::string out(email);
    // Only A to Z change, whatever the locale: 'Q' (81) becomes 'q' (113), and the bytes of a
    // multi-byte character stay as they are.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

AccountStore::Answer refuse(AuthError error, std::string message) {
    return {error, std::move(message), std::nullopt};
}

// Every query that feeds this must select user_id, email and display_name first, in that order;
// extra columns go from index 3 on.
AuthUser userRow(const SqlRow& r) {
    return AuthUser{r.text(0), r.text(1), r.text(2)};
}

}  // namespace

AccountStore::AccountStore(const std::string& path, Clock clock) : path_(path), clock_(std::move(clock)) {
    try {
        db_ = sql::SqliteDatabase::open(path);
    } catch (const SqlError& e) {
        throw std::runtime_error("cannot open the accounts database " + path + ": " + e.what());
    }
    try {
        // An acknowledged change must survive a crash of the process or the machine.
        db_->script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    } catch (const SqlError& e) {
        throw std::runtime_error("cannot set up the accounts database " + path + ": " + e.what());
    }
    setUp();
}

// The description is read before the pointer is moved into db_, so path_ has to be initialised
// first. The journal settings of the other constructor are not applied here; the database is used
// as it was handed over.
AccountStore::AccountStore(std::unique_ptr<sql::SqlDatabase> db, Clock clock)
    : path_(db ? db->describe() : std::string()), clock_(std::move(clock)), db_(std::move(db)) {
    if (!db_) throw std::runtime_error("the accounts database is missing");
    setUp();
}

void AccountStore::setUp() {
    // Has to succeed before any hashing or random bytes are asked for. A repeated call is harmless
    // and returns 1, so only negative results count as failure.
    if (sodium_init() < 0) throw std::runtime_error("the password hashing library could not start");
    try {
        sql::migrate(*db_, "accounts", kMigrations);
        if (db_->dialect() == sql::Dialect::Sqlite)
            db_->script("PRAGMA user_version=" + std::to_string(kSchemaVersion));
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot set up the accounts database " + path_ + ": " + e.what());
    }
}

AccountStore::~AccountStore() = default;

// Whole seconds since the Unix epoch. A clock passed in must also count in seconds, since the
// results are stored and compared with lifetimes and waits in that unit.
int64_t AccountStore::now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool AccountStore::isWellFormedEmail(std::string_view email) {
    if (email.empty() || email.size() > kMaxEmailLength) return false;
    size_t at = email.find('@');
    // Exactly one '@' is allowed, and not in first place, so the local part below has at least one
    // character for front() and back() to read.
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
    // The resulting string carries its own salt and cost settings, so verify needs nothing else,
    // and later changes to the limits leave stored hashes usable.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return refuse(AuthError::Storage, "the password could not be hashed (out of memory)");
    AuthUser user{randomHex(16), key, ""};
    try {
        std::lock_guard lock(mutex_);
        db_->run(
            "INSERT INTO accounts(user_id, email, password_hash, display_name, created) "
            "VALUES(?, ?, ?, '', ?)",
            {user.userId, key, std::string_view(hash), now()});
    } catch (const SqlError& e) {
        // The UNIQUE email column decides whether the address is taken. Asking with a SELECT first
        // would leave a gap in which another connection could insert the same address.
        if (e.kind == SqlErrorKind::Constraint)
            return refuse(AuthError::EmailAlreadyInUse, "an account with this e-mail address already exists");
        return refuse(AuthError::Storage, std::string("the accounts database failed: ") + e.what());
    } catch (const std::exception& e) {
        return refuse(AuthError::Storage, std::string("the accounts database failed: ") + e.what());
    }
    return {AuthError::None, {}, user};
}

// Works in two locked steps with the slow hash check between them: first read the wait and the
// account, then record the outcome. Other threads can use the store meanwhile.
AccountStore::Answer AccountStore::verify(std::string_view email, std::string_view password) {
    if (!isWellFormedEmail(email)) return refuse(AuthError::InvalidEmail, "the e-mail address is malformed");
    std::string key = normalised(email);
    try {
        std::string hash;
        std::optional<AuthUser> user;
        {
            std::lock_guard lock(mutex_);
            auto f = db_->run("SELECT retry_after FROM sign_in_failures WHERE email = ?", {key});
            // An attempt during the wait is turned away before the password is looked at and does
            // not add to the count. At exactly retry_after attempts are allowed again.
            if (!f.empty() && now() < f.single())
                return refuse(AuthError::TooManyRequests,
                              "too many failed sign-ins for this e-mail address; try again later");
            auto s = db_->run(
                "SELECT user_id, email, display_name, password_hash FROM accounts WHERE email = ?", {key});
            if (!s.empty()) {
                user = userRow(s.rows.front());
                hash = s.rows.front().text(3);
            }
        }
        // The hash is checked outside the lock: it takes a while on purpose.
        bool good = user && password.size() <= kMaxPasswordLength &&
                    crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
        // The count is read afresh under this second lock, since other attempts may have changed
        // it during the hash check.
        std::lock_guard lock(mutex_);
        if (good) {
            db_->run("DELETE FROM sign_in_failures WHERE email = ?", {key});
            return {AuthError::None, {}, user};
        }
        int64_t failures = 1;
        auto f = db_->run("SELECT failures FROM sign_in_failures WHERE email = ?", {key});
        // The stored count is capped before adding, so it never exceeds 1,000,001. Addresses
        // without an account are counted too.
        if (!f.empty()) failures = std::min<int64_t>(f.single(), 1'000'000) + 1;
        int64_t wait = 0;
        if (failures >= kFreeFailures) {
            // The wait doubles with each further failure: kFreeFailures failures give
            // kFirstWaitSeconds, two more give four times that, up to kLongestWaitSeconds.
            // Limiting the shift to 20 keeps a large count from overflowing it.
            int64_t doublings = std::min<int64_t>(failures - kFreeFailures, 20);
            wait = std::min(kFirstWaitSeconds << doublings, kLongestWaitSeconds);
        }
        db_->run(
            "INSERT INTO sign_in_failures(email, failures, retry_after) VALUES(?, ?, ?) ON CONFLICT(email) "
            "DO UPDATE SET failures = excluded.failures, retry_after = excluded.retry_after",
            {key, failures, now() + wait});
        if (!user) return refuse(AuthError::UserNotFound, "no account has this e-mail address");
        return refuse(AuthError::WrongPassword, "the password is wrong");
    } catch (const std::exception& e) {
        return refuse(AuthError::Storage, std::string("the accounts database failed: ") + e.what());
    }
}

// The returned token is the only copy, 64 hex digits from 32 random bytes; the table gets its
// hash. A database failure is thrown, so no token is returned without a stored row.
std::string AccountStore::newSession(std::string_view userId) {
    std::string token = randomHex(32);
    std::lock_guard lock(mutex_);
    db_->run("INSERT INTO sessions(token_hash, user_id, created) VALUES(?, ?, ?)",
             {tokenHash(token), userId, now()});
    return token;
}

// The lifetime runs from creation and is not extended by use. The join makes a session whose
// account row is gone count as none. expiresAt is written only on success and may be null.
std::optional<AuthUser> AccountStore::userForSession(std::string_view token, int64_t* expiresAt) {
    if (token.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    const std::string hash = tokenHash(token);
    auto s = db_->run(
        "SELECT a.user_id, a.email, a.display_name, s.created FROM sessions s JOIN accounts a ON "
        "a.user_id = s.user_id WHERE s.token_hash = ?",
        {hash});
    if (s.empty()) return std::nullopt;
    const SqlRow& row = s.rows.front();
    if (now() - row.integer(3) < kSessionLifetimeSeconds) {
        if (expiresAt) *expiresAt = row.integer(3) + kSessionLifetimeSeconds;
        return userRow(row);
    }
    // An expired session is removed when it is next presented, from the age of exactly
    // kSessionLifetimeSeconds on.
    db_->run("DELETE FROM sessions WHERE token_hash = ?", {hash});
    return std::nullopt;
}

// An unknown or already ended token matches no row, so ending a session twice does no harm.
void AccountStore::endSession(std::string_view token) {
    std::lock_guard lock(mutex_);
    db_->run("DELETE FROM sessions WHERE token_hash = ?", {tokenHash(token)});
}

AccountStore::Answer AccountStore::setDisplayName(std::string_view userId, std::string_view displayName) {
    if (displayName.size() > kMaxDisplayNameLength)
        return refuse(AuthError::InvalidDisplayName,
                      "the display name is longer than " + std::to_string(kMaxDisplayNameLength) + " bytes");
    try {
        std::lock_guard lock(mutex_);
        db_->run("UPDATE accounts SET display_name = ? WHERE user_id = ?", {displayName, userId});
        // An UPDATE that matches no row is not an error, so reading the row back is what reveals a
        // missing account. It also supplies the user for the answer, under the same lock.
        auto s = db_->run("SELECT user_id, email, display_name FROM accounts WHERE user_id = ?", {userId});
        if (s.empty()) return refuse(AuthError::NoSignedInUser, "the signed-in account is gone");
        return {AuthError::None, {}, userRow(s.rows.front())};
    } catch (const std::exception& e) {
        return refuse(AuthError::Storage, std::string("the accounts database failed: ") + e.what());
    }
}

}  // namespace hv
