// halvicor-server's services measured over loopback, as whole runs (not Google Benchmark: the figures
// are latency percentiles and a side-by-side with another server):
//   1. own rank on a board of 1,000,000 entries through the TLS services port, against Redis's
//      ZREVRANK on the same data over loopback, at the same concurrency (redis-server is started by
//      this program on 127.0.0.1 in a temporary folder, and stopped at the end; skipped when missing);
//   2. sign-ins per second per core with the account store's Argon2id limits.
// Every loop is bounded in count and time.
//   services_bench [--entries N] [--clients N] [--seconds S] [--signin-threads N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/AccountStore.h"
#include "platform/services/LeaderboardStore.h"
#include "platform/services/net/ServiceConnection.h"
#include "server/services/ServiceServer.h"

namespace fs = std::filesystem;
using namespace hv;
using Clock = std::chrono::steady_clock;

namespace {

// One name serves as the store's board and as the Redis sorted-set key, so both servers are asked
// about the same board.
constexpr const char* kBoard = "board-level";
// Caps the timed calls of one client. The time limit is checked alongside it, and whichever is
// reached first ends the loop.
constexpr int64_t kMaxRequestsPerClient = 2'000'000;
constexpr int kWarmUpCalls = 500;

struct Options {
    int64_t entries = 1'000'000;
    int clients = 4;
    double seconds = 3;
    int signInThreads = 2;
};

// The level fills the millions and the experience the digits below. At level 70 the experience is
// at most 70 * 70 * 200 - 1 = 979,999, so it never carries into the level, and scores run from
// 1,000,000 to 70,979,999.
int32_t randomScore(std::mt19937_64& rng) {
    int32_t level = std::uniform_int_distribution<int32_t>(1, 70)(rng);
    int32_t exp = std::uniform_int_distribution<int32_t>(0, level * level * 200 - 1)(rng);
    return level * 1'000'000 + exp;
}

// One client thread's samples in microseconds. Only that thread writes them, and they are read
// after it is joined, so no lock is needed.
struct Latencies {
    std::vector<double> us;
    int64_t failures = 0;
};

struct Summary {
    double perSecond = 0, p50 = 0, p99 = 0;
    int64_t requests = 0, failures = 0;
};

// Runs `clients` threads, each calling `once` (false: a failure) until the time is up or its count is
// reached; every call's latency is kept. Each client first makes `warmUpCalls` untimed calls (its
// connection opened, the server's caches filled), and the timed run starts when all have.
template <class MakeClient>
Summary runClients(int clients, double seconds, int warmUpCalls, MakeClient makeClient) {
    // Sized before any thread starts and never resized, so the reference each thread takes to its
    // own element stays valid.
    std::vector<Latencies> per(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    // One place more than there are clients, for the calling thread, which starts its own clock
    // when the barrier opens.
    std::barrier ready(clients + 1);
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            // Built on the client's own thread before the barrier, so the cost of opening a
            // connection stays out of the figures.
            auto once = makeClient(c);
            Latencies& l = per[static_cast<std::size_t>(c)];
            // Reserved before timing starts. Up to 200,000 samples are then stored without the
            // vector being moved.
            l.us.reserve(200'000);
            // Results of warm-up calls are dropped, so a failure here is not counted.
            for (int i = 0; i < warmUpCalls; ++i)
                once();
            ready.arrive_and_wait();
            // The deadline is checked only before a call, so a call begun just in time runs past
            // it and still counts.
            const auto end = Clock::now() + std::chrono::duration<double>(seconds);
            for (int64_t i = 0; i < kMaxRequestsPerClient && Clock::now() < end; ++i) {
                const auto t0 = Clock::now();
                const bool ok = once();
                // Stored before the result is looked at: a failed call stays in the percentiles
                // and in the request count as well as in the failures.
                l.us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                if (!ok) ++l.failures;
            }
        });
    ready.arrive_and_wait();
    const auto start = Clock::now();
    for (auto& t : threads)
        t.join();
    // Taken after the last join, so it includes calls that ran past the deadline. Throughput is
    // divided by this real span and not by the requested seconds.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    Summary s;
    for (auto& l : per) {
        all.insert(all.end(), l.us.begin(), l.us.end());
        s.failures += l.failures;
    }
    // Percentiles come from the calls of all clients sorted together, not from an average of
    // per-client percentiles.
    std::sort(all.begin(), all.end());
    s.requests = static_cast<int64_t>(all.size());
    s.perSecond = static_cast<double>(all.size()) / elapsed;
    // With no samples the percentiles stay 0 and nothing is indexed. With 200 samples p50 is
    // element 100 and p99 is element 198, counted from 0.
    if (!all.empty()) {
        s.p50 = all[all.size() / 2];
        s.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return s;
}

void print(const char* what, const Summary& s) {
    std::printf("%-44s %10.0f req/s   p50 %8.1f us   p99 %8.1f us   (%lld requests, %lld failed)\n", what,
                s.perSecond, s.p50, s.p99, static_cast<long long>(s.requests),
                static_cast<long long>(s.failures));
}

// ---- Redis over RESP on loopback ----

int connectLoopback(uint16_t port) {
    // The caller gets a connected descriptor that it must close, or -1 when nothing accepts on the
    // port. startRedis relies on the -1 to know that it has to try again.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    // Without this, small requests could be held back to be merged with later ones, and that delay
    // would show up as latency.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A silent peer makes recv fail after 5 seconds, which readReplies reports as false, so a
    // client thread cannot hang on it.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Encodes a request as a count followed by length-prefixed parts: ZREVRANK, board-level and ab
// become *3, $8, ZREVRANK, $11, board-level, $2, ab, each ended by CR LF. Lengths are in bytes, so
// a part may itself hold spaces or line breaks.
std::string command(std::initializer_list<std::string> parts) {
    std::string out = "*" + std::to_string(parts.size()) + "\r\n";
    for (const auto& p : parts)
        out += "$" + std::to_string(p.size()) + "\r\n" + p + "\r\n";
    return out;
}

// send may take only part of the bytes, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a closed peer into an error return; otherwise SIGPIPE would end the whole benchmark.
bool sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads `replies` single-line replies (integers, status, errors); false on an error reply or a break.
bool readReplies(int fd, int64_t replies, std::string& buffer) {
    // Bytes after the last wanted reply stay in the buffer, so the same buffer must be passed for
    // every call on one connection.
    int64_t seen = 0;
    while (seen < replies) {
        std::size_t nl;
        while (seen < replies && (nl = buffer.find("\r\n")) != std::string::npos) {
            if (buffer[0] == '-') return false;
            buffer.erase(0, nl + 2);
            ++seen;
        }
        // Leaves before another recv, which would wait for data that nobody has asked for.
        if (seen == replies) break;
        char chunk[65536];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        // Zero means that the peer closed the connection; a negative value is an error or the
        // receive timeout.
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

// Binding to port 0 lets the kernel choose a free port, and getsockname reads back which one. The
// socket is then closed so that redis-server can bind that port itself.
uint16_t freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Owns the child process: SIGTERM asks it to stop and waitpid reaps it. The pid check matters
// because kill with -1 would signal every process this user may signal.
struct Redis {
    pid_t pid = -1;
    uint16_t port = 0;
    ~Redis() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool startRedis(Redis& r, const fs::path& dir) {
    r.port = freeLoopbackPort();
    // The child inherits a copy of unwritten stdio buffers, and its freopen would flush them,
    // printing earlier output twice.
    std::fflush(nullptr);
    r.pid = fork();
    if (r.pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        const std::string port = std::to_string(r.port);
        execlp("redis-server", "redis-server", "--bind", "127.0.0.1", "--port", port.c_str(), "--dir",
               dir.c_str(), "--save", "", "--appendonly", "no", "--protected-mode", "yes",
               static_cast<char*>(nullptr));
        // Reached only when exec failed, for instance because redis-server is not installed. _exit
        // skips the exit handlers and buffers copied from the parent, which then sees the child
        // end and gives up early.
        _exit(127);
    }
    // Up to 100 tries 50 ms apart, about 5 seconds. An accepted connection is the sign of
    // readiness. If the tries run out, the pid stays set and the destructor stops the child.
    for (int i = 0; i < 100; ++i) {
        int fd = connectLoopback(r.port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        int status = 0;
        // The child has ended and is reaped by this call. Its pid is cleared so that the
        // destructor does not signal a number the system may have given to another process.
        if (waitpid(r.pid, &status, WNOHANG) == r.pid) {
            r.pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Arguments are read as name and value pairs. An unknown name is skipped with its value, and a
    // last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        // Text that is not a number reads as 0 and is raised to the lower bound, here 1000.
        if (a == "--entries") o.entries = std::clamp<int64_t>(std::atoll(argv[i + 1]), 1000, 10'000'000);
        if (a == "--clients") o.clients = std::clamp(std::atoi(argv[i + 1]), 1, 64);
        if (a == "--seconds") o.seconds = std::clamp(std::atof(argv[i + 1]), 0.5, 60.0);
        if (a == "--signin-threads") o.signInThreads = std::clamp(std::atoi(argv[i + 1]), 1, 64);
    }
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/halvicor-services-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path dir = tmpl;
    std::printf("services bench: %lld entries, %d clients, %.1f s per run, %u hardware threads\n",
                static_cast<long long>(o.entries), o.clients, o.seconds, std::thread::hardware_concurrency());

    // ---- fill the board: random scores, one signed-in player in the middle ----
    auto accounts = std::make_shared<AccountStore>((dir / "accounts.sqlite").string());
    const AuthUser me = *accounts->createAccount("bench@example.com", "secret-1").user;
    const std::string token = accounts->newSession(me.userId);
    LeaderboardStore::Options boardOptions;
    boardOptions.durableCommits = true;
    boardOptions.checkPagesOnOpen = false;
    auto boards = std::make_shared<LeaderboardStore>((dir / "backend.sqlite").string(),
                                                     LeaderboardStore::Logger{}, boardOptions);
    // A fixed seed gives the same scores on every run with the same standard library, which keeps
    // runs comparable.
    std::mt19937_64 rng(42);
    std::vector<std::pair<int32_t, std::string>> entries;
    entries.reserve(static_cast<std::size_t>(o.entries));
    // Stops one short of the requested count, because the signed-in player is the last entry: 1000
    // entries are 999 random ones and that player.
    for (int64_t i = 0; i + 1 < o.entries; ++i)
        entries.emplace_back(randomScore(rng), "player" + std::to_string(i));
    // This is level 35 with no experience. Levels are drawn evenly from 1 to 70, so 36 of 70 score
    // at least as much, which puts the player near rank 514,000 of 1,000,000.
    entries.emplace_back(35'000'000, me.userId);
    auto t0 = Clock::now();
    // The whole fill is one transaction instead of one per entry; the first record that fails ends
    // it and its status is reported below.
    StoreStatus filled = boards->inTransaction([&] {
        for (const auto& [score, uuid] : entries)
            if (StoreStatus s = boards->record(kBoard, uuid, "Nick", score, "GaunYu"); !s.ok) return s;
        return StoreStatus{};
    });
    if (!filled.ok) {
        std::fprintf(stderr, "fill failed: %s\n", filled.message.c_str());
        return 1;
    }
    std::printf("filled the board in %.1f s; the player's rank: %lld\n",
                std::chrono::duration<double>(Clock::now() - t0).count(),
                static_cast<long long>(boards->rankOf(kBoard, me.userId).value));

    server::StructuredLog log([](const std::string&) {});
    server::TlsIdentity identity;
    std::string error;
    if (!server::ensureSelfSigned(dir, identity, error)) return 1;
    server::ServiceRequests requests(accounts, boards, {}, log);
    for (int i = 0; i < 4; ++i) {
        LeaderboardStore::Options readerOptions;
        readerOptions.checkPagesOnOpen = false;
        requests.addLeaderboardReader(
            std::make_shared<LeaderboardStore>(boards->path(), LeaderboardStore::Logger{}, readerOptions));
    }
    server::ServiceServer services({}, identity, requests, log);
    net::ServiceEndpoint endpoint;
    endpoint.host = "127.0.0.1";
    endpoint.port = services.port();
    // The certificate is self-signed, so the client recognises it by its fingerprint instead of by
    // an issuing authority.
    endpoint.trust.pinnedSha256 = net::certificateFingerprint(identity.certificate.string(), error);

    // ---- own rank: our server over TLS ----
    Summary ours = runClients(o.clients, o.seconds, kWarmUpCalls, [&](int) {
        // One connection per client, reused for all its calls. The returned callable shares
        // ownership, so the connection lives as long as the callable.
        auto connection = std::make_shared<net::ServiceConnection>(endpoint);
        return [connection, &token] {
            net::ServiceMessage m;
            m.kind = net::ServiceKind::OwnRank;
            m.fields = {token, std::string(kBoard)};
            net::ServiceCall c = connection->call(std::move(m));
            // An answer that arrives but has no positive number(3) counts as a failure, so a quick
            // but empty answer is not taken for a success.
            return c.ok && c.answer.number(3) > 0;
        };
    });
    print("own rank, halvicor-server (TLS)", ours);

    // ---- own rank: Redis ZREVRANK on the same data ----
    Redis redis;
    if (!startRedis(redis, dir)) {
        std::printf("%-44s skipped: redis-server is not installed or did not start\n",
                    "own rank, Redis ZREVRANK");
    } else {
        int fd = connectLoopback(redis.port);
        std::string buffer;
        t0 = Clock::now();
        bool ok = fd >= 0;
        // Sends up to 1000 commands at once and then reads as many replies: 2500 entries go as
        // 1000, 1000 and 500. This saves a round trip per entry and keeps unread replies from
        // piling up.
        for (std::size_t i = 0; ok && i < entries.size(); i += 1000) {
            std::string batch;
            const std::size_t end = std::min(entries.size(), i + 1000);
            for (std::size_t j = i; j < end; ++j)
                batch += command({"ZADD", kBoard, std::to_string(entries[j].first), entries[j].second});
            ok = sendAll(fd, batch) && readReplies(fd, static_cast<int64_t>(end - i), buffer);
        }
        if (fd >= 0) close(fd);
        std::printf("filled Redis in %.1f s\n", std::chrono::duration<double>(Clock::now() - t0).count());
        Summary theirs = runClients(o.clients, o.seconds, kWarmUpCalls, [&](int) {
            // The descriptor and its receive buffer belong together, since leftover bytes are only
            // meaningful on the same connection. Sharing them keeps copies of the callable on one
            // state.
            auto state =
                std::make_shared<std::pair<int, std::string>>(connectLoopback(redis.port), std::string());
            const std::string ask = command({"ZREVRANK", kBoard, me.userId});
            return [state, ask] {
                if (state->first < 0) return false;
                return sendAll(state->first, ask) && readReplies(state->first, 1, state->second);
            };
        });
        print("own rank, Redis ZREVRANK (plain TCP)", theirs);
        if (theirs.perSecond > 0)
            std::printf("ratio halvicor-server / Redis: %.2fx throughput\n",
                        ours.perSecond / theirs.perSecond);
    }

    // ---- sign-ins per second per core ----
    for (int threads : {1, o.signInThreads}) {
        std::atomic<int64_t> done{0};
        // Calls the request handler directly in this process, so neither TLS nor a connection is
        // part of the sign-in figure. One warm-up call per thread is made here instead of the 500
        // used for ranks.
        Summary s = runClients(threads, o.seconds, 1, [&](int) {
            return [&] {
                net::ServiceMessage m;
                m.kind = net::ServiceKind::SignIn;
                m.fields = {std::string("bench@example.com"), std::string("secret-1")};
                ++done;
                return requests.answer(m, "127.0.0.1").number(0) == 0;
            };
        });
        char what[80];
        std::snprintf(what, sizeof what, "sign-ins (Argon2id interactive), %d thread(s)", threads);
        print(what, s);
        // Divides the total by the thread count: 40 sign-ins per second on 2 threads print as
        // 20.0. This equals a per-core figure as long as each thread has a core to itself.
        std::printf("%-44s %10.1f sign-ins/s per core\n", "", s.perSecond / threads);
        // When one sign-in thread is asked for, both list values are 1, and this avoids measuring
        // the same case twice.
        if (threads == o.signInThreads) break;
    }
    // The server is stopped before the folder with its databases and certificate is deleted.
    services.stop();
    std::error_code ec;
    // The error_code form does not throw on a file system error, so leftover files do not change
    // the exit status.
    fs::remove_all(dir, ec);
    return 0;
}
