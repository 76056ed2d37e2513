// Remote calls and state streams delivered between devices through the in-process multiplayer hub.
// Besides the rate, each benchmark reports heap allocations per message, which shows whether the
// arguments are copied once per receiver or shared.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "platform/services/InProcessMultiplayer.h"

namespace hv {
namespace {

// Tallies what one device receives. The checksum makes the handlers read the arguments, so
// unpacking them is part of the measured cost.
struct Sink : MultiplayerListener {
    uint64_t calls = 0;
    uint64_t packets = 0;
    float checksum = 0;
    void onRemoteCall(const RemoteCall& c) override {
        ++calls;
        // Only calls with three arguments are unpacked, in the order int, float, vector that the
        // small-argument benchmark sends; the one-string calls are just counted. For i = 4 the sum
        // grows by 4 + 2 + 1 = 7.
        if (c.args.size() == 3)
            checksum += static_cast<float>(c.args[0].asInt()) + c.args[1].asFloat() + c.args[2].asVec3().x;
    }
    void onStream(const StreamPacket& p) override {
        ++packets;
        checksum += p.values[0].asFloat();
    }
};

// A hub with its connected devices; sinks[i] belongs to devices[i], so both vectors must keep the
// same length and order.
struct Room {
    std::shared_ptr<InProcessMultiplayerHub> hub = std::make_shared<InProcessMultiplayerHub>();
    std::vector<std::unique_ptr<InProcessMultiplayerClient>> devices;
    std::vector<Sink> sinks;
    ViewId view = kNoView;

    explicit Room(int count) : sinks(count) {
        for (int i = 0; i < count; ++i) {
            devices.push_back(std::make_unique<InProcessMultiplayerClient>(hub));
            devices.back()->connect({"bench", "local"}, "1");
            devices.back()->joinOrCreateRoom("bench", {});
        }
        // Device 0 creates the object once every device has joined, so count must be at least 1.
        // The pump that follows handles what the setup left queued before a benchmark starts
        // measuring.
        view = devices[0]->instantiate("Soldier", {}, {});
        pumpAll();
    }
    void pumpAll() {
        for (size_t i = 0; i < devices.size(); ++i)
            devices[i]->pump(sinks[i]);
    }
    uint64_t delivered() const {
        uint64_t n = 0;
        for (const auto& s : sinks)
            n += s.calls + s.packets;
        return n;
    }
};

// range(0): devices in the room; range(1): calls sent between two pumps of the receivers.
void BM_RemoteCallSmallArgs(benchmark::State& state) {
    Room room(static_cast<int>(state.range(0)));
    const int batch = static_cast<int>(state.range(1));
    auto& sender = *room.devices[0];
    int32_t i = 0;
    // Read after the room is built, so that connecting and joining do not count towards the
    // allocations per call.
    const uint64_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        sender.rpc(room.view, "ApplyUpdatedHealth", RpcTarget::Others,
                   {Value(i), Value(static_cast<float>(i) * 0.5f), Value(Vec3{1, 2, 3})});
        // With a batch of 64 the queues are emptied after calls 64, 128 and so on; with 1, after
        // every call.
        if (++i % batch == 0) room.pumpAll();
    }
    // Delivers the remainder of an unfinished batch, 36 calls after 100 iterations at 64, before
    // the allocations and deliveries are read.
    room.pumpAll();
    const uint64_t allocations = bench::allocationCount() - allocationsBefore;
    benchmark::DoNotOptimize(room.sinks[1].checksum);
    state.SetItemsProcessed(static_cast<int64_t>(room.delivered()));
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
// The second device's sink is read at the end, so the first argument must be at least 2.
BENCHMARK(BM_RemoteCallSmallArgs)->Args({2, 1})->Args({2, 64})->Args({3, 64});

// A long string argument: shared by every receiver, so the allocations per call stay flat as the room
// grows.
void BM_RemoteCallLongString(benchmark::State& state) {
    Room room(static_cast<int>(state.range(0)));
    auto& sender = *room.devices[0];
    const std::string text(200, 'x');
    int i = 0;
    const uint64_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        sender.rpc(room.view, "Say", RpcTarget::Others, {Value(text)});
        if (++i % 64 == 0) room.pumpAll();
    }
    room.pumpAll();
    const uint64_t allocations = bench::allocationCount() - allocationsBefore;
    // Counts deliveries, one per device other than the sender: 1,000 calls among 3 devices make
    // 2,000 items, while the allocations are divided by the 1,000 calls.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (state.range(0) - 1)));
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RemoteCallLongString)->Arg(2)->Arg(3);

void BM_StreamPacket(benchmark::State& state) {
    Room room(2);
    auto& owner = *room.devices[0];
    int i = 0;
    for (auto _ : state) {
        // The sink reads the first value of each packet as a float, so a packet must carry at
        // least one.
        owner.sendStream(room.view, {Value(static_cast<float>(i)), Value(100.0f)});
        if (++i % 64 == 0) room.pumpAll();
    }
    room.pumpAll();
    state.SetItemsProcessed(static_cast<int64_t>(room.delivered()));
}
BENCHMARK(BM_StreamPacket);

}  // namespace
}  // namespace hv

BENCHMARK_MAIN();
