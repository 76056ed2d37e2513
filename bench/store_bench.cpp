// The server's leaderboard store on its two databases side by side: acknowledged records per second
// (one transaction each, as the server writes them; SQLite with every commit synced, PostgreSQL over
// its Unix socket), and the own rank and the top fifty counted in the store (what a server on a shared
// PostgreSQL answers from), with their p50 and p99. PostgreSQL is a throwaway cluster started here in
// a temporary folder (every commit synced, like SQLite's here) and stopped at the end; without
// PostgreSQL only SQLite is measured.
//   store_bench [--entries N] [--queries N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/services/LeaderboardStore.h"
#include "server/store/PgDatabase.h"
#include "support/PgCluster.h"

namespace {

using namespace hv;
using Clock = std::chrono::steady_clock;

constexpr const char* kBoard = "board-level";

struct Figures {
    double recordsPerSecond = 0;
    double rankP50Us = 0, rankP99Us = 0;
    double topP50Us = 0, topP99Us = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

Figures measure(LeaderboardStore& store, int entries, int queries) {
    Figures f;
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int32_t> score(1'000'000, 70'000'000);
    const auto start = Clock::now();
    for (int i = 0; i < entries; ++i) {
        StoreStatus s = store.record(kBoard, "player" + std::to_string(i), "Nick", score(rng), "GaunYu");
        if (!s.ok) {
            std::fprintf(stderr, "record failed: %s\n", s.message.c_str());
            std::exit(1);
        }
    }
    f.recordsPerSecond = entries / std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> ranks, tops;
    std::uniform_int_distribution<int> who(0, entries - 1);
    for (int q = 0; q < queries; ++q) {
        auto t0 = Clock::now();
        auto e = store.entryOf(kBoard, "player" + std::to_string(who(rng)), true);
        auto t1 = Clock::now();
        if (!e.ok || e.value.ranking < 1) {
            std::fprintf(stderr, "rank failed: %s\n", e.message.c_str());
            std::exit(1);
        }
        auto top = store.range(kBoard, 1, 50);
        auto t2 = Clock::now();
        if (!top.ok || top.value.size() != 50) std::exit(1);
        ranks.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        tops.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    f.rankP50Us = percentile(ranks, 0.5);
    f.rankP99Us = percentile(ranks, 0.99);
    f.topP50Us = percentile(tops, 0.5);
    f.topP99Us = percentile(tops, 0.99);
    return f;
}

void print(const char* name, const Figures& f) {
    std::printf("%-10s %12.0f %12.1f %12.1f %12.1f %12.1f\n", name, f.recordsPerSecond, f.rankP50Us,
                f.rankP99Us, f.topP50Us, f.topP99Us);
}

}  // namespace

int main(int argc, char** argv) {
    int entries = 20'000, queries = 2'000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--entries") == 0)
            entries = std::clamp(std::atoi(argv[i + 1]), 100, 10'000'000);
        if (std::strcmp(argv[i], "--queries") == 0)
            queries = std::clamp(std::atoi(argv[i + 1]), 10, 1'000'000);
    }
    std::printf("%d entries recorded one by one, then %d own ranks and top-fifty reads\n", entries, queries);
    std::printf("%-10s %12s %12s %12s %12s %12s\n", "store", "records/s", "rank p50 us", "rank p99 us",
                "top50 p50 us", "top50 p99 us");
    std::string folder = (std::filesystem::temp_directory_path() / "hv-store-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    {
        LeaderboardStore::Options durable;
        durable.durableCommits = true;
        LeaderboardStore sqlite(folder + "/backend.sqlite", {}, durable);
        print("sqlite", measure(sqlite, entries, queries));
    }
    std::filesystem::remove_all(folder);
    test::PgCluster cluster(/*durable=*/true);
    if (!cluster.running()) {
        std::printf("postgresql: not measured (%s)\n",
                    cluster.skipReason().empty() ? cluster.failure().c_str() : cluster.skipReason().c_str());
        return 0;
    }
    const std::string uri = cluster.freshDatabase();
    LeaderboardStore pg([uri] { return server::PgDatabase::connect(uri); }, server::PgDatabase::redacted(uri),
                        {}, {});
    print("postgresql", measure(pg, entries, queries));
    return 0;
}
