// Leaderboard speed at 100,000 and 1,000,000 entries on one board: recording, the own rank from the run
// counts against the plain COUNT over the index, and the top fifty. Filled databases are kept under
// /tmp/halvicor-bench and copied before use, so only the first run pays for filling them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "platform/services/LeaderboardStore.h"
#include "platform/services/LocalBackendService.h"

namespace {

namespace fs = std::filesystem;
using namespace hv;

constexpr const char* kBoard = "comquorvaleostrevane-RANK-0000BEEF-0000CAFE";
const fs::path kCacheDir = "/tmp/halvicor-bench";

// Both fill and the benchmarks build the name from the entry's number, so any number from 0 to
// entries - 1 names a player already on the board. With a different format here, the databases
// kept from earlier runs would still hold the old names.
std::string playerName(int64_t i) {
    return "player" + std::to_string(i) + "@mail.example";
}

// Scores as the game writes them: level x 1,000,000 + experience below the next level-up.
int32_t randomScore(std::mt19937_64& rng) {
    int32_t level = std::uniform_int_distribution<int32_t>(1, 70)(rng);
    // The bound grows with the square of the level: 0 to 199 at level 1, 0 to 979,999 at level 70.
    // It stays below 1,000,000, so experience never spills into the level's digits, and the
    // highest score, 70,979,999, fits an int32_t.
    int32_t exp = std::uniform_int_distribution<int32_t>(0, level * level * 200 - 1)(rng);
    return level * 1'000'000 + exp;
}

void fill(const std::string& path, int64_t entries) {
    std::fprintf(stderr, "filling %s with %lld entries (once; kept for later runs)\n", path.c_str(),
                 static_cast<long long>(entries));
    LeaderboardStore store(path);
    // A fixed seed, so a refilled database gets the same scores as the one it replaces.
    std::mt19937_64 rng(42);
    // One transaction around all entries spares a commit for each of up to a million records. The
    // first record that fails ends the loop, and its status becomes the lambda's result.
    StoreStatus s = store.inTransaction([&] {
        for (int64_t i = 0; i < entries; ++i) {
            StoreStatus r =
                store.record(kBoard, playerName(i), "Nick" + std::to_string(i), randomScore(rng), "GaunYu");
            if (!r.ok) return r;
        }
        return StoreStatus{};
    });
    if (!s.ok) std::fprintf(stderr, "fill failed: %s\n", s.message.c_str());
}

// Store and service open the same working file separately. Members are destroyed in reverse order,
// so the client goes before the service that made it.
struct Filled {
    std::string path;
    std::unique_ptr<LeaderboardStore> store;
    std::shared_ptr<LocalBackendService> service;
    std::unique_ptr<GameBackend> client;
};

// One working copy per size, opened once per process.
Filled& filled(int64_t entries) {
    // References into a std::map survive later insertions, so the Filled& of one size stays valid
    // after the other size is opened.
    static std::map<int64_t, Filled> cache;
    auto it = cache.find(entries);
    if (it != cache.end()) return it->second;
    fs::create_directories(kCacheDir);
    // The entry count is the only key of a kept file: after a change to fill or randomScore,
    // delete the old files or they go on being used.
    std::string source = (kCacheDir / ("backend-" + std::to_string(entries) + ".sqlite")).string();
    if (!fs::exists(source)) fill(source, entries);
    std::string work = (kCacheDir / ("work-" + std::to_string(entries) + ".sqlite")).string();
    // SQLite pairs a database with the -wal and -shm files beside it, and those of an earlier run
    // belong to the old copy. The old database must go too, as copy_file throws when its target
    // exists.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(work + suffix);
    fs::copy_file(source, work);
    Filled& f = cache[entries];
    f.path = work;
    LeaderboardStore::Options noCheck;
    noCheck.checkPagesOnOpen = false;
    f.store = std::make_unique<LeaderboardStore>(work, LeaderboardStore::Logger{}, noCheck);
    f.service = LocalBackendService::create(work, {}, noCheck);
    f.client = f.service->newClient();
    return f;
}

void BM_RecordScore(benchmark::State& state) {
    Filled& f = filled(state.range(0));
    std::mt19937_64 rng(7);
    // Draws only players that fill recorded, so the board is updated at its full size rather than
    // grown. The last-place benchmarks look for their player at exactly that size.
    std::uniform_int_distribution<int64_t> who(0, state.range(0) - 1);
    for (auto _ : state) {
        StoreStatus s = f.store->record(kBoard, playerName(who(rng)), "Nick", randomScore(rng), "RyuBi");
        if (!s.ok) state.SkipWithError(s.message.c_str());
    }
}

// The flag picks the method at compile time. Both versions start from the same seed and so ask for
// the same sequence of players.
template <bool kCounting>
void ownRankOfRandomPlayers(benchmark::State& state) {
    Filled& f = filled(state.range(0));
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int64_t> who(0, state.range(0) - 1);
    for (auto _ : state) {
        std::string name = playerName(who(rng));
        auto r = kCounting ? f.store->rankByCounting(kBoard, name) : f.store->rankOf(kBoard, name);
        if (r.value < 1) state.SkipWithError("player without a rank");
        benchmark::DoNotOptimize(r.value);
    }
}
void BM_OwnRank(benchmark::State& state) {
    ownRankOfRandomPlayers<false>(state);
}
void BM_OwnRankByCounting(benchmark::State& state) {
    ownRankOfRandomPlayers<true>(state);
}

// Last place is the hard case for counting: at 100,000 entries, 99,999 others stand ahead of the
// player.
template <bool kCounting>
void ownRankOfLastPlace(benchmark::State& state) {
    Filled& f = filled(state.range(0));
    // Looked up here: recording moves players, so the last place changes between benchmarks.
    auto last = f.store->range(kBoard, state.range(0), state.range(0));
    if (last.value.empty()) return state.SkipWithError("short board");
    const std::string lastPlayer = last.value[0].uuid;
    for (auto _ : state) {
        auto r =
            kCounting ? f.store->rankByCounting(kBoard, lastPlayer) : f.store->rankOf(kBoard, lastPlayer);
        if (r.value != state.range(0)) state.SkipWithError("last place is not last");
        benchmark::DoNotOptimize(r.value);
    }
}
void BM_OwnRankLastPlace(benchmark::State& state) {
    ownRankOfLastPlace<false>(state);
}
void BM_OwnRankLastPlaceByCounting(benchmark::State& state) {
    ownRankOfLastPlace<true>(state);
}

void BM_Top50(benchmark::State& state) {
    Filled& f = filled(state.range(0));
    for (auto _ : state) {
        auto r = f.store->range(kBoard, 1, 50);
        if (r.value.size() != 50) state.SkipWithError("short top list");
        benchmark::DoNotOptimize(r.value.data());
    }
}

// The same through a device's client: the request, the answer as JSON and its delivery by pump.
void BM_ClientOwnRankAndTop50(benchmark::State& state) {
    Filled& f = filled(state.range(0));
    std::mt19937_64 rng(13);
    std::uniform_int_distribution<int64_t> who(0, state.range(0) - 1);
    size_t items = 0;
    auto onRank = [&](const std::string&, const std::string&, const std::string&, const nlohmann::json& a) {
        benchmark::DoNotOptimize(a.size());
    };
    auto onTop = [&](const std::string&, const std::string&, const std::string&, const nlohmann::json& a) {
        items = a["items"].size();
    };
    for (auto _ : state) {
        // The rank request carries no name, so the player must be set before it.
        f.client->setPlayer(playerName(who(rng)), "Nick");
        f.client->requestOwnRank(kBoard, onRank);
        f.client->requestRankRange(kBoard, 1, 50, onTop);
        // The check below reads what onTop stored, so it relies on the answers arriving within
        // this call.
        f.client->pump();
        if (items != 50) state.SkipWithError("short top list");
    }
}

void BM_OpenWithPageCheck(benchmark::State& state) {
    std::string path = filled(state.range(0)).path;
    for (auto _ : state) {
        LeaderboardStore store(path);
        StoreStatus s = store.open();
        if (!s.ok) state.SkipWithError(s.message.c_str());
    }
}

// Continues the chain after BENCHMARK(...)->. Benchmarks run in the order registered unless told
// otherwise, so the reading ones normally see a board that BM_RecordScore has already changed.
#define SIZES Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_RecordScore)->SIZES;
BENCHMARK(BM_OwnRank)->SIZES;
BENCHMARK(BM_OwnRankByCounting)->SIZES;
BENCHMARK(BM_OwnRankLastPlace)->SIZES;
BENCHMARK(BM_OwnRankLastPlaceByCounting)->SIZES;
BENCHMARK(BM_Top50)->SIZES;
BENCHMARK(BM_ClientOwnRankAndTop50)->SIZES;
BENCHMARK(BM_OpenWithPageCheck)->SIZES->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
