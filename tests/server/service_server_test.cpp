// halvicor-server's services on loopback: the certificate the client checks, sessions that are forged,
// replayed after sign-out or expired, leaderboard records bound to the session, oversized and
// malformed requests, the slowing of one address's failed sign-ins, the health answer, and logs that
// hold no secret.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "platform/TestSupport.h"
#include "platform/services/net/ServiceConnection.h"
#include "platform/services/net/TlsStream.h"
#include "server/services/HealthEndpoint.h"
#include "support/LoopbackServices.h"
#include "support/ServiceMessages.h"

namespace hv {
namespace {

using net::ServiceField;
using net::ServiceKind;
using net::ServiceMessage;
using test::serviceRequest;
using test::TempFolder;

// Member order matters here. The store and the services hold lambdas that read `now` and paths
// inside `folder`, and the client connects to the services. Members are destroyed in reverse, so
// the client goes first and the folder last; moving `now` or `folder` down would leave the others
// using destroyed members.
struct ServiceServerTest : ::testing::Test {
    TempFolder folder;
    // Atomic because the loopback server reads it while the test's own thread moves it. Time
    // stands still unless a test adds to it, so lifetimes and waits can be checked to the exact
    // second.
    std::atomic<int64_t> now{1'000'000};
    std::shared_ptr<AccountStore> store = std::make_shared<AccountStore>(
        (folder.path() / AccountStore::kDatabaseFile).string(), [this] { return now.load(); });
    // The services get the same clock as the store, so one step of `now` moves session expiry and
    // sign-in throttling together.
    test::LoopbackServices services{
        store, folder.path() / "server", {{"com_quorvale_halvicor_version", "1.2"}}, [this] {
            return now.load();
        }};
    std::shared_ptr<net::ServiceConnection> client = services.connection();

