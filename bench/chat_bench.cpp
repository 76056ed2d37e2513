// Chat lines per second through one halvicor-server chat hub over TLS on loopback: `--senders` clients
// publish to one channel as fast as the server acknowledges (each waits for its verdict), while every
// client (senders and `--listeners`) receives every line. The flood limit is kept out of the way by a
// chat clock that moves ten seconds on every reading. Bounded by `--seconds`. The channel's lines are
// kept as the server keeps them: in SQLite in a temporary folder (WAL, every commit synced), or with
// `--store postgresql` in a throwaway PostgreSQL cluster started here (every commit synced), or in the
// database of `--store postgresql://...`, or nowhere with `--store none`.
//   chat_bench [--senders N] [--listeners N] [--seconds S] [--store none|postgresql|postgresql://...]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/AccountStore.h"
#include "platform/services/LeaderboardStore.h"
#include "platform/services/NetworkChat.h"
#include "server/services/ServiceServer.h"
#include "server/store/ChatStore.h"
#include "server/store/PgDatabase.h"
#include "server/store/ServerStore.h"
#include "support/PgCluster.h"

using namespace hv;
namespace fs = std::filesystem;

namespace {

struct Counting : ChatListener {
    std::atomic<int64_t> lines{0};
    void onGetMessages(const std::string&, const std::vector<std::string>&,
                       const std::vector<std::string>& messages) override {
        // Adds the messages, not the calls, since one call can carry several lines.
        lines += static_cast<int64_t>(messages.size());
    }
};

}  // namespace

