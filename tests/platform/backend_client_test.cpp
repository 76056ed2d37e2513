/*
 * Runs leaderboard requests through the client interface and checks the answers. Handlers run only
 * when the client is pumped, so the helpers make a request, deliver it and then look at what an
 * Answers collector received. BackendTest provides an in-process service with its database in a
 * temporary folder; BackendBehaviour overrides the functions that make clients, so the same test
 * bodies also run against a loopback server with accounts. The tests for sign-in and for storage
 * trouble use the in-process service alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/GameBackend.h"
#include "platform/services/LocalBackendService.h"
#include "platform/services/NetworkBackendClient.h"
#include "support/LoopbackServices.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBoard = "board-level";

// Holds copies of what a handler was given by reference, so the answer can be examined after the
// handler has returned.
struct Answer {
    std::string state, message, raw;
    nlohmann::json values;
};

// Collects answers in the order handlers ran.
struct Answers {
    std::vector<Answer> got;
    // The handler keeps a pointer to this object, so the collector must stay in place and alive
    // until its requests have been answered.
    BackendAnswerHandler handler() {
        return [this](const std::string& state, const std::string& message, const std::string& raw,
                      const nlohmann::json& values) {
            got.push_back({state, message, raw, values});
        };
    }
    // Needs at least one collected answer; back() on an empty vector is undefined.
    const Answer& last() const { return got.back(); }
};

// Hands over the answers to every request made so far: a network client's are waited for first.
size_t deliver(GameBackend& c) {
    // The cast gives null for the in-process client, which needs no waiting. For a network client
    // the wait has to come first, or the pump could run before the answers have arrived.
    if (auto* network = dynamic_cast<NetworkBackendClient*>(&c)) network->waitIdle();
    return c.pump();
}

// One request of each kind (record, own rank, top 50), answered into `a` by the pump that follows.
void askEverything(GameBackend& c, Answers& a) {
    c.recordScore(kBoard, 1, "", a.handler());
    c.requestOwnRank(kBoard, a.handler());
    c.requestRankRange(kBoard, 1, 50, a.handler());
    deliver(c);
}

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "hv-backend-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // The service logs through logger() into this fixture, so a test can count and search the
        // lines.
        service_ =
            LocalBackendService::create(LocalBackendService::defaultDatabasePath(dir_.string()), logger());
    }
    void TearDown() override {
        // The fixture gives up the service before deleting the folder that holds its database.
        service_.reset();
        fs::remove_all(dir_);
    }
    LeaderboardStore::Logger logger() {
        // The text arrives as a view, so emplace_back makes a string of it that lasts beyond the
        // call.
        return [this](LogLevel, std::string_view text) { logged_.emplace_back(text); };
    }
    // A device whose player has not been set yet.
    virtual std::unique_ptr<GameBackend> nobody() { return service_->newClient(); }
    // Virtual, like nobody() and uuid(), so that a derived fixture can supply other clients while
    // the test bodies stay the same.
    virtual std::unique_ptr<GameBackend> player(const std::string& id, const std::string& nickname) {
        auto c = service_->newClient();
        c->setPlayer(id, nickname);
        c->setLanguage("English");
        return c;
    }
    // The id the board lists the player under.
    virtual std::string uuid(const std::string& id) { return id; }
    // Records and delivers the answer at once; fails the test when the record was refused.
    void recordNow(GameBackend& c, int32_t score, const std::string& data) {
        Answers a;
        c.recordScore(kBoard, score, data, a.handler());
        deliver(c);
        // A fatal failure here ends only this helper; the calling test goes on.
        ASSERT_EQ(a.got.size(), 1u);
        ASSERT_EQ(a.last().state, BackendState::Success) << a.last().message;
    }
    Answer ask(GameBackend& c, std::function<void(GameBackend&, BackendAnswerHandler)> request) {
        Answers a;
        request(c, a.handler());
        deliver(c);
        EXPECT_EQ(a.got.size(), 1u);
        // With no answer the failure is already recorded above, and an empty Answer is returned
        // because last() must not be called on an empty list.
        return a.got.empty() ? Answer{} : a.last();
    }
    Answer ownRank(GameBackend& c) {
        return ask(c, [](GameBackend& b, BackendAnswerHandler h) { b.requestOwnRank(kBoard, std::move(h)); });
    }
    Answer places(GameBackend& c, int32_t first, int32_t last) {
        return ask(c, [=](GameBackend& b, BackendAnswerHandler h) {
            b.requestRankRange(kBoard, first, last, std::move(h));
        });
    }

    fs::path dir_;
    // Tests that create a second service clear this first, so the lines they count come from that
    // service alone.
    std::vector<std::string> logged_;
    std::shared_ptr<LocalBackendService> service_;
};

// Records are bound to whom the device's authentication vouches for: the signed-in user's own id
// only, and with nobody signed in only ids that cannot be an account's. A refused record stores
// nothing, so the board and the real player's place stay as they were.
TEST_F(BackendTest, RecordsOnlyForTheSignedInUser) {
    struct Case {
        const char* what;
        // No value means that nobody is signed in.
        std::optional<std::string> signedIn;
        const char* player;
        bool recorded;
    };
    const Case cases[] = {
        {"the signed-in user", "ann@example.org", "ann@example.org", true},
        {"another account while signed in", "ann@example.org", "bob@example.org", false},
        {"a guest id while signed in", "ann@example.org", "Guest42", false},
        {"the same address in other letters", "ann@example.org", "Ann@example.org", false},
        {"a guest id with nobody signed in", std::nullopt, "Guest42", true},
        {"an account with nobody signed in", std::nullopt, "bob@example.org", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own board because they all share one database. On a common board,
        // Guest42 in the fifth case would tie with the 7 recorded in the first and be placed
        // second instead of first.
        const std::string board = std::string(kBoard) + "-" + c.what;
        auto client = player(c.player, "nick");
        client->setSignedInIdentity([&] { return c.signedIn; });
        Answers a;
        client->recordScore(board, 7, "GaunYu", a.handler());
        // Asked in the same batch as the record, the rank shows whether anything was stored: 1 for
        // the only entry on the board, -1 for none.
        client->requestOwnRank(board, a.handler());
        client->pump();
        ASSERT_EQ(a.got.size(), 2u);
        if (c.recorded) {
            EXPECT_EQ(a.got[0].state, BackendState::Success) << a.got[0].message;
            EXPECT_EQ(a.got[1].values["ranking"], 1);
        } else {
            EXPECT_EQ(a.got[0].state, BackendState::NotSignedIn);
            EXPECT_NE(a.got[0].message.find(c.player), std::string::npos) << a.got[0].message;
            EXPECT_EQ(a.got[1].values["ranking"], -1);
        }
    }
}

// The vouching is asked at each record: a sign-in or a change of user later counts at once.
TEST_F(BackendTest, ASignInLaterLetsTheAccountRecord) {
    std::optional<std::string> user;
    auto c = player("ann@example.org", "Ann");
    // The lambda captures user by reference, so each later assignment changes what the client is
    // told.
    c->setSignedInIdentity([&] { return user; });
    Answers a;
    c->recordScore(kBoard, 5, "", a.handler());
    user = "ann@example.org";
    c->recordScore(kBoard, 6, "", a.handler());
    user = "bob@example.org";
    c->recordScore(kBoard, 7, "", a.handler());
    // One pump delivers all three answers, and by then user is already bob. The second record
    // still succeeds, so the identity is the one in force when recordScore was called, not when
    // the answer is delivered.
    c->pump();
    ASSERT_EQ(a.got.size(), 3u);
    EXPECT_EQ(a.got[0].state, BackendState::NotSignedIn);
    EXPECT_EQ(a.got[1].state, BackendState::Success);
    EXPECT_EQ(a.got[2].state, BackendState::NotSignedIn);
    // 6 is the only accepted score; the refused 7 did not replace it.
    EXPECT_EQ(ownRank(*c).values["score"], 6);
}

// The same behaviour from the in-process service and from halvicor-server over TLS, where each player
// is a signed-in account and the board lists the account's user id.
enum class Boards { InProcess, Network };

// A null server_ marks the in-process runs, and each override then falls back to BackendTest. With
// a server, every player gets an account and a session of its own.
class BackendBehaviour : public BackendTest, public ::testing::WithParamInterface<Boards> {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (GetParam() == Boards::Network) {
            // The store is kept in memory and shared with the server, so accounts and sessions
            // created here directly are known to the server at once.
            accounts_ = std::make_shared<AccountStore>(":memory:");
            server_ = std::make_unique<test::LoopbackServices>(accounts_, dir_ / "server");
        }
    }
    void TearDown() override {
        // The server was given a folder under dir_, so it has to go before the base class deletes
        // dir_.
        server_.reset();
        BackendTest::TearDown();
    }
    std::unique_ptr<GameBackend> nobody() override {
        if (!server_) return BackendTest::nobody();
        return std::make_unique<NetworkBackendClient>(server_->connection(), [] { return std::string(); });
    }
    std::unique_ptr<GameBackend> player(const std::string& id, const std::string& nickname) override {
        if (!server_) return BackendTest::player(id, nickname);
        // Accounts are created from an e-mail address, so a short id such as "bob" gets a domain
        // appended.
        std::string email = id.find('@') == std::string::npos ? id + "@players.example" : id;
        auto created = accounts_->createAccount(email, "secret-1");
        // When no user comes back, an entry stored earlier for the same id stays, and the new
        // session is opened for that account.
        if (created.user) users_[id] = created.user->userId;
        std::string token = accounts_->newSession(users_[id]);
        // The token is captured by value because the client may ask for it long after this
        // function has returned.
        auto c = std::make_unique<NetworkBackendClient>(server_->connection(), [token] { return token; });
        c->setPlayer(id, nickname);
        c->setLanguage("English");
        return c;
    }
    // The lookup inserts an empty entry for an unknown id, so with a server player() must have
    // been called for that id first.
    std::string uuid(const std::string& id) override { return server_ ? users_[id] : id; }

    std::shared_ptr<AccountStore> accounts_;
    std::unique_ptr<test::LoopbackServices> server_;
    std::map<std::string, std::string> users_;
};

TEST_P(BackendBehaviour, AnswersWaitForPumpAndArriveInRequestOrder) {
    auto c = player("ann@mail.example", "Ann");
    Answers a;
    c->recordScore(kBoard, 2'000'150, "GaunYu", a.handler());
    c->requestOwnRank(kBoard, a.handler());
    c->requestRankRange(kBoard, 1, 50, a.handler());
    // Nothing may arrive during the request calls themselves; handlers run only inside the pump.
    EXPECT_TRUE(a.got.empty());
    EXPECT_EQ(deliver(*c), 3u);
    ASSERT_EQ(a.got.size(), 3u);
    for (auto& ans : a.got)
        EXPECT_EQ(ans.state, BackendState::Success) << ans.message;
    EXPECT_EQ(a.got[0].values["score"], 2'000'150);
    EXPECT_EQ(a.got[1].values["ranking"], 1);
    EXPECT_EQ(a.got[2].values["items"].size(), 1u);
    // The raw text is the same answer as JSON.
    for (auto& ans : a.got)
        EXPECT_EQ(nlohmann::json::parse(ans.raw), ans.values);
    // Each answer is handed over once, so a second delivery finds nothing.
    EXPECT_EQ(deliver(*c), 0u);
}

TEST_P(BackendBehaviour, RequestMadeByAHandlerIsAnsweredAtTheNextPump) {
    auto c = player("ann", "Ann");
    Answers inner;
    bool outerRan = false;
    c->requestOwnRank(kBoard,
                      [&](const std::string&, const std::string&, const std::string&, const nlohmann::json&) {
                          outerRan = true;
                          c->requestRankRange(kBoard, 1, 10, inner.handler());
                      });
    // The pump answers only what was requested before it ran. The request made inside the handler
    // waits for the next one, so a handler that keeps asking can't hold a pump forever.
    EXPECT_EQ(deliver(*c), 1u);
    EXPECT_TRUE(outerRan);
    EXPECT_TRUE(inner.got.empty());
    EXPECT_EQ(deliver(*c), 1u);
    ASSERT_EQ(inner.got.size(), 1u);
}

TEST_P(BackendBehaviour, CallsBeforeSetPlayerFail) {
    auto c = nobody();
    Answers a;
    askEverything(*c, a);
    ASSERT_EQ(a.got.size(), 3u);
    for (auto& ans : a.got) {
        EXPECT_EQ(ans.state, BackendState::NoPlayer);
        EXPECT_NE(ans.message.find("No player is set"), std::string::npos);
        // A failure carries its message in the JSON values too, under "error".
        EXPECT_EQ(ans.values["error"], ans.message);
    }
    // Nothing was written for the nameless caller.
    auto other = player("bob", "Bob");
    EXPECT_TRUE(places(*other, 1, 50).values["items"].empty());
}

TEST_P(BackendBehaviour, OwnRankWithoutARecordIsMinusOne) {
    auto ann = player("ann", "Ann");
    auto bob = player("bob", "Bob");
    // Bob's record makes the board non-empty, so the -1 below is about Ann having no record and
    // not about an empty board.
    recordNow(*bob, 5, "RyuBi");
    Answer a = ownRank(*ann);
    EXPECT_EQ(a.state, BackendState::Success);
    EXPECT_EQ(a.values["ranking"], -1);
    // The score key is left out altogether, so a reader can't mistake a missing record for a score
    // of 0.
    EXPECT_FALSE(a.values.contains("score"));
}

TEST_P(BackendBehaviour, RecordReplacesAndRangeListsEveryFieldInRankOrder) {
    auto ann = player("ann@mail.example", "Ann");
    auto bob = player("Guest42", "Guest42");
    auto cid = player("cid@mail.example", "Cid");
    recordNow(*ann, 12'000'345, "GaunYu");
    recordNow(*bob, 3'000'000, "RyuBi");
    recordNow(*cid, 7'000'001, "CaoCao");
    // The newest record counts, not the best one: 2,000,000 replaces Ann's 12,000,345 and takes
    // her from first place to third.
    recordNow(*ann, 2'000'000, "SuSu");

    Answer top = places(*bob, 1, 50);
    ASSERT_EQ(top.state, BackendState::Success);
    nlohmann::json expected = nlohmann::json::parse(R"([
        {"ranking": 1, "uuid": "cid@mail.example", "nickname": "Cid", "score": 7000001, "data": "CaoCao"},
        {"ranking": 2, "uuid": "Guest42", "nickname": "Guest42", "score": 3000000, "data": "RyuBi"},
        {"ranking": 3, "uuid": "ann@mail.example", "nickname": "Ann", "score": 2000000, "data": "SuSu"}])");
    // The expected list is written with the ids used in the test; here they become the ids the
    // board lists, which for the network runs are the accounts' user ids.
    for (auto& item : expected)
        item["uuid"] = uuid(item["uuid"]);
    EXPECT_EQ(top.values["items"], expected);

    Answer own = ownRank(*ann);
    EXPECT_EQ(own.values["ranking"], 3);
    EXPECT_EQ(own.values["score"], 2'000'000);
    EXPECT_EQ(own.values["data"], "SuSu");
}

TEST_P(BackendBehaviour, TiesTakeDistinctPlacesFirstReachedFirst) {
    auto ann = player("ann", "Ann");
    auto bob = player("bob", "Bob");
    auto cid = player("cid", "Cid");
    // Bob records before Ann so that the order of arrival differs from the alphabetical one, and a
    // board that sorted ties by name would fail.
    recordNow(*bob, 1'000'000, "");
    recordNow(*ann, 1'000'000, "");
    recordNow(*cid, 1'000'000, "");
    std::vector<std::string> order;
    Answer top = places(*ann, 1, 3);
    for (auto& item : top.values["items"])
        order.push_back(item["uuid"]);
    EXPECT_EQ(order, (std::vector<std::string>{uuid("bob"), uuid("ann"), uuid("cid")}));
    EXPECT_EQ(ownRank(*ann).values["ranking"], 2);
    EXPECT_EQ(ownRank(*cid).values["ranking"], 3);
}

TEST_P(BackendBehaviour, TwoDevicesShareOneDatabase) {
    auto deviceA = player("ann", "Ann");
    auto deviceB = player("bob", "Bob");
    recordNow(*deviceA, 10, "GaunYu");
    EXPECT_EQ(ownRank(*deviceB).values["ranking"], -1);
    recordNow(*deviceB, 20, "RyuBi");
    // Bob's 20 beats Ann's 10, so a record from one device moves the place that the other device
    // sees.
    EXPECT_EQ(ownRank(*deviceA).values["ranking"], 2);
    EXPECT_EQ(places(*deviceA, 1, 1).values["items"][0]["uuid"], uuid("bob"));

    // Each device's answers wait for its own pump only.
    Answers onA;
    deviceA->requestOwnRank(kBoard, onA.handler());
    // Delivering on B must not run A's handler, even though both clients use the same board.
    deliver(*deviceB);
    EXPECT_TRUE(onA.got.empty());
    deliver(*deviceA);
    EXPECT_EQ(onA.got.size(), 1u);
}

TEST_P(BackendBehaviour, RankRangeKeepsFewerEntriesThanAskedAndRejectsBadRanges) {
    auto c = player("ann", "Ann");
    recordNow(*c, 1, "");
    EXPECT_EQ(places(*c, 1, 50).values["items"].size(), 1u);
    // A range that starts past the last entry is valid and gives an empty list, unlike the
    // malformed ranges below.
    EXPECT_TRUE(places(*c, 2, 50).values["items"].empty());

    struct Case {
        int32_t first, last;
    };
    // Places count from 1 and both ends are included. The cases are a start of 0, an end before
    // the start (5 to 4), a negative start, and 1 to kMaxRangePlaces + 1, which asks for one place
    // too many.
    for (Case bad : {Case{0, 10}, Case{5, 4}, Case{-3, 2}, Case{1, GameBackend::kMaxRangePlaces + 1}}) {
        Answer a = places(*c, bad.first, bad.last);
        EXPECT_EQ(a.state, BackendState::BadRequest) << bad.first << ".." << bad.last;
        EXPECT_FALSE(a.message.empty());
    }
    Answer noBoard =
        ask(*c, [](GameBackend& b, BackendAnswerHandler h) { b.requestOwnRank("", std::move(h)); });
    EXPECT_EQ(noBoard.state, BackendState::BadRequest);
}

TEST_P(BackendBehaviour, DataThatIsNotUtf8StillGivesARawAnswer) {
    auto c = player("ann", "Ann");
    // The bytes 0xff and 0xfe can't occur in UTF-8, and the JSON library by default throws when it
    // writes out such a string, so the service has to deal with them before it forms the raw text.
    recordNow(*c, 1, std::string("bad\xff\xfe", 5));
    Answer a = places(*c, 1, 1);
    ASSERT_EQ(a.state, BackendState::Success);
    EXPECT_TRUE(nlohmann::json::accept(a.raw)) << a.raw;
    // Only the valid start is compared, which leaves open what the two bad bytes turn into.
    EXPECT_EQ(a.values["items"][0]["data"].get<std::string>().substr(0, 3), "bad");
}

TEST_F(BackendTest, UnwritableFolderGivesStorageFailures) {
    fs::path blocker = dir_ / "blocked";
    // A regular file stands where the database's parent folder would be, so the database can't be
    // opened or created there.
    std::ofstream(blocker) << "a file, not a folder";
    logged_.clear();
    auto service = LocalBackendService::create((blocker / "backend.sqlite").string(), logger());
    EXPECT_EQ(logged_.size(), 1u);
    // Creating the service does not fail outright: it logs one line and still gives out clients,
    // and the trouble then shows up in the answer to each request.
    auto c = service->newClient();
    c->setPlayer("ann", "Ann");
    Answers a;
    askEverything(*c, a);
    ASSERT_EQ(a.got.size(), 3u);
    for (auto& ans : a.got) {
        EXPECT_EQ(ans.state, BackendState::StorageError);
        EXPECT_NE(ans.message.find(blocker.string()), std::string::npos) << ans.message;
        EXPECT_EQ(nlohmann::json::parse(ans.raw)["error"], ans.message);
    }
}

TEST_F(BackendTest, DamagedDatabaseAtStartIsMovedAsideWithALogLine) {
    fs::path path = dir_ / "other" / "backend.sqlite";
    fs::create_directories(path.parent_path());
    // The text is no valid database file, so opening it has to fail on its content and not on
    // access.
    std::ofstream(path) << "this is not a database";
    logged_.clear();
    auto service = LocalBackendService::create(path.string(), logger());
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_NE(logged_[0].find("damaged"), std::string::npos) << logged_[0];

    auto c = service->newClient();
    c->setPlayer("ann", "Ann");
    Answers a;
    c->recordScore(kBoard, 9, "", a.handler());
    c->pump();
    ASSERT_EQ(a.got.size(), 1u);
    // A successful record shows that a fresh database took the place of the damaged one.
    EXPECT_EQ(a.last().state, BackendState::Success) << a.last().message;
    // The part after "damaged-" is not known in advance, so entries are matched by the start of
    // their name; exactly one shows that the old file was kept.
    int movedAside = 0;
    for (auto& e : fs::directory_iterator(path.parent_path()))
        if (e.path().filename().string().find("backend.sqlite.damaged-") == 0) ++movedAside;
    EXPECT_EQ(movedAside, 1);
}

// Each TEST_P body runs once per value.
INSTANTIATE_TEST_SUITE_P(Boards, BackendBehaviour, ::testing::Values(Boards::InProcess, Boards::Network),
                         [](const auto& info) {
                             // The returned text becomes the last part of the test name, so a
                             // failure shows which backend it came from. gtest requires these
                             // names to be unique and free of spaces and punctuation.
                             return info.param == Boards::InProcess ? "InProcess" : "Network";
                         });

}  // namespace
}  // namespace hv