    // Only the exchange itself is checked here. A refusal inside a well-formed answer still counts
    // as ok, so callers must look at the answer's fields. Every call goes over the fixture's one
    // connection.
    ServiceMessage ask(ServiceKind kind, std::vector<ServiceField> fields) {
        net::ServiceCall call = client->call(serviceRequest(kind, std::move(fields)));
        EXPECT_TRUE(call.ok) << call.error;
        return call.answer;
    }
    // Signs up and returns the session token and the user id.
    std::pair<std::string, std::string> signUp(const std::string& email) {
        // Tests that sign in again later depend on this fixed password.
        ServiceMessage a = ask(ServiceKind::SignUp, {email, std::string("secret-1")});
        EXPECT_EQ(a.number(0), 0) << a.text(1);
        return {a.text(5), a.text(2)};
    }
};

TEST_F(ServiceServerTest, TheClientTrustsOnlyTheCertificateItWasGiven) {
    TempFolder other;
    server::TlsIdentity otherIdentity;
    std::string error;
    ASSERT_TRUE(server::ensureSelfSigned(other.path(), otherIdentity, error)) << error;
    const std::string otherPin = net::certificateFingerprint(otherIdentity.certificate.string(), error);
    // `trust` holds a fingerprint first and a CA file second. The fingerprint cases connect by
    // address and the CA cases by name. With neither given, the connection must fail rather than
    // accept whatever certificate is shown.
    const struct {
        const char* what;
        std::string host;
        net::TlsTrust trust;
        bool ok;
    } cases[] = {
        {"the pinned fingerprint", "127.0.0.1", {services.fingerprint(), ""}, true},
        {"the fingerprint in capitals with colons",
         "127.0.0.1",
         {[&] {
              std::string t;
              // Puts a colon before every pair but the first, so "ab12cd" becomes "ab:12:cd" and,
              // after the next loop, "AB:12:CD".
              for (std::size_t i = 0; i < services.fingerprint().size(); i += 2)
                  t += (i ? ":" : "") + services.fingerprint().substr(i, 2);
              for (char& c : t)
                  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
              return t;
          }(),
          ""},
         true},
        {"another server's fingerprint", "127.0.0.1", {otherPin, ""}, false},
        {"nothing to trust", "127.0.0.1", {"", ""}, false},
        {"the certificate as CA file, by its name",
         "localhost",
         {"", services.identity().certificate.string()},
         true},
        {"another CA file", "localhost", {"", otherIdentity.certificate.string()}, false},
    };
    for (const auto& c : cases) {
        std::string why;
        auto stream = net::TlsStream::connect(c.host, services.server().port(), c.trust, 5000, why);
        EXPECT_EQ(stream != nullptr, c.ok) << c.what << ": " << why;
        if (!c.ok) {
            // A refusal must also say why, or the caller would have nothing to report.
            EXPECT_FALSE(why.empty()) << c.what;
        }
    }
    // Refused before any request: the server saw no request from the refused clients.
    EXPECT_EQ(services.requests().counters().requests.load(), 0);
}

TEST_F(ServiceServerTest, ForgedReplayedAndExpiredTokensSignNobodyIn) {
    auto [token, userId] = signUp("a@example.com");
    // 32 characters carry 128 bits when each holds four, as a hexadecimal digit does. This is an
    // ASSERT because the code below changes the token's first character.
    ASSERT_GE(token.size(), 32u) << "at least 128 random bits";
    EXPECT_EQ(ask(ServiceKind::Resume, {token}).text(2), userId);
    auto [other, otherId] = signUp("b@example.com");
    EXPECT_NE(other, token);

    const auto noUser = static_cast<int64_t>(AuthError::NoSignedInUser);
    // Made up, empty, one character changed, or a user id passed off as a token.
    std::string changed = token;
    // Picks 'b' when the character is already 'a', so the changed token is sure to differ from the
    // real one.
    changed[0] = changed[0] == 'a' ? 'b' : 'a';
    for (const std::string& forged : {std::string(64, 'a'), std::string(), changed, userId}) {
        EXPECT_EQ(ask(ServiceKind::Resume, {forged}).number(0), noUser) << forged;
        EXPECT_EQ(ask(ServiceKind::UpdateProfile, {forged, std::string("Thief")}).number(0), noUser)
            << forged;
        // Leaderboard answers carry their outcome as text in field 0, while the account answers
        // above carry an AuthError number there.
        EXPECT_EQ(ask(ServiceKind::OwnRank, {forged, std::string("board")}).text(0), "no_player") << forged;
    }
    // Replayed after sign-out: revoked for good, the other session unharmed.
    ask(ServiceKind::SignOut, {token});
    EXPECT_EQ(ask(ServiceKind::Resume, {token}).number(0), noUser);
    EXPECT_EQ(ask(ServiceKind::RecordScore,
                  {token, std::string("n"), std::string("board"), int64_t{5}, std::string()})
                  .text(0),
              "no_player");
    EXPECT_EQ(ask(ServiceKind::Resume, {other}).text(2), otherId);
    // Expired: good until the end of its lifetime, then gone.
    now += AccountStore::kSessionLifetimeSeconds - 1;
    EXPECT_EQ(ask(ServiceKind::Resume, {other}).text(2), otherId);
    // The clock has not moved since sign-up, so this second brings the session to exactly its full
    // lifetime. The successful Resume one second earlier must not have renewed it.
    now += 1;
    EXPECT_EQ(ask(ServiceKind::Resume, {other}).number(0), noUser);
}

TEST_F(ServiceServerTest, RecordsBelongToTheSessionsUser) {
    auto [a, aId] = signUp("a@example.com");
    auto [b, bId] = signUp("b@example.com");
    // Whatever nickname a client gives, the record is the session's user's.
    EXPECT_EQ(ask(ServiceKind::RecordScore, {a, std::string("b@example.com"), std::string("board"),
                                             int64_t{300}, std::string("GaunYu")})
                  .text(0),
              "success");
    // The same score as the first player's, recorded second, so the tie rule alone decides the
    // order.
    EXPECT_EQ(ask(ServiceKind::RecordScore,
                  {b, std::string("B"), std::string("board"), int64_t{300}, std::string("RyuBi")})
                  .text(0),
              "success");
    // 2^40 does not fit in 32 bits. It must be refused outright, not cut down or stored: the
    // checks below still expect second place and the data "RyuBi".
    EXPECT_EQ(ask(ServiceKind::RecordScore,
                  {b, std::string("B"), std::string("board"), int64_t{1} << 40, std::string()})
                  .text(0),
              "bad_request");
    ServiceMessage own = ask(ServiceKind::OwnRank, {b, std::string("board")});
    EXPECT_EQ(own.number(3), 2) << "a tie goes to the first to reach it";
    EXPECT_EQ(own.text(5), "RyuBi");
    ServiceMessage range = ask(ServiceKind::RankRange, {b, std::string("board"), int64_t{1}, int64_t{10}});
    // An ASSERT because the fields below exist only with two groups. The user ids sit five fields
    // apart, at 7 for the first entry and 12 for the second. Finding aId first shows that the
    // nickname, which was the other player's email, was not used as identity.
    ASSERT_EQ(range.groupCount(), 2u);
    EXPECT_EQ(range.text(7), aId);
    EXPECT_EQ(range.text(12), bId);
    // A board without a record of the player is not an error: the rank is -1.
    EXPECT_EQ(ask(ServiceKind::OwnRank, {a, std::string("nothing")}).number(3), -1);
    // In turn: a start below rank 1, an end before its start, a span of 1001 ranks, and an end
    // that does not fit in 32 bits.
    for (auto [first, last] : {std::pair<int64_t, int64_t>{0, 5}, {5, 4}, {1, 1001}, {1, int64_t{1} << 40}})
        EXPECT_EQ(ask(ServiceKind::RankRange, {a, std::string("board"), first, last}).text(0), "bad_request")
            << first << ".." << last;
}

TEST_F(ServiceServerTest, OversizedAndMalformedRequestsAreRefusedAndOthersGoOn) {
    auto [token, userId] = signUp("a@example.com");
    const std::string good = net::encodeService(serviceRequest(ServiceKind::Health, {}));
    // A frame starts with its body length in four bytes, lowest byte first, so 06 00 00 00
    // announces six bytes. The first case announces 1,048,576 bytes but sends 64, so the refusal
    // must come from the length alone, without waiting for the rest. The explicit string lengths
    // keep the zero bytes, at which a plain literal would end.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a frame over the request limit", std::string("\x00\x00\x10\x00", 4) + std::string(64, 'x')},
        {"an empty frame", std::string("\x00\x00\x00\x00", 4)},
        {"another protocol version", std::string("\x06\x00\x00\x00\x09\x0a\x01\x00\x00\x00", 10)},
        {"an unknown kind", std::string("\x06\x00\x00\x00\x01\x63\x01\x00\x00\x00", 10)},
        {"an answer sent as a request",
         net::encodeService(serviceRequest(ServiceKind::Failure, {std::string("pretend")}))},
        {"trailing bytes",
         [&] {
             std::string s = good + "z";
             // Raises the announced length by one so that the extra byte belongs to this frame's
             // body. Otherwise the frame would be valid and the "z" would be taken as the start of
             // the next one. The frame is short enough that the lowest length byte cannot
             // overflow.
             s[0] = static_cast<char>(s[0] + 1);
             return s;
         }()},
    };
    for (const auto& c : cases) {
        std::string error;
        // Each case needs its own connection, since the server closes it after the refusal.
        auto stream = net::TlsStream::connect("127.0.0.1", services.server().port(),
                                              services.endpoint().trust, 5000, error);
        ASSERT_TRUE(stream) << error;
        ASSERT_TRUE(stream->writeAll(c.bytes, error)) << c.what << ": " << error;
        net::ServiceDecodeResult answer;
        ASSERT_TRUE(stream->readMessage(net::kMaxAnswerBytes, answer, error)) << c.what << ": " << error;
        ASSERT_TRUE(answer.ok()) << c.what;
        EXPECT_EQ(answer.message.kind, ServiceKind::Failure) << c.what;
        EXPECT_FALSE(answer.message.text(0).empty()) << c.what;
        // Then the server closes that connection.
        std::string more;
        EXPECT_FALSE(stream->readExact(1, more, error)) << c.what;
    }
    // Exactly one refusal per case; the sign-up before them adds none.
    EXPECT_EQ(services.requests().counters().refusals.load(), static_cast<int64_t>(std::size(cases)));
    // The session and the server are unharmed.
    EXPECT_EQ(ask(ServiceKind::Resume, {token}).text(2), userId);
}

TEST_F(ServiceServerTest, RequestsSentTogetherOrInPiecesAreAllAnsweredInOrder) {
    auto [token, userId] = signUp("a@example.com");
    std::string error;
    auto stream = net::TlsStream::connect("127.0.0.1", services.server().port(), services.endpoint().trust,
                                          5000, error);
    ASSERT_TRUE(stream) << error;
    auto framed = [](ServiceKind kind, uint32_t id, std::vector<ServiceField> fields) {
        ServiceMessage m = serviceRequest(kind, std::move(fields));
        // Each request gets its own id, so the loop below can tell a swapped or missing answer
        // from the right one.
        m.id = id;
        return net::encodeService(m);
    };
    // Three requests in one write: the later ones wait inside the connection's buffers, not on the
    // socket, and must not wait for more bytes to come.
    const std::string together = framed(ServiceKind::Resume, 1, {token}) +
                                 framed(ServiceKind::Health, 2, {}) +
                                 framed(ServiceKind::OwnRank, 3, {token, std::string("board")});
    ASSERT_TRUE(stream->writeAll(together, error)) << error;
    // Then one request whose frame header and body come in separate writes.
    const std::string split = framed(ServiceKind::FetchConfig, 4, {userId});
    // The cuts fall inside the four-byte length and inside the body: two bytes of the length, then
    // its other two with three of the body, then the remainder. The server has to keep partial
    // input between reads.
    ASSERT_TRUE(stream->writeAll(split.substr(0, 2), error)) << error;
    ASSERT_TRUE(stream->writeAll(split.substr(2, 5), error)) << error;
    ASSERT_TRUE(stream->writeAll(split.substr(7), error)) << error;
    const ServiceKind kinds[] = {ServiceKind::AuthAnswer, ServiceKind::HealthAnswer,
                                 ServiceKind::BackendAnswer, ServiceKind::ConfigAnswer};
    // The ids run from 1 to 4 in sending order, so `kinds[id - 1]` is the kind that answers that
    // request.
    for (uint32_t id = 1; id <= 4; ++id) {
        net::ServiceDecodeResult answer;
        ASSERT_TRUE(stream->readMessage(net::kMaxAnswerBytes, answer, error))
            << "answer " << id << ": " << error;
        ASSERT_TRUE(answer.ok()) << answer.error;
        EXPECT_EQ(answer.message.id, id);
        EXPECT_EQ(answer.message.kind, kinds[id - 1]) << id;
    }
}

TEST_F(ServiceServerTest, FailedSignInsOfOneAddressWaitLongerAndLonger) {
    signUp("real@example.com");
    // Calls the request handler directly, because over loopback every client would come from the
    // same address. Here each call names the address it pretends to come from.
    server::ServiceRequests& desk = services.requests();
    auto signIn = [&](const std::string& email, const std::string& password, const std::string& address) {
        return static_cast<AuthError>(
            desk.answer(serviceRequest(ServiceKind::SignIn, {email, password}), address).number(0));
    };
    // Guesses at many accounts from one address: each account is below its own limit.
    for (int i = 0; i < server::AddressThrottle::kFreeFailures; ++i)
        EXPECT_EQ(signIn("user" + std::to_string(i) + "@example.com", "guess-1", "192.0.2.7"),
                  AuthError::UserNotFound)
            << i;
    // Even the right password is turned away while the address has to wait, so the answer reveals
    // nothing about the guess.
    EXPECT_EQ(signIn("real@example.com", "secret-1", "192.0.2.7"), AuthError::TooManyRequests);
    EXPECT_EQ(signIn("real@example.com", "secret-1", "192.0.2.8"), AuthError::None)
        << "other addresses go on";
    now += 1;
    // The first wait was 1 s, so this try reaches the password check. It fails and starts a 2 s
    // wait, which ends at second 3 of this test.
    EXPECT_EQ(signIn("real@example.com", "wrong-1", "192.0.2.7"), AuthError::WrongPassword);
    EXPECT_EQ(signIn("real@example.com", "secret-1", "192.0.2.7"), AuthError::TooManyRequests);
    now += 1;
    EXPECT_EQ(signIn("real@example.com", "secret-1", "192.0.2.7"), AuthError::TooManyRequests) << "now 2 s";
    // Second 3: the wait is over. The refused tries at seconds 1 and 2 must not count as failures,
    // or they would have pushed this moment further away.
    now += 1;
    EXPECT_EQ(signIn("real@example.com", "secret-1", "192.0.2.7"), AuthError::None);
    // The three TooManyRequests answers above; UserNotFound and WrongPassword are not throttled
    // answers.
    EXPECT_GE(desk.counters().signInsThrottled.load(), 3);
    // An hour without failures forgets the address.
    for (int i = 0; i < 10; ++i) {
        // Moves the clock by the longest wait before each try, so no try falls inside the wait
        // left by the one before.
        now += server::AddressThrottle::kLongestWaitSeconds;
        signIn("nobody@example.com", "guess-1", "192.0.2.9");
    }
    now += server::AddressThrottle::kForgetAfterSeconds;
    EXPECT_EQ(signIn("real@example.com", "secret-1", "192.0.2.9"), AuthError::None);
}

TEST_F(ServiceServerTest, HealthConfigurationAndLogsWithoutSecrets) {
    const std::string password = "very-secret-password";
    ServiceMessage up = ask(ServiceKind::SignUp, {std::string("log@example.com"), password});
    const std::string token = up.text(5);
    ask(ServiceKind::SignIn, {std::string("log@example.com"), std::string("wrong-password-1")});
    ask(ServiceKind::Resume, {token});

    ServiceMessage config = ask(ServiceKind::FetchConfig, {std::string("user")});
    ASSERT_EQ(config.kind, ServiceKind::ConfigAnswer);
    ASSERT_EQ(config.groupCount(), 1u);
    EXPECT_EQ(config.text(0), "com_quorvale_halvicor_version");
    EXPECT_EQ(config.text(1), "1.2");

    ServiceMessage health = ask(ServiceKind::Health, {});
    ASSERT_EQ(health.kind, ServiceKind::HealthAnswer);
    EXPECT_EQ(health.text(0), "ok");
    std::map<std::string, int64_t> counters;
    // Field 0 is the status, then name and value alternate: the first pair is in fields 1 and 2,
    // the second in 3 and 4.
    for (std::size_t i = 0; i < health.groupCount(); ++i)
        counters[health.text(1 + 2 * i)] = health.number(2 + 2 * i);
    // Sign-up, sign-in, resume, configuration and this health request, which counts itself.
    EXPECT_EQ(counters["requests"], 5);
    EXPECT_EQ(counters["connections_open"], 1);
    EXPECT_EQ(counters["sign_ins_failed"], 1);

    client->close();
    // With no lines at all, the loop below would pass without checking anything.
    ASSERT_FALSE(services.lines().empty());
    bool sawFailure = false;
    for (const std::string& line : services.lines()) {
        EXPECT_EQ(line.find(password), std::string::npos) << line;
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        EXPECT_EQ(line.front(), '{') << "one JSON object per line: " << line;
        // Proves that the failed sign-in was logged, so the missing secrets are not merely the
        // result of a silent log.
        sawFailure |= line.find("\"WrongPassword\"") != std::string::npos;
    }
    EXPECT_TRUE(sawFailure);
    // The key is the owner's alone.
    auto mode = std::filesystem::status(services.identity().key).permissions();
    // Only the group and other bits are kept: mode 0600 leaves nothing, while 0640 would leave the
    // group's read bit and fail.
    EXPECT_EQ(mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST_F(ServiceServerTest, RanksFromTheIndexInMemoryFollowEveryRecord) {
    // A model of the rule: higher scores first; equal scores in the order they were reached; recording
    // the score one holds keeps one's place.
    struct Player {
        std::string token;
        int64_t score = 0;
        int64_t reached = -1;  // -1: no record yet
        std::string data;
    };
    std::vector<Player> players;
    for (int i = 0; i < 6; ++i)
        players.push_back({signUp("p" + std::to_string(i) + "@example.com").first});
    // Calling the handler directly spares this test's 200 records and 1,170 rank queries a network
    // round trip each.
    server::ServiceRequests& desk = services.requests();
    auto ownRank = [&](const Player& p) {
        return desk.answer(serviceRequest(ServiceKind::OwnRank, {p.token, std::string("board")}),
                           "127.0.0.1");
    };
    // The fixed seed gives the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 rng(7);
    // Counts changes of score, not seconds. The fixture's `now` never moves in this test, so the
    // server cannot order ties by time in seconds alone.
    int64_t clock = 0;
    // The index is loaded by the first rank, after some records, and kept in step after that; so is
    // the score and data of every player once asked about (also before their first record).
    // The last player records nothing before step 100: asked about without a record first.
    for (int step = 0; step < 200; ++step) {
        Player& p = players[rng() % (step < 100 ? players.size() - 1 : players.size())];
        // Only 0, 10, 20 and 30 occur, which makes ties frequent among six players. Zero is a real
        // score, so `reached` tells whether a record exists, not `score`.
        const int64_t score = static_cast<int64_t>(rng() % 4) * 10;
        const std::string data = "hero" + std::to_string(step);
        ServiceMessage a =
            desk.answer(serviceRequest(ServiceKind::RecordScore,
                                       {p.token, std::string("n"), std::string("board"), score, data}),
                        "127.0.0.1");
        ASSERT_EQ(a.text(0), "success") << a.text(1);
        // A player at 20 who records 20 again keeps the old place among equals. Recording 10 and
        // later 20 puts them behind everyone who already holds 20.
        if (p.reached < 0 || p.score != score) p.reached = ++clock;
        // The latest score replaces the old one even when it is lower, and the data is replaced
        // even when the score is unchanged.
        p.score = score;
        p.data = data;
        if (step < 5) continue;
        for (const Player& q : players) {
            int64_t expected = -1;
            if (q.reached >= 0) {
                // The rank is one plus the number of players ahead. With 30, 20 reached second and
                // 20 reached fifth, the last of these has two ahead and ranks third.
                expected = 1;
                for (const Player& o : players)
                    if (&o != &q && o.reached >= 0 &&
                        (o.score > q.score || (o.score == q.score && o.reached < q.reached)))
                        ++expected;
            }
            const ServiceMessage own = ownRank(q);
            ASSERT_EQ(own.number(3), expected) << "step " << step;
            if (expected < 0) continue;
            ASSERT_EQ(own.number(4), q.score) << "step " << step;
            ASSERT_EQ(own.text(5), q.data) << "step " << step;
        }
    }
}

// One HTTP exchange with the health endpoint on loopback: the whole response.
std::string httpExchange(uint16_t port, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Each read gives up after 5 s, so a server that neither answers nor closes cannot hang the
    // test.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        for (int i = 0; i < 100; ++i) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            // Zero means the server closed the connection, and a negative value a timeout or an
            // error. Both end the response.
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return out;
}

TEST_F(ServiceServerTest, TheHealthEndpointAnswersWithTheCounters) {
    signUp("health@example.com");
    // Port 0 lets the system choose a free port, which `port()` then reports, so parallel runs do
    // not collide.
    server::HealthEndpoint health("127.0.0.1", 0, services.requests());
    ASSERT_TRUE(health.listening()) << health.error();
    const struct {
        std::string request;
        const char* status;
    } cases[] = {
        {"GET /health HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /health HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /accounts HTTP/1.1\r\n\r\n", "HTTP/1.1 404"},
        {"POST /health HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
        {std::string(5000, 'x'), "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        const std::string response = httpExchange(health.port(), c.request);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check. It leaves the words after 404 and 400 open.
        EXPECT_EQ(response.rfind(c.status, 0), 0u) << c.request.substr(0, 40) << "\n" << response;
    }
    const std::string ok = httpExchange(health.port(), cases[0].request);
    // The body starts four characters after the start of the blank line. With exceptions off, bad
    // JSON gives a discarded value, which the `is_object` check turns into a readable failure.
    auto body = nlohmann::json::parse(ok.substr(ok.find("\r\n\r\n") + 4), nullptr, false);
    ASSERT_TRUE(body.is_object()) << ok;
    EXPECT_EQ(body["status"], "ok");
    // Only the sign-up counts. The six HTTP exchanges made by now are not service requests.
    EXPECT_EQ(body["requests"], 1);
    EXPECT_TRUE(body.contains("connections_open"));
    EXPECT_TRUE(body.contains("refusals"));
    health.stop();
}

}  // namespace
}  // namespace hv