int main(int argc, char** argv) {
    int senders = 4, listeners = 4;
    double seconds = 3.0;
    std::string storeUri;
    // Options are read as name and value pairs. A last name without a value is ignored: with
    // `--senders 8 --store`, the loop stops before `--store` and the store stays SQLite. Unknown
    // names are skipped together with their value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        // atoi gives 0 for text that is no number, which the clamp raises to 1, so at least one
        // client sends.
        if (a == "--senders") senders = std::clamp(std::atoi(argv[i + 1]), 1, 64);
        if (a == "--listeners") listeners = std::clamp(std::atoi(argv[i + 1]), 0, 256);
        if (a == "--seconds") seconds = std::clamp(std::atof(argv[i + 1]), 0.5, 60.0);
        if (a == "--store") storeUri = argv[i + 1];
    }
    // A writable array, because mkdtemp puts the folder's real name in place of the X's.
    char tmpl[] = "/tmp/halvicor-chat-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path dir = tmpl;
    int rc = 0;
    {
        // Everything that uses the temporary folder lives in this block, so that it is closed
        // before the folder is removed after it.
        server::StructuredLog log([](const std::string&) {});
        server::TlsIdentity identity;
        std::string error;
        if (!server::ensureSelfSigned(dir, identity, error)) return 1;
        auto accounts = std::make_shared<AccountStore>(":memory:");
        auto boards = std::make_shared<LeaderboardStore>((dir / "backend.sqlite").string());
        server::ServiceRequests requests(accounts, boards, {}, log);
        std::atomic<int64_t> ticks{0};
        // The token itself is accepted as the user id, so no accounts have to be created. The
        // clock reads 10, 20, 30 and so on; the counter is atomic, so readings from several
        // threads each move it on. It is declared before the sessions because their clock refers
        // to it.
        server::ChatSessions chat(
            [](const std::string& token) -> std::optional<std::string> { return token; }, log,
            [&ticks] { return 10.0 * static_cast<double>(++ticks); });
        // Declared outside the `if` so that the cluster keeps running for the whole measurement.
        std::unique_ptr<test::PgCluster> cluster;
        if (storeUri == "postgresql") {
            cluster = std::make_unique<test::PgCluster>(/*durable=*/true);
            if (!cluster->running()) {
                std::fprintf(stderr, "no PostgreSQL cluster: %s\n",
                             cluster->skipReason().empty() ? cluster->failure().c_str()
                                                           : cluster->skipReason().c_str());
                return 1;
            }
            // From here on a throwaway cluster and a database given by its URI are handled alike.
            storeUri = cluster->freshDatabase();
        }
        std::shared_ptr<server::ChatStore> chatStore;
        if (storeUri != "none") {
            try {
                chatStore = std::make_shared<server::ChatStore>(
                    server::ServerStore(dir, storeUri).connect("chat.sqlite"), log);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the chat store: %s\n", e.what());
                return 1;
            }
            // Attached before the server starts, so that the first published line already reaches
            // the store. Only a database named by a URI is listened to; the SQLite file has none.
            chat.hub()->setBackplane(chatStore);
            if (!storeUri.empty()) chatStore->listen(storeUri, chat.hub());
        }
        server::ServiceServer services({}, identity, requests, log, &chat);
        net::ServiceEndpoint endpoint;
        endpoint.host = "127.0.0.1";
        endpoint.port = services.port();
        // No authority vouches for a self-signed certificate, so the clients recognise the server
        // by the certificate's fingerprint.
        endpoint.trust.pinnedSha256 = net::certificateFingerprint(identity.certificate.string(), error);
        endpoint.timeoutMs = 10'000;

        // The bench's sessions: the token is the user id.
        auto tokens = [](const std::string& user) { return user; };
        const int total = senders + listeners;
        // Each client keeps reporting to its own counter, so the counters are held by pointer and
        // do not move as the vector grows. Being declared first, they also outlive the clients.
        std::vector<std::unique_ptr<Counting>> counts;
        std::vector<std::unique_ptr<NetworkChatClient>> clients;
        // The first `senders` clients publish later and the rest only listen. All are subscribed
        // before any line is sent; a client joining late would miss lines and spoil the count of
        // copies at the end.
        for (int i = 0; i < total; ++i) {
            counts.push_back(std::make_unique<Counting>());
            clients.push_back(std::make_unique<NetworkChatClient>(endpoint, tokens, *counts.back()));
            clients.back()->connect("bench", "1", "user" + std::to_string(i));
            clients.back()->waitForServer(10'000);
            clients.back()->service();
            if (!clients.back()->subscribe({"Channel 001"}, 0)) {
                std::fprintf(stderr, "client %d could not subscribe\n", i);
                return 1;
            }
        }
        std::atomic<int64_t> sent{0}, refused{0};
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        std::vector<std::thread> threads;
        for (int s = 0; s < senders; ++s)
            threads.emplace_back([&, s] {
                // Each thread publishes through its own client, so no two senders share a
                // connection.
                NetworkChatClient& c = *clients[static_cast<std::size_t>(s)];
                // The deadline is checked only between lines. A publish under way at the end is
                // still completed and counted, which is why the rate divides by the measured time
                // and not by `seconds`.
                for (int64_t n = 0; std::chrono::steady_clock::now() < end; ++n) {
                    if (c.publishMessage("Channel 001", "line " + std::to_string(n)))
                        ++sent;
                    else
                        ++refused;
                }
            });
        for (auto& t : threads)
            t.join();
        const double sendSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Every client has every line once its connection is drained.
        int64_t received = 0;
        for (auto& c : clients)
            c->waitForServer(30'000);
        // Taken before the service() calls below, so their work is left out of the delivery rate.
        const double allSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (std::size_t i = 0; i < clients.size(); ++i) {
            clients[i]->service();
            received += counts[i]->lines;
        }
        // A database URI can contain a password, so it is printed only in redacted form.
        std::printf("chat bench: %d senders, %d listeners, %u hardware threads, store: %s\n", senders,
                    listeners, std::thread::hardware_concurrency(),
                    storeUri == "none" ? "none"
                    : storeUri.empty() ? "SQLite (synced)"
                                       : server::PgDatabase::redacted(storeUri).c_str());
        std::printf("published %lld lines in %.2f s: %.0f lines/s acknowledged (%lld refused)\n",
                    static_cast<long long>(sent.load()), sendSeconds, static_cast<double>(sent) / sendSeconds,
                    static_cast<long long>(refused.load()));
        std::printf("delivered %lld of %lld line copies in %.2f s: %.0f deliveries/s\n",
                    static_cast<long long>(received), static_cast<long long>(sent.load()) * total, allSeconds,
                    static_cast<double>(received) / allSeconds);
        // Senders receive their own lines too: 1,000 acknowledged lines with 4 senders and 4
        // listeners must give 8,000 copies. Missing and surplus copies alike end the program with
        // 2, while a failed setup returns 1.
        if (received != sent.load() * total) rc = 2;
        // Clients go first, then the server, then the store, so nothing feeds the store any more
        // when its figures are read.
        clients.clear();
        services.stop();
        if (chatStore) {
            chatStore->stop();
            // At least 1, so the average below never divides by zero. For example, 1,000 lines in
            // 40 commits print as 25.0 lines a commit.
            const int64_t commits = std::max<int64_t>(1, chatStore->commits());
            std::printf("lines kept in the store: %lld in %lld synced commits (%.1f lines a commit)\n",
                        static_cast<long long>(chatStore->linesStored()), static_cast<long long>(commits),
                        static_cast<double>(chatStore->linesStored()) / static_cast<double>(commits));
        }
    }
    std::error_code ec;
    // With an error code, a failed removal neither throws nor changes the result.
    fs::remove_all(dir, ec);
    return rc;
}
