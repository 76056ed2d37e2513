// The cost of the account service's password work: creating an account (one Argon2id hash at the
// interactive limits) and a sign-in (one verification), which bound how fast guesses can be tried
// even before the waits after repeated failures.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/services/AccountStore.h"

namespace {

void BM_CreateAccount(benchmark::State& state) {
    hv::AccountStore store(":memory:");
    int64_t n = 0;
    for (auto _ : state) {
        auto a = store.createAccount("player" + std::to_string(n++) + "@example.com", "a fine password");
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_CreateAccount)->Unit(benchmark::kMillisecond);

void BM_SignIn(benchmark::State& state) {
    hv::AccountStore store(":memory:");
    store.createAccount("player@example.com", "a fine password");
    for (auto _ : state) {
        auto a = store.verify("player@example.com", "a fine password");
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_SignIn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
