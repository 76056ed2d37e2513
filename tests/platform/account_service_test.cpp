// The in-process accounts: e-mail and password checks with their distinct errors, Argon2id hashes in
// the database, the slowing of repeated failed sign-ins, the session kept on the device, and the
// answers and events on the threads they are promised on.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/TestSupport.h"
#include "platform/core/AtomicFile.h"
#include "platform/services/AccountStore.h"
#include "platform/services/Authentication.h"
#include "platform/services/NetworkAuthentication.h"
#include "server/store/PgDatabase.h"
#include "support/LoopbackServices.h"
#include "support/PgCluster.h"

namespace hv {
namespace {

using test::TempFolder;

TEST(AccountStore, EmailSyntax) {
    // Each row is judged alone, and the address is printed on failure. The refused rows mostly
    // differ from an accepted one by a single fault, so a failure points at one rule.
    struct Case {
        const char* email;
        bool ok;
    };
    const Case cases[] = {
        {"player@example.com", true},
        {"first.last+tag@sub.example.org", true},
        {"", false},
        {"player", false},
        {"@example.com", false},
        {"player@", false},
        {"player@example", false},
        {"player@@example.com", false},
        {"pla yer@example.com", false},
        {"player@example.com\n", false},
        {".player@example.com", false},
        {"pla..yer@example.com", false},
        {"player@.example.com", false},
        {"player@example.", false},
        {"a@b.c", true},
        {"player@exa..mple.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountStore::isWellFormedEmail(c.email), c.ok) << c.email;
    // 250 + 5 = 255 characters, with nothing else wrong in the address: it is the length that gets
    // it refused.
    EXPECT_FALSE(AccountStore::isWellFormedEmail(std::string(250, 'a') + "@b.co"));
}

// The account store's rules, the same on SQLite and on PostgreSQL.
enum class Backend { Sqlite, Postgres };

// Each TEST_P on this fixture runs once per backend, so a rule checked here has to hold for both
// databases. Tests that need the SQLite file itself use plain TEST instead.
class AccountStoreBehaviour : public ::testing::TestWithParam<Backend> {
protected:
    // Only the PostgreSQL run starts a cluster. The requirement is checked before a database is
    // asked of it, and uri_ stays empty for SQLite.
    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            cluster_ = std::make_unique<test::PgCluster>();
            HV_REQUIRE_PG_CLUSTER(*cluster_);
            uri_ = cluster_->freshDatabase();
        }
    }
    // On SQLite every call opens a new, private in-memory database, so two stores made here share
    // nothing; on PostgreSQL both would connect to the one database at uri_. Tests that depend on
    // time pass a clock, the others leave it empty.
    std::unique_ptr<AccountStore> makeStore(AccountStore::Clock clock = {}) {
        if (GetParam() == Backend::Sqlite)
            return std::make_unique<AccountStore>(":memory:", std::move(clock));
        return std::make_unique<AccountStore>(server::PgDatabase::connect(uri_), std::move(clock));
    }

    // Held by the fixture so that it outlives the stores, which are locals of the test bodies.
    std::unique_ptr<test::PgCluster> cluster_;
    std::string uri_;
};

// The returned word ends the test's name, as in
// "Backends/AccountStoreBehaviour.EachRefusalHasItsOwnError/Sqlite".
INSTANTIATE_TEST_SUITE_P(Backends, AccountStoreBehaviour,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), [](const auto& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

TEST_P(AccountStoreBehaviour, EachRefusalHasItsOwnError) {
    auto store = makeStore();
    // The rows below lean on this account: the duplicates collide with it and the sign-ins try its
    // password. ASSERT stops here, since without it they would all mislead.
    ASSERT_EQ(store->createAccount("taken@example.com", "secret-1").error, AuthError::None);
    struct Case {
        const char* what;
        bool signUp;
        const char* email;
        const char* password;
        AuthError error;
    };
    // The rows run in order against one store. The single wrong password is one failure, well
    // short of the five that start a wait, so the right password further down is still accepted.
    const Case cases[] = {
        {"existing e-mail", true, "taken@example.com", "another-2", AuthError::EmailAlreadyInUse},
        {"existing e-mail, other case", true, "Taken@Example.com", "another-2", AuthError::EmailAlreadyInUse},
        {"malformed e-mail at sign-up", true, "not-an-address", "secret-1", AuthError::InvalidEmail},
        {"short password", true, "new@example.com", "12345", AuthError::WeakPassword},
        {"wrong password", false, "taken@example.com", "secret-2", AuthError::WrongPassword},
        {"unknown e-mail", false, "nobody@example.com", "secret-1", AuthError::UserNotFound},
        {"malformed e-mail at sign-in", false, "taken", "secret-1", AuthError::InvalidEmail},
        {"right password", false, "taken@example.com", "secret-1", AuthError::None},
        {"right password, other case", false, "TAKEN@example.com", "secret-1", AuthError::None},
    };
    for (const auto& c : cases) {
        auto a = c.signUp ? store->createAccount(c.email, c.password) : store->verify(c.email, c.password);
        EXPECT_EQ(a.error, c.error) << c.what << ": " << a.message;
        // A user comes with the answer exactly when there is no error; a refusal never carries
        // one.
        EXPECT_EQ(a.user.has_value(), c.error == AuthError::None) << c.what;
        if (c.error != AuthError::None) {
            EXPECT_FALSE(a.message.empty()) << c.what;
        }
    }
    // The other side of the password limit: five characters were refused above, six are enough.
    EXPECT_EQ(store->createAccount("six@example.com", "123456").error, AuthError::None);
}

TEST(AccountStore, ThePasswordIsKeptOnlyAsAnArgon2idHash) {
    TempFolder folder;
    const std::string path = (folder.path() / AccountStore::kDatabaseFile).string();
    const std::string password = "correct horse battery";
    {
        // The inner block destroys the store before the file is opened directly, so the raw reads
        // below do not compete with a live connection.
        AccountStore store(path);
        ASSERT_EQ(store.createAccount("hash@example.com", password).error, AuthError::None);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT password_hash FROM accounts WHERE email = 'hash@example.com'",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied into a
    // string first.
    std::string hash = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    // rfind with position 0 can match only at the start, which makes it a prefix test. In the
    // encoded hash m counts KiB, 65536 / 1024 = 64 MiB, and t counts passes.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find(password), std::string::npos);
    // Interactive limits at least: 64 MiB and two passes.
    EXPECT_NE(hash.find("m=65536"), std::string::npos) << hash;
    EXPECT_NE(hash.find("t=2"), std::string::npos) << hash;
    // Nowhere in the database file either.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        // Reads each file in the folder, so side files SQLite may leave next to the database are
        // searched too.
        auto file = readWholeFile(entry.path());
        EXPECT_EQ(file.bytes.find(password), std::string::npos) << entry.path();
    }
}

TEST_P(AccountStoreBehaviour, RepeatedFailuresOfOneEmailWaitLongerAndLonger) {
    int64_t now = 1000;
    // The clock reads the local variable by reference, so the test moves time by adding to now and
    // never sleeps.
    auto store = makeStore([&] { return now; });
    ASSERT_EQ(store->createAccount("slow@example.com", "secret-1").error, AuthError::None);
    ASSERT_EQ(store->createAccount("other@example.com", "secret-1").error, AuthError::None);
    // Failures one to four carry no wait: each is answered WrongPassword although the clock stands
    // still.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(store->verify("slow@example.com", "guess").error, AuthError::WrongPassword) << i;
    // The fifth failure starts the waits: 1 s, then 2 s, 4 s ...
    EXPECT_EQ(store->verify("slow@example.com", "guess").error, AuthError::WrongPassword);
    // Traced from the fifth failure at 1000: refused at 1000, judged at 1001; refused at 1001 and
    // 1002, judged at 1003; then judged at 1007 and 1015. Each judged guess is wrong again and so
    // sets the next, doubled wait.
    for (int64_t wait : {1, 2, 4, 8}) {
        // Within the wait even the right password is refused, and the refusal is not a new failure.
        EXPECT_EQ(store->verify("slow@example.com", "secret-1").error, AuthError::TooManyRequests) << wait;
        now += wait - 1;
        // The last second of the wait is still refused; for a wait of 1 the clock has not moved
        // since the check above.
        EXPECT_EQ(store->verify("slow@example.com", "secret-1").error, AuthError::TooManyRequests) << wait;
        now += 1;
        EXPECT_EQ(store->verify("slow@example.com", "guess").error, AuthError::WrongPassword) << wait;
    }
    // Other e-mails are not slowed.
    EXPECT_EQ(store->verify("other@example.com", "secret-1").error, AuthError::None);
    // A success after the wait clears the count.
    now += 16;
    // The failure at 1015 was followed by a doubled wait of 16 s, which has just run out at 1031.
    EXPECT_EQ(store->verify("slow@example.com", "secret-1").error, AuthError::None);
    // Had the earlier nine failures still counted, the second of these guesses would be answered
    // TooManyRequests. Four in a row judged as wrong passwords show that counting began again at
    // zero.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(store->verify("slow@example.com", "guess").error, AuthError::WrongPassword) << i;
    // The waits stop growing at the longest.
    for (int i = 0; i < 30; ++i) {
        // Waiting the longest time first means each guess is judged and counted. With the four
        // above that makes 34 failures, for which doubling without a cap would ask for 2^29
        // seconds.
        now += AccountStore::kLongestWaitSeconds;
        store->verify("slow@example.com", "guess");
    }
    // Both sides of the cap: one second short of the longest wait is refused, the full wait is
    // accepted.
    now += AccountStore::kLongestWaitSeconds - 1;
    EXPECT_EQ(store->verify("slow@example.com", "secret-1").error, AuthError::TooManyRequests);
    now += 1;
    EXPECT_EQ(store->verify("slow@example.com", "secret-1").error, AuthError::None);
}

TEST_P(AccountStoreBehaviour, SessionsEndAtSignOutAndAfterTheirLifetime) {
    // Time is the local variable again, so a whole session lifetime passes in one addition.
    int64_t now = 5000;
    auto store = makeStore([&] { return now; });
    auto user = store->createAccount("token@example.com", "secret-1").user;
    ASSERT_TRUE(user);
    const std::string kept = store->newSession(user->userId);
    // A second session of the same user, to show that they are separate: ending this one must
    // leave the first valid.
    const std::string ended = store->newSession(user->userId);
    EXPECT_NE(kept, ended);
    EXPECT_EQ(kept.size(), 64u);
    store->endSession(ended);
    EXPECT_FALSE(store->userForSession(ended));
    EXPECT_FALSE(store->userForSession(""));
    EXPECT_FALSE(store->userForSession(std::string(64, '0')));
    // Filled by the lookup with the session's end, counted from its creation at 5000.
    int64_t expires = 0;
    auto who = store->userForSession(kept, &expires);
    ASSERT_TRUE(who);
    EXPECT_EQ(who->email, "token@example.com");
    EXPECT_EQ(expires, 5000 + AccountStore::kSessionLifetimeSeconds);
    // Set after the session was made, yet the lookup below returns the new name: a session leads
    // to the account as it is now, not as it was at sign-in.
    EXPECT_EQ(store->setDisplayName(user->userId, "Kept").user->displayName, "Kept");
    now += AccountStore::kSessionLifetimeSeconds - 1;
    EXPECT_EQ(store->userForSession(kept)->displayName, "Kept");
    // The lifetime ends at exactly this second. The successful lookups before it did not prolong
    // the session, or it would still be valid here.
    now += 1;
    EXPECT_FALSE(store->userForSession(kept));
    now -= 1;  // the expired session was removed, not only refused
    EXPECT_FALSE(store->userForSession(kept));
}

// ---- the service ----

// The same behaviour whether the accounts are this process's or halvicor-server's over TLS.
enum class Accounts { InProcess, Network };

// Members are destroyed in reverse order: the server goes first, then the store it was given, and
// the folder holding their files last. Keep the declarations in this order.
struct AuthService : ::testing::TestWithParam<Accounts> {
    TempFolder folder;
    std::shared_ptr<AccountStore> store =
        std::make_shared<AccountStore>((folder.path() / AccountStore::kDatabaseFile).string());
    // Stands for the player's device and holds the session file, apart from the account database
    // in the folder above it.
    std::filesystem::path device = folder.path() / "device";
    std::unique_ptr<test::LoopbackServices> server;

    AuthService() { std::filesystem::create_directories(device); }

    // A device's authentication service, as a new start of the game makes it.
    std::unique_ptr<SessionAuthentication> open() {
        // Each call builds a new service over the same store and device folder. Dropping one and
        // calling again is therefore a restart, in which only what was written to disk or to the
        // store carries over.
        if (GetParam() == Accounts::InProcess)
            return std::make_unique<InProcessAuthentication>(store, device);
        // Started at the first call and kept for later ones, so a restarted client meets the same
        // server with the same accounts.
        if (!server) server = std::make_unique<test::LoopbackServices>(store, folder.path() / "server");
        return std::make_unique<NetworkAuthentication>(server->connection(), device);
    }

    // Sends a request and waits (bounded) for its answer; records the thread it came on.
    struct Answer {
        AuthResult result;
        std::thread::id thread;
    };
    // Send receives the handler and passes it to the request under test, so one helper serves
    // every kind of request. A missing answer is reported as a failure, and a default Answer is
    // returned.
    template <class Send>
    static Answer ask(SessionAuthentication& auth, Send send) {
        // Shared with the handler, so that an answer arriving after the bounded wait has ended
        // still writes to live memory.
        auto answer = std::make_shared<Answer>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The flag is set last. As it is atomic, a reader that sees it true also sees the result
        // and the thread id written before it.
        send([answer, done](const AuthResult& r) {
            answer->result = r;
            answer->thread = std::this_thread::get_id();
            *done = true;
        });
        auth.waitIdle();
        EXPECT_TRUE(*done);
        return *answer;
    }
};

TEST_P(AuthService, SignUpSignsInAnswersOnTheServiceThreadAndAnnouncesOnTheMainThread) {
    auto session = open();
    auto& auth = *session;
    std::vector<std::thread::id> events;
    // Records the thread of each event, so both their number and where they were delivered can be
    // checked.
    auth.subscribeStateChanged([&] { events.push_back(std::this_thread::get_id()); });
    auto a =
        ask(auth, [&](auto h) { auth.createUserWithEmailAndPassword("new@example.com", "secret-1", h); });
    ASSERT_TRUE(a.result.isCompleted()) << a.result.message;
    EXPECT_NE(a.thread, std::this_thread::get_id());
    // The user is already set when the answer arrives; only the announcement is held back until
    // pump().
    ASSERT_TRUE(auth.currentUser());
    EXPECT_EQ(auth.currentUser()->email, "new@example.com");
    EXPECT_TRUE(events.empty()) << "the event waits for the main thread's pump";
    auth.pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::this_thread::get_id());
    auth.pump();
    EXPECT_EQ(events.size(), 1u) << "one event per change";

    // Signing out takes effect at once, without a request to wait for, but its event waits for the
    // pump as well.
    auth.signOut();
    EXPECT_FALSE(auth.currentUser());
    auth.pump();
    EXPECT_EQ(events.size(), 2u);
}

TEST_P(AuthService, FailuresAndCancellationsAreAnsweredAsSuch) {
    auto session = open();
    auto& auth = *session;
    // Signing up also signs in, so the sign-out that follows is needed to begin the sign-in
    // attempts with nobody signed in.
    ask(auth, [&](auto h) { auth.createUserWithEmailAndPassword("a@example.com", "secret-1", h); });
    auth.signOut();
    auto wrong = ask(auth, [&](auto h) { auth.signInWithEmailAndPassword("a@example.com", "nope-nope", h); });
    EXPECT_TRUE(wrong.result.isFaulted());
    EXPECT_EQ(wrong.result.error, AuthError::WrongPassword);
    EXPECT_FALSE(auth.currentUser());
    // The next attempt uses the right password, so cancellation is the only thing that can keep it
    // from succeeding.
    auth.setCancelRequests(true);
    auto cancelled =
        ask(auth, [&](auto h) { auth.signInWithEmailAndPassword("a@example.com", "secret-1", h); });
    EXPECT_TRUE(cancelled.result.isCanceled());
    EXPECT_FALSE(auth.currentUser());
    // Switched off again so that the next answer shows its own error, not a cancellation. The
    // failed and cancelled attempts left nobody signed in, which is what the profile update needs.
    auth.setCancelRequests(false);
    auto noUser = ask(auth, [&](auto h) { auth.updateUserProfile("Name", h); });
    EXPECT_EQ(noUser.result.error, AuthError::NoSignedInUser);
}

TEST_P(AuthService, TheNextStartRestoresTheSignInFromATokenNotThePassword) {
    const std::string password = "restore-me-please";
    {
        // The service ends with the block without signing out, as when the game is closed; the
        // session file has to survive that.
        auto session = open();
        auto& auth = *session;
        ask(auth, [&](auto h) { auth.createUserWithEmailAndPassword("back@example.com", password, h); });
        ask(auth, [&](auto h) { auth.updateUserProfile("Returning", h); });
    }
    // The same file name serves both kinds of service, so this holds for the network run too.
    auto token = readWholeFile(device / InProcessAuthentication::kSessionFile);
    ASSERT_TRUE(token.ok()) << token.error;
    EXPECT_GE(token.bytes.size(), 32u) << "at least 128 random bits, in hex";
    EXPECT_EQ(token.bytes.find(password), std::string::npos);
    // Masked with the group's and the others' bits in turn: neither may read, write or execute the
    // file that stands in for the password.
    auto mode = std::filesystem::status(device / InProcessAuthentication::kSessionFile).permissions();
    EXPECT_EQ(mode & std::filesystem::perms::group_all, std::filesystem::perms::none);
    EXPECT_EQ(mode & std::filesystem::perms::others_all, std::filesystem::perms::none);
    {
        auto again = open();
        // Checked straight after opening, with no request and no pump: restoring is complete once
        // the service has been built.
        ASSERT_TRUE(again->currentUser());
        EXPECT_EQ(again->currentUser()->email, "back@example.com");
        EXPECT_EQ(again->currentUser()->displayName, "Returning");
        again->signOut();
    }
    // Signing out removes the file as well, so the start after it finds nothing to restore.
    EXPECT_FALSE(std::filesystem::exists(device / InProcessAuthentication::kSessionFile));
    EXPECT_FALSE(open()->currentUser());

    // A token the database does not know (made up, or ended elsewhere) signs nobody in.
    ASSERT_TRUE(writeFileAtomically(device / InProcessAuthentication::kSessionFile, std::string(64, 'a')));
    EXPECT_FALSE(open()->currentUser());
}

// Runs every AuthService test twice, ending the names in "InProcess" or "Network" so a failure
// shows which service it belongs to.
INSTANTIATE_TEST_SUITE_P(Accounts, AuthService, ::testing::Values(Accounts::InProcess, Accounts::Network),
                         [](const auto& info) {
                             return info.param == Accounts::InProcess ? "InProcess" : "Network";
                         });

}  // namespace
}  // namespace hv
