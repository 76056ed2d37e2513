// Whole-process load run of halvicor-server on loopback, beside a bare ENet echo server in the same
// run: relayed messages per second on one server thread (one core), two-player rooms at 20 Hz per
// core, the latency the server adds at p50 and p99 under that load, and memory per room. Every loop
// is bounded in count and in time; everything is sent to 127.0.0.1 only.
//   server_bench [ROOMS]   (default 500 rooms for the 20 Hz run, at most 2000)
#include <enet/enet.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/net/Protocol.h"
#include "platform/services/net/Transport.h"
#include "server/RelayServer.h"

// Heap bytes live on the server's thread, for memory per room.
namespace {
thread_local bool tCounting = false;
std::atomic<int64_t> gServerBytes{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (tCounting) gServerBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    if (p && tCounting) gServerBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace hv;

double now() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}
double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A server on its own thread that publishes the CPU time it has used.
struct ServerThread {
    std::atomic<bool> stop{false};
    std::atomic<double> cpu{0};
    std::atomic<uint16_t> port{0};
    std::thread thread;

    void run(std::function<uint16_t()> open, std::function<void()> serviceOnce, std::function<void()> close) {
        thread = std::thread([=, this] {
            tCounting = true;
            port.store(open());
            while (!stop.load()) {
                serviceOnce();
                cpu.store(threadCpu());
            }
            close();
            tCounting = false;
        });
        for (int i = 0; i < 5000 && port.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void join() {
        stop.store(true);
        thread.join();
    }
};

void startRelay(ServerThread& t, server::RelayServer*& out) {
    t.run(
        [&out] {
            server::ServerSettings s;
            s.host = "127.0.0.1";
            s.port = 0;
            s.maxPeers = 4095;
            s.handshake.appId = "bench";
            s.rates = {1e9, 1e12};
            s.reconnectGraceSeconds = 0;   // the generator's connections end without goodbyes
            s.incomingBytesPerSecond = 0;  // unlimited for the load run
            s.outgoingBytesPerSecond = 0;
            out = new server::RelayServer(s);
            return out->port();
        },
        [&out] { out->service(1); },
        [&out] {
            delete out;
            out = nullptr;
        });
}

// The bare echo: every packet goes back to its sender as a new packet of the same bytes.
void startEcho(ServerThread& t, ENetHost*& host) {
    t.run(
        [&host] {
            ENetAddress a{};
            enet_address_set_host_ip(&a, "127.0.0.1");
            a.port = 0;
            host = enet_host_create(&a, 4095, net::kChannelCount, 0, 0);
            ENetAddress bound{};
            enet_socket_get_address(host->socket, &bound);
            return bound.port;
        },
        [&host] {
            // The same loop as the relay's: one pass over socket and peers, then ENet's queue.
            ENetEvent e;
            int handled = 0;
            for (int r = enet_host_service(host, &e, 1); r > 0; r = enet_host_check_events(host, &e)) {
                ++handled;
                if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
                ENetPacket* copy = enet_packet_create(e.packet->data, e.packet->dataLength, e.packet->flags);
                enet_peer_send(e.peer, e.channelID, copy);
                enet_packet_destroy(e.packet);
            }
            if (handled > 0) enet_host_flush(host);
        },
        [&host] { enet_host_destroy(host); });
}

// The load generator's connections, on one host.
struct Generator {
    ENetHost* host = nullptr;
    std::vector<ENetPeer*> peers;
    std::vector<bool> connected;

    Generator(uint16_t port, int count) {
        host = enet_host_create(nullptr, static_cast<std::size_t>(count), net::kChannelCount, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        for (int i = 0; i < count; ++i)
            peers.push_back(enet_host_connect(host, &a, net::kChannelCount, 0));
        connected.assign(peers.size(), false);
    }
    ~Generator() { enet_host_destroy(host); }
    int index(ENetPeer* p) const { return static_cast<int>(p - host->peers); }

    void send(int i, const std::string& bytes, bool reliable = true) {
        ENetPacket* p =
            enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(peers[static_cast<std::size_t>(i)], reliable ? 0 : 1, p) != 0)
            enet_packet_destroy(p);
    }
    // Handles what arrived; `onReceive(peer index, bytes)`.
    template <class F>
    void service(F&& onReceive) {
        ENetEvent e;
        while (enet_host_service(host, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected[static_cast<std::size_t>(index(e.peer))] = true;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                onReceive(index(e.peer), std::string_view(reinterpret_cast<const char*>(e.packet->data),
                                                          e.packet->dataLength));
                enet_packet_destroy(e.packet);
            }
        }
    }
    bool waitConnected(double seconds) {
        const double end = now() + seconds;
        while (now() < end) {
            service([](int, std::string_view) {});
            if (std::all_of(connected.begin(), connected.end(), [](bool b) { return b; })) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

// Rooms of two on the relay: peer 2k makes room k (actor 1, the master), peer 2k+1 joins it.
bool seatRooms(Generator& g, int rooms, const std::string& prefix) {
    int joined = 0;
    for (int k = 0; k < rooms; ++k) {
        const std::string room = prefix + std::to_string(k);
        for (int side = 0; side < 2; ++side) {
            g.send(2 * k + side,
                   net::encode(net::Hello{"bench", "eu", "1", "u" + std::to_string(2 * k + side), ""}));
            g.send(2 * k + side, net::encode(net::JoinOrCreate{room, {.maxPlayers = 2}}));
        }
        // The creator first, so that it is actor 1.
        enet_host_flush(g.host);
    }
    const double end = now() + 20;
    while (joined < 2 * rooms && now() < end) {
        g.service([&](int, std::string_view bytes) {
            const net::DecodeResult r = net::decode(bytes);
            if (r && std::holds_alternative<net::Joined>(r.message)) ++joined;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return joined == 2 * rooms;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// The message of the load: a remote call with a sequence number, as the game's calls are.
std::string callBytes(int32_t seq) {
    return net::encode(
        net::Rpc{1, RpcTarget::Others, "ApplyUpdatedHealth", {Value(seq), Value(80.0f), Value(false)}});
}
int32_t seqOf(std::string_view bytes, bool relayed) {
    const net::DecodeResult r = net::decode(bytes);
    if (!r) return -1;
    if (relayed) {
        if (auto* c = std::get_if<net::RemoteCalled>(&r.message)) return c->call.args[0].asInt();
    } else if (auto* c = std::get_if<net::Rpc>(&r.message)) {
        return c->args[0].asInt();
    }
    return -1;
}

struct Throughput {
    double messagesPerSecond = 0;
    double serverCpuPerMessageUs = 0;
};

// Pairs send as fast as a window of outstanding messages allows; the relay passes each call to the
// other of the pair, the echo back to its sender.
Throughput saturate(Generator& g, ServerThread& t, int pairs, bool relayed, int perPair) {
    constexpr int kWindow = 64;
    std::vector<int> sent(static_cast<std::size_t>(pairs), 0), got(static_cast<std::size_t>(pairs), 0);
    const double cpu0 = t.cpu.load(), start = now(), end = start + 15;
    long total = 0;
    while (total < static_cast<long>(pairs) * perPair && now() < end) {
        for (int k = 0; k < pairs; ++k)
            while (sent[k] - got[k] < kWindow && sent[k] < perPair)
                g.send(relayed ? 2 * k : k, callBytes(sent[k]++));
        enet_host_flush(g.host);
        g.service([&](int i, std::string_view bytes) {
            if (seqOf(bytes, relayed) < 0) return;
            ++got[relayed ? i / 2 : i];
            ++total;
        });
    }
    const double elapsed = now() - start, cpu = t.cpu.load() - cpu0;
    return {static_cast<double>(total) / elapsed, total ? cpu / static_cast<double>(total) * 1e6 : 0};
}

struct Paced {
    double serverUtilisation = 0;
    std::vector<double> latencyUs;
    long delivered = 0;
};

// Every connection sends one call every 50 ms (20 Hz) for `seconds`; latency is from the send to the
// arrival at the other of the room (relay) or back at the sender (echo).
Paced pace(Generator& g, ServerThread& t, int senders, bool relayed, double seconds) {
    Paced out;
    std::vector<std::vector<double>> sentAt(static_cast<std::size_t>(senders));
    const double start = now(), end = start + seconds, cpu0 = t.cpu.load();
    // Each connection on its own phase of the 50 ms period, as players' devices are.
    std::vector<double> nextAt(static_cast<std::size_t>(senders));
    std::vector<int32_t> ticks(static_cast<std::size_t>(senders), 0);
    for (int i = 0; i < senders; ++i)
        nextAt[static_cast<std::size_t>(i)] = start + 0.05 * i / senders;
    const int lastTick = static_cast<int>(seconds * 20);
    while (now() < end + 0.5) {
        const double t0 = now();
        bool sent = false;
        for (int i = 0; i < senders; ++i) {
            auto k = static_cast<std::size_t>(i);
            if (ticks[k] >= lastTick || t0 < nextAt[k]) continue;
            sentAt[k].push_back(now());
            g.send(i, callBytes(ticks[k]++));
            nextAt[k] += 0.05;
            sent = true;
        }
        if (sent) enet_host_flush(g.host);
        g.service([&](int i, std::string_view bytes) {
            const int32_t seq = seqOf(bytes, relayed);
            // The relay delivers peer i's call to its partner i ^ 1.
            const int from = relayed ? (i ^ 1) : i;
            auto& times = sentAt[static_cast<std::size_t>(from)];
            if (seq < 0 || static_cast<std::size_t>(seq) >= times.size()) return;
            out.latencyUs.push_back((now() - times[static_cast<std::size_t>(seq)]) * 1e6);
            ++out.delivered;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    out.serverUtilisation = (t.cpu.load() - cpu0) / (now() - start);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int rooms = 500;
    // Options of the benchmark runner (--benchmark_...) are not this program's.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] >= '0' && argv[i][0] <= '9') rooms = std::clamp(std::atoi(argv[i]), 1, 2000);
    if (!net::transportReady()) return 1;
    constexpr int kPairs = 16, kPerPair = 20000;
    constexpr double kPacedSeconds = 3;

    // Bare echo.
    ServerThread echoThread;
    ENetHost* echoHost = nullptr;
    startEcho(echoThread, echoHost);
    Throughput echo;
    Paced echoPaced;
    {
        Generator g(echoThread.port.load(), kPairs);
        if (!g.waitConnected(5)) return std::fprintf(stderr, "echo: no connection\n"), 1;
        echo = saturate(g, echoThread, kPairs, false, kPerPair);
    }
    {
        Generator g(echoThread.port.load(), 2 * rooms);
        if (!g.waitConnected(10)) return std::fprintf(stderr, "echo: no connection\n"), 1;
        echoPaced = pace(g, echoThread, 2 * rooms, false, kPacedSeconds);
    }
    echoThread.join();

    // halvicor-server.
    ServerThread relayThread;
    server::RelayServer* relay = nullptr;
    startRelay(relayThread, relay);
    Throughput ours;
    Paced oursPaced;
    int64_t bytesPerRoom = 0;
    {
        Generator g(relayThread.port.load(), 2 * kPairs);
        if (!g.waitConnected(5) || !seatRooms(g, kPairs, "saturate-"))
            return std::fprintf(stderr, "relay: no rooms\n"), 1;
        ours = saturate(g, relayThread, kPairs, true, kPerPair);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        const int64_t before = gServerBytes.load();
        Generator g(relayThread.port.load(), 2 * rooms);
        if (!g.waitConnected(10) || !seatRooms(g, rooms, "paced-"))
            return std::fprintf(stderr, "relay: no rooms\n"), 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        bytesPerRoom = (gServerBytes.load() - before) / rooms;
        oursPaced = pace(g, relayThread, 2 * rooms, true, kPacedSeconds);
    }
    relayThread.join();

    const double echoP50 = percentile(echoPaced.latencyUs, 0.50),
                 echoP99 = percentile(echoPaced.latencyUs, 0.99);
    const double oursP50 = percentile(oursPaced.latencyUs, 0.50),
                 oursP99 = percentile(oursPaced.latencyUs, 0.99);
    std::printf("relayed messages per second, one server thread (%d pairs, window 64):\n", kPairs);
    std::printf("  bare ENet echo      %10.0f msg/s   %.2f us server CPU per message\n",
                echo.messagesPerSecond, echo.serverCpuPerMessageUs);
    std::printf("  halvicor-server     %10.0f msg/s   %.2f us server CPU per message   ratio %.2f\n",
                ours.messagesPerSecond, ours.serverCpuPerMessageUs,
                ours.messagesPerSecond / std::max(1.0, echo.messagesPerSecond));
    std::printf("%d two-player rooms, each player one call at 20 Hz, %.0f s:\n", rooms, kPacedSeconds);
    std::printf(
        "  bare ENet echo      utilisation %.3f of a core, %ld delivered, latency p50 %.0f us p99 %.0f us\n",
        echoPaced.serverUtilisation, echoPaced.delivered, echoP50, echoP99);
    std::printf(
        "  halvicor-server     utilisation %.3f of a core, %ld delivered, latency p50 %.0f us p99 %.0f us\n",
        oursPaced.serverUtilisation, oursPaced.delivered, oursP50, oursP99);
    std::printf("  rooms per server core at 20 Hz: %.0f (rooms / utilisation)\n",
                static_cast<double>(rooms) / std::max(1e-6, oursPaced.serverUtilisation));
    std::printf("  added latency over the echo: p50 %+.0f us, p99 %+.0f us\n", oursP50 - echoP50,
                oursP99 - echoP99);
    std::printf(
        "memory per room on the server heap (two seats, hub room, no objects): %lld bytes, plus ENet's\n"
        "  preallocated state of two peers (%zu bytes each, with its channels)\n",
        static_cast<long long>(bytesPerRoom), sizeof(ENetPeer) + 2 * sizeof(ENetChannel));
    return 0;
}
