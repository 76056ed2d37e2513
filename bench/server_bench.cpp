// Whole-process load run of halvicor-server on loopback, beside a bare ENet echo server in the same
// run. Each server runs on one thread and is charged the CPU time of that thread
// (CLOCK_THREAD_CPUTIME_ID), so "per server core" does not depend on how fast the load arrives; the
// load comes from several generator threads, each with its own ENet host and its share of the
// connections, so that it does not queue behind one thread (their own use of a core is printed too).
//   - relayed messages per second of server CPU, saturated (rooms whose players send within a window);
//   - two-player rooms per server core (rooms / the server thread's share of a core) at each load,
//     with the messages sent and delivered and the latency at p50 and p99 (send to arrival at the
//     other of the room; for the echo, back at the sender);
//   - with --idle, the server's CPU per call of its loop with the load's connections quiet;
//   - memory per room on the server's heap.
// Every loop is bounded in count and in time; everything is sent to 127.0.0.1 only.
//   server_bench [ROOMS...] [--generators=N] [--server-bandwidth] [--objects=N] [--traffic=game]
//                [--pin[=CPU]] [--max-peers=N] [--servers=N] [--only=relay|echo] [--paced-only] [--idle]
//     loads of 500 and 2000 rooms unless given (100 and 250 with --traffic=game; each at most 2000
//     per server); 4 generator threads (at most 16, a multiple of the servers);
//     --server-bandwidth keeps halvicor-server's default bandwidth limits (unlimited otherwise, as the
//     echo's), to see whether they bound the load; --objects=N has the master of each paced room
//     spawn N soldiers first (at most 1000), the calls going to the last of them;
//     --traffic=game sends what the devices of an online battle send (gTraffic) instead of one call
//     per player at 20 Hz; --pin runs each server thread on a CPU of its own (CPU, else the highest)
//     and the generators on the others; --max-peers=N gives each server N peer slots instead of the
//     load's connections and 64; --servers=N runs N servers side by side, each with its share of
//     the rooms (as one server process with a host per core would); --gather=US has each server wake
//     at most once per US microseconds; --only and --paced-only leave the other server or the
//     saturated run out, to profile one.
#include <enet/enet.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Each load gets a fresh server sized for it (as --max-peers sizes halvicor-server), the relay and the
// echo alike: ENet passes over every peer slot, used or not, several times per wake-up.
// --max-peers=N gives every load a server of N slots instead, as one halvicor-server started with
// --max-peers N serves whatever is connected.
std::size_t gMaxPeers = 0;
std::size_t peersFor(int connections) {
    if (gMaxPeers > 0) return std::max<std::size_t>(gMaxPeers, static_cast<std::size_t>(connections));
    return std::min<std::size_t>(4095, static_cast<std::size_t>(connections) + 64);
}

double now() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}
double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
void nameThread(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

// --pin: each server thread runs on one CPU only and each generator thread on one of the others, so
// that a server does not share its core with the load (nor migrate), and its CPU time is its own.
// --servers=N: N servers side by side, each on its own thread (and CPU), each with its own rooms.
int gServers = 1;
struct Pinning {
    bool on = false;
    std::vector<int> cpus;  // the CPUs this process may use, the servers' first
    int server(int i) const { return cpus.empty() ? -1 : cpus[static_cast<std::size_t>(i) % cpus.size()]; }
    // Generator g's CPU: the others in turn (the servers' own only when there is no other).
    int generator(int g) const {
        const auto servers = static_cast<std::size_t>(gServers);
        if (cpus.size() <= servers) return server(g);
        return cpus[servers + static_cast<std::size_t>(g) % (cpus.size() - servers)];
    }
};
Pinning gPin;

void pinThread(int cpu) {
    if (!gPin.on || cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0)
        std::fprintf(stderr, "server_bench: cannot pin a thread to CPU %d\n", cpu);
}

// The CPUs the process may use, with `first` (when allowed; else the highest) at the front.
std::vector<int> allowedCpus(int first) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int c = CPU_SETSIZE - 1; c >= 0; --c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    const auto it = std::find(cpus.begin(), cpus.end(), first);
    if (it != cpus.end()) std::rotate(cpus.begin(), it, it + 1);
    return cpus;
}

// The machine's load average over the last minute and the number of CPUs, for the report.
std::string machineLoad() {
    double one = -1, five = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf", &one, &five) != 2) one = five = -1;
        std::fclose(f);
    }
    char text[96];
    std::snprintf(text, sizeof text, "load average %.2f (1 min), %.2f (5 min) on %ld CPUs", one, five,
                  sysconf(_SC_NPROCESSORS_ONLN));
    return text;
}

// A server on its own thread that publishes the CPU time it has used.
struct ServerThread {
    std::atomic<bool> stop{false};
    std::atomic<double> cpu{0};
    std::atomic<long> wakeups{0};  // calls of the server's loop that handled something
    std::atomic<long> loops{0};    // calls of the server's loop
    std::atomic<uint16_t> port{0};
    std::atomic<pid_t> tid{0};
    std::thread thread;

    // Seconds the thread has spent runnable but waiting for a CPU (the machine's other work).
    double waited() const {
        const std::string path = "/proc/self/task/" + std::to_string(tid.load()) + "/schedstat";
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (!f) return 0;
        unsigned long long run = 0, wait = 0;
        const int n = std::fscanf(f, "%llu %llu", &run, &wait);
        std::fclose(f);
        return n == 2 ? static_cast<double>(wait) * 1e-9 : 0;
    }

    void run(const char* name, int index, std::function<uint16_t()> open, std::function<int()> serviceOnce,
             std::function<void()> close) {
        thread = std::thread([=, this] {
            nameThread(name + (index > 0 ? std::to_string(index) : std::string()));
            pinThread(gPin.server(index));
            tid.store(gettid());
            tCounting = true;
            port.store(open());
            while (!stop.load()) {
                if (serviceOnce() > 0) wakeups.fetch_add(1, std::memory_order_relaxed);
                loops.fetch_add(1, std::memory_order_relaxed);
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

// The servers of one load, measured together: generator g loads server g % count.
struct Servers {
    std::vector<std::unique_ptr<ServerThread>> threads;
    uint16_t portFor(int g) const {
        return threads[static_cast<std::size_t>(g) % threads.size()]->port.load();
    }
    template <class F>
    auto sum(F&& f) const {
        decltype(f(*threads.front())) total{};
        for (const auto& t : threads)
            total += f(*t);
        return total;
    }
    double cpu() const {
        return sum([](const ServerThread& t) { return t.cpu.load(); });
    }
    double waited() const {
        return sum([](const ServerThread& t) { return t.waited(); });
    }
    long wakeups() const {
        return sum([](const ServerThread& t) { return t.wakeups.load(); });
    }
    long loops() const {
        return sum([](const ServerThread& t) { return t.loops.load(); });
    }
};

// --gather=US: each server wakes at most once per US microseconds (ServerSettings::gatherMicroseconds),
// the echo alike.
uint32_t gGatherUs = 0;

// Off unless --server-bandwidth: the relay keeps halvicor-server's bandwidth limits in the load run.
bool gServerBandwidth = false;

void startRelay(ServerThread& t, int index, server::RelayServer*& out, std::size_t peers) {
    t.run(
        "relay", index,
        [&out, peers] {
            server::ServerSettings s;
            s.host = "127.0.0.1";
            s.port = 0;
            s.maxPeers = peers;
            s.handshake.appId = "bench";
            s.rates = {1e9, 1e12};
            s.reconnectGraceSeconds = 0;  // the generator's connections end without goodbyes
            s.gatherMicroseconds = gGatherUs;
            if (!gServerBandwidth) {
                s.incomingBytesPerSecond = 0;  // unlimited, as the echo's
                s.outgoingBytesPerSecond = 0;
            }
            out = new server::RelayServer(s);
            return out->port();
        },
        [&out] { return out->service(1); },
        [&out] {
            delete out;
            out = nullptr;
        });
}

// Kernel buffers of every socket of the run, the relay's default, so that the echo and the
// generators do not lose what the relay would keep.
const int kSocketBufferBytes = server::ServerSettings{}.socketBufferBytes;
void raiseBuffers(ENetHost* host) {
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
}

// The bare echo: every packet goes back to its sender as a new packet of the same bytes. It drives
// ENet as the relay does (a wait on the socket, enet_host_service without a timeout and ENet's queue
// while the socket holds more, then one flush), so the difference is the relay's own work.
void startEcho(ServerThread& t, int index, ENetHost*& host, std::size_t peers) {
    t.run(
        "echo", index,
        [&host, peers] {
            ENetAddress a{};
            enet_address_set_host_ip(&a, "127.0.0.1");
            a.port = 0;
            host = enet_host_create(&a, peers, net::kChannelCount, 0, 0);
            raiseBuffers(host);
            ENetAddress bound{};
            enet_socket_get_address(host->socket, &bound);
            return bound.port;
        },
        [&host, lastWake = 0.0]() mutable {
            pollfd socket{host->socket, POLLIN, 0};
            ::poll(&socket, 1, 1);
            const double early = lastWake + std::min(gGatherUs * 1e-6, 1e-3) - now();
            if (gGatherUs > 0 && early > 0) std::this_thread::sleep_for(std::chrono::duration<double>(early));
            lastWake = now();
            ENetEvent e;
            int handled = 0;
            for (;;) {
                int round = 0;
                for (int r = enet_host_service(host, &e, 0); r > 0; r = enet_host_check_events(host, &e)) {
                    ++round;
                    if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
                    ENetPacket* copy =
                        enet_packet_create(e.packet->data, e.packet->dataLength, e.packet->flags);
                    enet_peer_send(e.peer, e.channelID, copy);
                    enet_packet_destroy(e.packet);
                }
                handled += round;
                if (round == 0 || handled >= 4096 || ::poll(&socket, 1, 0) <= 0) break;
            }
            if (handled > 0) enet_host_flush(host);
            return handled;
        },
        [&host] { enet_host_destroy(host); });
}

// Datagrams the kernel dropped for a full socket buffer, machine-wide (other programs' too).
long long udpBufferDrops() {
    std::FILE* f = std::fopen("/proc/net/snmp", "r");
    if (!f) return -1;
    char header[1024], values[1024];
    long long drops = -1;
    while (std::fgets(header, sizeof header, f) && std::fgets(values, sizeof values, f)) {
        if (std::strncmp(header, "Udp:", 4) != 0) continue;
        // The field named RcvbufErrors, counted from the header line.
        int field = 0, wanted = -1;
        for (char* tok = std::strtok(header, " \n"); tok; tok = std::strtok(nullptr, " \n"), ++field)
            if (std::strcmp(tok, "RcvbufErrors") == 0) wanted = field;
        field = 0;
        for (char* tok = std::strtok(values, " \n"); tok; tok = std::strtok(nullptr, " \n"), ++field)
            if (field == wanted) drops = std::atoll(tok);
        break;
    }
    std::fclose(f);
    return drops;
}

// One generator thread's connections, on one host.
struct Generator {
    ENetHost* host = nullptr;
    std::vector<ENetPeer*> peers;
    std::vector<bool> connected;

    Generator(uint16_t port, int count) {
        host = enet_host_create(nullptr, static_cast<std::size_t>(count), net::kChannelCount, 0, 0);
        if (!host) return;
        raiseBuffers(host);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        for (int i = 0; i < count; ++i)
            peers.push_back(enet_host_connect(host, &a, net::kChannelCount, 0));
        connected.assign(peers.size(), false);
    }
    // Says goodbye on every connection, so the server has let them go before the next load comes.
    ~Generator() {
        if (!host) return;
        for (ENetPeer* p : peers)
            enet_peer_disconnect(p, 0);
        const double end = now() + 3;
        ENetEvent e;
        while (now() < end && std::any_of(peers.begin(), peers.end(), [](const ENetPeer* p) {
                   return p->state != ENET_PEER_STATE_DISCONNECTED;
               })) {
            while (enet_host_service(host, &e, 1) > 0)
                if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
        enet_host_destroy(host);
    }
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;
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
        for (int r = enet_host_service(host, &e, 0); r > 0; r = enet_host_check_events(host, &e)) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected[static_cast<std::size_t>(index(e.peer))] = true;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                onReceive(index(e.peer), std::string_view(reinterpret_cast<const char*>(e.packet->data),
                                                          e.packet->dataLength));
                enet_packet_destroy(e.packet);
            }
        }
    }
    bool waitConnected(double seconds) {
        if (!host) return false;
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
                   net::encode(net::Hello{"bench", "eu", "1", prefix + std::to_string(2 * k + side), ""}));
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

// Objects the master of each paced room spawns before the load (--objects); the calls go to the last.
int gObjects = 0;
ViewId calledView() {
    return gObjects > 0 ? firstViewIdOf(1) + gObjects - 1 : 1;
}

// What each room sends in the paced loads.
//   uniform: each player one remote call every 50 ms (20 Hz);
//   game: what the two devices of an online battle of 20 soldiers send (bench/online_traffic_bench):
//     the master every 100 ms 27 state streams (its soldiers, commander, spawner and battle
//     controller, 60 bytes each on the wire) and 4 remote calls (ApplyUpdatedHealth and RestoreHealth
//     of two healed soldiers), the guest every 100 ms one state stream (its commander, 76 bytes).
//     Each message goes in a datagram of its own, as the game's network client flushes each send.
enum class Traffic { Uniform, Game };
Traffic gTraffic = Traffic::Uniform;
struct Sends {
    int streams = 0;
    int calls = 0;
};
constexpr double kGamePeriod = 0.1;
constexpr Sends kGameMaster{27, 4}, kGameGuest{1, 0};
double periodOf(Traffic t) {
    return t == Traffic::Game ? kGamePeriod : 0.05;
}
// What player `side` (0 the master, 1 the guest) of a room sends each period.
Sends sendsOf(Traffic t, int side) {
    if (t == Traffic::Uniform) return {0, 1};
    return side == 0 ? kGameMaster : kGameGuest;
}
int objectsOf(int side) {
    if (gTraffic == Traffic::Game) return sendsOf(gTraffic, side).streams;
    return side == 0 ? gObjects : 0;
}
ViewId streamedView(int side, int n) {
    return firstViewIdOf(side + 1) + n;
}

// The messages of the load, each with a sequence number of its sender, as the game's are.
std::string callBytes(int32_t seq, ViewId view = 1) {
    return net::encode(
        net::Rpc{view, RpcTarget::Others, "ApplyUpdatedHealth", {Value(seq), Value(80.0f), Value(false)}});
}
// A state stream of the size of a soldier's (the guest's commander's is its size, 76 bytes, with the
// padding of a longer stream).
std::string streamBytes(int32_t seq, ViewId view, bool commander) {
    std::vector<Value> values{Value(seq), Value(Vec3{12.5f, 0, -3.25f}), Value(90.0f), Value(3.5f)};
    if (commander) values.insert(values.end(), {Value(100.0f), Value(100.0f), Value(1200), Value(3)});
    return net::encode(net::Stream{view, std::move(values)});
}

// Each player of each room (peers 2k and 2k+1) spawns its objects; true once the other has seen them.
bool spawnObjects(Generator& g, int rooms) {
    const long expected = static_cast<long>(rooms) * (objectsOf(0) + objectsOf(1));
    if (expected == 0) return true;
    for (int k = 0; k < rooms; ++k) {
        for (int side = 0; side < 2; ++side)
            for (int n = 0; n < objectsOf(side); ++n)
                g.send(2 * k + side,
                       net::encode(net::Instantiate{streamedView(side, n), "Soldier", {}, {}, {Value(n)}}));
        enet_host_flush(g.host);
    }
    long seen = 0;
    const double end = now() + 20;
    while (seen < expected && now() < end) {
        g.service([&](int, std::string_view bytes) {
            const net::DecodeResult r = net::decode(bytes);
            if (r && std::holds_alternative<net::Spawned>(r.message)) ++seen;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return seen == expected;
}
int32_t seqOf(std::string_view bytes, bool relayed) {
    const net::DecodeResult r = net::decode(bytes);
    if (!r) return -1;
    const std::vector<Value>* values = nullptr;
    if (relayed) {
        if (auto* c = std::get_if<net::RemoteCalled>(&r.message)) values = &c->call.args;
        if (auto* p = std::get_if<net::Streamed>(&r.message)) values = &p->packet.values;
    } else {
        if (auto* c = std::get_if<net::Rpc>(&r.message)) values = &c->args;
        if (auto* p = std::get_if<net::Stream>(&r.message)) values = &p->values;
    }
    return values && !values->empty() && (*values)[0].is(ValueType::Int) ? (*values)[0].asInt() : -1;
}

// What one generator thread did in a measured phase.
struct Share {
    bool ready = false;
    long sent = 0;
    long delivered = 0;
    std::vector<double> latencyUs;
    double cpu = 0;  // the generator thread's own CPU time over the phase
};

// The measured window, as the server saw it.
struct Window {
    double seconds = 0;
    double serverCpu = 0;
    double serverWaited = 0;  // runnable, waiting for a CPU
    long serverWakeups = 0;
    long serverLoops = 0;
    long long drops = 0;     // datagrams the kernel dropped for a full buffer in the window, machine-wide
    int64_t setupBytes = 0;  // server heap grown while the generators set up
    std::vector<Share> shares;
    bool ready() const {
        return std::all_of(shares.begin(), shares.end(), [](const Share& s) { return s.ready; });
    }
    long delivered() const {
        long n = 0;
        for (const Share& s : shares)
            n += s.delivered;
        return n;
    }
    long sent() const {
        long n = 0;
        for (const Share& s : shares)
            n += s.sent;
        return n;
    }
    double busiestGenerator() const {
        double most = 0;
        for (const Share& s : shares)
            most = std::max(most, s.cpu / std::max(1e-9, seconds));
        return most;
    }
};

// Runs `setup(g, share)` on each generator thread, then, once all are set up, `load(g, share, start)`
// together; the server's CPU time is taken from the common start over `window` seconds (or until
// every generator is done when window is 0).
template <class Setup, class Load>
Window onGenerators(int generators, const Servers& server, double window, Setup&& setup, Load&& load) {
    Window out;
    out.shares.resize(static_cast<std::size_t>(generators));
    std::barrier sync(generators + 1);
    std::atomic<double> startAt{0};
    std::vector<std::thread> threads;
    const int64_t bytesBefore = gServerBytes.load();
    for (int g = 0; g < generators; ++g)
        threads.emplace_back([&, g] {
            nameThread("load-" + std::to_string(g));
            pinThread(gPin.generator(g));
            Share& share = out.shares[static_cast<std::size_t>(g)];
            setup(g, share);
            sync.arrive_and_wait();  // set up
            sync.arrive_and_wait();  // started
            const double cpu0 = threadCpu();
            if (share.ready) load(g, share, startAt.load());
            share.cpu = threadCpu() - cpu0;
            sync.arrive_and_wait();  // done
        });
    sync.arrive_and_wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    out.setupBytes = gServerBytes.load() - bytesBefore;
    const double cpu0 = server.cpu(), waited0 = server.waited(), start = now();
    const long wakeups0 = server.wakeups(), loops0 = server.loops();
    const long long drops0 = udpBufferDrops();
    startAt.store(start);
    sync.arrive_and_wait();
    if (window > 0) {
        std::this_thread::sleep_until(Clock::time_point(
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(start + window))));
        out.serverCpu = server.cpu() - cpu0;
        out.serverWaited = server.waited() - waited0;
        out.serverWakeups = server.wakeups() - wakeups0;
        out.serverLoops = server.loops() - loops0;
        out.drops = udpBufferDrops() - drops0;
        out.seconds = now() - start;
        sync.arrive_and_wait();
    } else {
        sync.arrive_and_wait();
        out.serverCpu = server.cpu() - cpu0;
        out.serverWaited = server.waited() - waited0;
        out.serverWakeups = server.wakeups() - wakeups0;
        out.serverLoops = server.loops() - loops0;
        out.drops = udpBufferDrops() - drops0;
        out.seconds = now() - start;
    }
    for (std::thread& t : threads)
        t.join();
    return out;
}

// The first of `count` things for generator g of `generators`, and how many it takes.
std::pair<int, int> shareOf(int count, int g, int generators) {
    const int base = count / generators, extra = count % generators;
    return {g * base + std::min(g, extra), base + (g < extra ? 1 : 0)};
}

struct Throughput {
    double perServerSecond = 0;  // messages per second of server CPU
    double perSecond = 0;        // messages per second of the run
    double busiestGenerator = 0;
};

// Both players of each room send as fast as a window of outstanding messages allows, as both devices
// of a battle do; the relay passes each call to the other of the room. The echo has as many
// connections, each sending to itself with the same window.
Throughput saturate(Servers& t, int generators, int rooms, bool relayed, int perSender) {
    constexpr int kWindow = 32;
    std::vector<std::unique_ptr<Generator>> gens(static_cast<std::size_t>(generators));
    Window w = onGenerators(
        generators, t, 0,
        [&](int g, Share& share) {
            const int mine = shareOf(rooms, g, generators).second;
            auto& gen = gens[static_cast<std::size_t>(g)];
            gen = std::make_unique<Generator>(t.portFor(g), 2 * mine);
            share.ready = gen->waitConnected(10) &&
                          (!relayed || seatRooms(*gen, mine, "saturate-" + std::to_string(g) + "-"));
        },
        [&](int g, Share& share, double start) {
            Generator& gen = *gens[static_cast<std::size_t>(g)];
            const auto senders = static_cast<std::size_t>(2 * shareOf(rooms, g, generators).second);
            std::vector<int> sent(senders, 0), got(senders, 0);
            const double end = start + 15;
            while (share.delivered < static_cast<long>(senders) * perSender && now() < end) {
                for (std::size_t k = 0; k < senders; ++k)
                    while (sent[k] - got[k] < kWindow && sent[k] < perSender)
                        gen.send(static_cast<int>(k), callBytes(sent[k]++));
                enet_host_flush(gen.host);
                gen.service([&](int i, std::string_view bytes) {
                    if (seqOf(bytes, relayed) < 0) return;
                    ++got[static_cast<std::size_t>(relayed ? i ^ 1 : i)];
                    ++share.delivered;
                });
            }
        });
    if (!w.ready()) return {};
    const auto total = static_cast<double>(w.delivered());
    return {total / std::max(1e-9, w.serverCpu), total / w.seconds, w.busiestGenerator()};
}

struct Paced {
    bool ok = false;
    double serverUtilisation = 0;
    double serverCpu = 0;  // seconds over the window
    double busiestGenerator = 0;
    double serverWaiting = 0;  // share of the window the server spent waiting for a CPU
    double wakeupsPerSecond = 0;
    double p50 = 0, p99 = 0;
    long sent = 0;
    long delivered = 0;
    int64_t bytesPerRoom = 0;
    long long drops = 0;
};

// Every connection sends one call every 50 ms (20 Hz) for `seconds`, each on its own phase of the
// period as players' devices are; latency is from the send to the arrival at the other of the room
// (relay) or back at the sender (echo). The server's share of a core is taken over the sending time.
Paced pace(Servers& t, int generators, int rooms, bool relayed, double seconds) {
    const int senders = 2 * rooms;
    std::vector<std::unique_ptr<Generator>> gens(static_cast<std::size_t>(generators));
    Window w = onGenerators(
        generators, t, seconds,
        [&](int g, Share& share) {
            const int mine = shareOf(rooms, g, generators).second;
            auto& gen = gens[static_cast<std::size_t>(g)];
            gen = std::make_unique<Generator>(t.portFor(g), 2 * mine);
            share.ready = gen->waitConnected(20) &&
                          (!relayed || (seatRooms(*gen, mine, "paced-" + std::to_string(g) + "-") &&
                                        spawnObjects(*gen, mine)));
        },
        [&](int g, Share& share, double start) {
            Generator& gen = *gens[static_cast<std::size_t>(g)];
            const auto [firstRoom, mine] = shareOf(rooms, g, generators);
            const auto count = static_cast<std::size_t>(2 * mine);
            std::vector<std::vector<double>> sentAt(count);
            std::vector<double> nextAt(count);
            std::vector<int32_t> ticks(count, 0);
            const double period = periodOf(gTraffic);
            for (std::size_t k = 0; k < count; ++k)
                nextAt[k] =
                    start + period * static_cast<double>(2 * firstRoom + static_cast<int>(k)) / senders;
            const int lastTick = static_cast<int>(seconds / period);
            const double end = start + seconds;
            while (now() < end + 0.5) {
                const double t0 = now();
                bool sent = false;
                for (std::size_t k = 0; k < count; ++k) {
                    if (ticks[k] >= lastTick || t0 < nextAt[k]) continue;
                    const int side = static_cast<int>(k % 2);
                    const Sends sends = sendsOf(gTraffic, side);
                    auto& times = sentAt[k];
                    for (int n = 0; n < sends.streams; ++n) {
                        const auto seq = static_cast<int32_t>(times.size());
                        times.push_back(now());
                        gen.send(static_cast<int>(k), streamBytes(seq, streamedView(side, n), side == 1),
                                 false);
                    }
                    for (int n = 0; n < sends.calls; ++n) {
                        const auto seq = static_cast<int32_t>(times.size());
                        times.push_back(now());
                        gen.send(
                            static_cast<int>(k),
                            callBytes(seq, gTraffic == Traffic::Game ? streamedView(0, 0) : calledView()));
                    }
                    share.sent += sends.streams + sends.calls;
                    ++ticks[k];
                    nextAt[k] += period;
                    sent = true;
                }
                if (sent) enet_host_flush(gen.host);
                gen.service([&](int i, std::string_view bytes) {
                    const int32_t seq = seqOf(bytes, relayed);
                    // The relay delivers peer i's call to its partner i ^ 1.
                    const int from = relayed ? (i ^ 1) : i;
                    auto& times = sentAt[static_cast<std::size_t>(from)];
                    if (seq < 0 || static_cast<std::size_t>(seq) >= times.size()) return;
                    share.latencyUs.push_back((now() - times[static_cast<std::size_t>(seq)]) * 1e6);
                    ++share.delivered;
                });
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    Paced out;
    if (!w.ready()) return out;
    out.ok = true;
    out.serverUtilisation = w.serverCpu / w.seconds;
    out.serverCpu = w.serverCpu;
    out.serverWaiting = w.serverWaited / w.seconds;
    out.wakeupsPerSecond = static_cast<double>(w.serverWakeups) / w.seconds;
    out.busiestGenerator = w.busiestGenerator() * w.seconds / (w.seconds + 0.5);
    std::vector<double> latency;
    for (const Share& s : w.shares)
        latency.insert(latency.end(), s.latencyUs.begin(), s.latencyUs.end());
    out.p50 = percentile(latency, 0.50);
    out.p99 = percentile(latency, 0.99);
    out.sent = w.sent();
    out.delivered = w.delivered();
    out.bytesPerRoom = w.setupBytes / rooms;
    out.drops = w.drops;
    return out;
}

// Connections that send nothing (ENet still pings each twice a second): the server's CPU per call
// of its loop, each a wait of at most 1 ms and ENet's passes over the peer slots.
struct Idle {
    double usPerLoop = 0;
    double loopsPerSecond = 0;
};
Idle idle(Servers& t, int generators, int connections, double seconds) {
    std::vector<std::unique_ptr<Generator>> gens(static_cast<std::size_t>(generators));
    Window w = onGenerators(
        generators, t, seconds,
        [&](int g, Share& share) {
            auto& gen = gens[static_cast<std::size_t>(g)];
            gen = std::make_unique<Generator>(t.portFor(g), shareOf(connections, g, generators).second);
            share.ready = gen->waitConnected(20);
        },
        [&](int g, Share&, double start) {
            Generator& gen = *gens[static_cast<std::size_t>(g)];
            while (now() < start + seconds) {
                gen.service([](int, std::string_view) {});
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    if (!w.ready()) return {};
    return {1e6 * w.serverCpu / std::max<long>(1, w.serverLoops),
            static_cast<double>(w.serverLoops) / w.seconds};
}

struct Run {
    Throughput saturated;
    std::vector<Paced> loads;
    std::vector<Idle> idles;
};

// How long each paced load sends.
constexpr double kPacedSeconds = 3;

// Off with --paced-only (to profile the paced loads alone).
bool gSaturate = true;
// --idle: each load's connections also quiet for 2 s, for the server's cost of a wake-up.
bool gIdle = false;

Run measure(bool relayed, int generators, const std::vector<int>& loads) {
    constexpr int kRooms = 16, kPerSender = 10000;
    // One load on fresh servers of `peers` slots each.
    auto onServer = [&](std::size_t peers, auto&& load) {
        Servers servers;
        std::vector<server::RelayServer*> relays(static_cast<std::size_t>(gServers), nullptr);
        std::vector<ENetHost*> echoes(static_cast<std::size_t>(gServers), nullptr);
        for (int i = 0; i < gServers; ++i) {
            auto& thread = *servers.threads.emplace_back(std::make_unique<ServerThread>());
            if (relayed)
                startRelay(thread, i, relays[static_cast<std::size_t>(i)], peers);
            else
                startEcho(thread, i, echoes[static_cast<std::size_t>(i)], peers);
        }
        load(servers);
        for (auto& thread : servers.threads)
            thread->join();
    };
    Run run;
    if (gSaturate)
        onServer(peersFor(2 * kRooms / gServers),
                 [&](Servers& t) { run.saturated = saturate(t, generators, kRooms, relayed, kPerSender); });
    for (int rooms : loads)
        onServer(peersFor(2 * rooms / gServers), [&](Servers& t) {
            run.loads.push_back(pace(t, generators, rooms, relayed, kPacedSeconds));
        });
    if (gIdle)
        for (int rooms : loads)
            onServer(peersFor(2 * rooms / gServers),
                     [&](Servers& t) { run.idles.push_back(idle(t, generators, 2 * rooms, 2)); });
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> loads;
    int generators = 4;
    bool runEcho = true, runRelay = true;
    int pinCpu = -1;
    // Options of the benchmark runner (--benchmark_...) are not this program's.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view name) { return std::atoi(argv[i] + name.size()); };
        if (arg[0] >= '0' && arg[0] <= '9') loads.push_back(std::max(1, std::atoi(argv[i])));
        if (arg == "--server-bandwidth") gServerBandwidth = true;
        if (arg.starts_with("--objects=")) gObjects = std::clamp(value("--objects="), 0, 1000);
        if (arg.starts_with("--generators=")) generators = std::clamp(value("--generators="), 1, 16);
        if (arg.starts_with("--max-peers="))
            gMaxPeers = static_cast<std::size_t>(std::clamp(value("--max-peers="), 1, 4095));
        if (arg == "--pin") gPin.on = true;
        if (arg.starts_with("--pin="))
            gPin.on = true, pinCpu = std::clamp(value("--pin="), 0, CPU_SETSIZE - 1);
        if (arg == "--only=relay") runEcho = false;
        if (arg == "--only=echo") runRelay = false;
        if (arg == "--traffic=game") gTraffic = Traffic::Game;
        if (arg == "--paced-only") gSaturate = false;
        if (arg == "--idle") gIdle = true;
        if (arg.starts_with("--servers=")) gServers = std::clamp(value("--servers="), 1, 8);
        if (arg.starts_with("--gather="))
            gGatherUs = static_cast<uint32_t>(std::clamp(value("--gather="), 0, 100000));
    }
    if (loads.empty())
        loads = gTraffic == Traffic::Game ? std::vector<int>{100, 250} : std::vector<int>{500, 2000};
    // Each server takes at most 2000 rooms (ENet's 4095 peers a host), and as many generators each.
    for (int& rooms : loads)
        rooms = std::min(rooms, 2000 * gServers);
    generators = (generators + gServers - 1) / gServers * gServers;
    if (!net::transportReady()) return 1;
    if (gPin.on) gPin.cpus = allowedCpus(pinCpu);

    const std::string loadBefore = machineLoad();
    const Run echo = runEcho ? measure(false, generators, loads) : Run{};
    const Run ours = runRelay ? measure(true, generators, loads) : Run{};
    auto done = [&](const Run& r, bool ran) {
        return !ran || ((!gSaturate || r.saturated.perSecond > 0) &&
                        std::all_of(r.loads.begin(), r.loads.end(), [](const Paced& p) { return p.ok; }));
    };
    if (!done(echo, runEcho) || !done(ours, runRelay))
        return std::fprintf(stderr, "server_bench: a load could not be set up\n"), 1;

    std::printf("machine: %s at the start, %s at the end\n", loadBefore.c_str(), machineLoad().c_str());
    if (gGatherUs > 0) std::printf("each server wakes at most once per %u us, the echo alike\n", gGatherUs);
    if (gServers > 1)
        std::printf(
            "%d servers side by side, each on its own thread with its share of the rooms; CPU and "
            "rooms per core over all of them\n",
            gServers);
    if (gPin.on) {
        std::printf("pinned: the server threads on CPU");
        for (int i = 0; i < gServers; ++i)
            std::printf(" %d", gPin.server(i));
        std::printf(", the %d generator threads on the others\n", generators);
    }
    if (gSaturate) {
        std::printf(
            "relayed messages, saturated (16 rooms of two, both sending, window 32, %d generator threads):\n",
            generators);
        if (runEcho)
            std::printf(
                "  bare ENet echo   %9.0f per second of server CPU   (%8.0f per second; busiest generator "
                "%.2f)\n",
                echo.saturated.perServerSecond, echo.saturated.perSecond, echo.saturated.busiestGenerator);
        if (runRelay)
            std::printf(
                "  halvicor-server  %9.0f per second of server CPU   (%8.0f per second; busiest generator "
                "%.2f)\n",
                ours.saturated.perServerSecond, ours.saturated.perSecond, ours.saturated.busiestGenerator);
        if (runEcho && runRelay)
            std::printf("  per server core against the echo: %.2f\n",
                        ours.saturated.perServerSecond / std::max(1.0, echo.saturated.perServerSecond));
    }
    const char* traffic = gTraffic == Traffic::Game
                              ? "the traffic of an online battle of 20 soldiers (the master 27 streams and 4 "
                                "calls, the guest 1 stream, every 100 ms)"
                              : "each player one call at 20 Hz";
    for (std::size_t i = 0; i < loads.size(); ++i) {
        std::printf("%d two-player rooms, %s, 3 s:\n", loads[i], traffic);
        std::vector<std::pair<const char*, const Paced*>> sides;
        if (runEcho) sides.emplace_back("bare ENet echo ", &echo.loads[i]);
        if (runRelay) sides.emplace_back("halvicor-server", &ours.loads[i]);
        for (const auto& [name, p] : sides)
            std::printf(
                "  %s  %.3f of a core (waited for one %.0f%% of the time, %.0f wake-ups/s), %ld of %ld "
                "delivered (%.2f us of server CPU each), latency p50 %.0f us p99 %.0f us (busiest generator "
                "%.2f; %lld datagrams lost to full buffers)\n",
                name, p->serverUtilisation, 100 * p->serverWaiting, p->wakeupsPerSecond, p->delivered,
                p->sent, 1e6 * p->serverCpu / static_cast<double>(std::max(1L, p->delivered)), p->p50, p->p99,
                p->busiestGenerator, p->drops);
        if (runRelay)
            std::printf("  rooms per server core: %.0f",
                        loads[i] / std::max(1e-6, ours.loads[i].serverUtilisation));
        if (runEcho)
            std::printf("%s%.0f connection pairs per core for the echo", runRelay ? "; " : "  ",
                        loads[i] / std::max(1e-6, echo.loads[i].serverUtilisation));
        if (runEcho && runRelay)
            std::printf("; added latency p50 %+.0f us, p99 %+.0f us", ours.loads[i].p50 - echo.loads[i].p50,
                        ours.loads[i].p99 - echo.loads[i].p99);
        std::printf("\n");
    }
    for (std::size_t i = 0; gIdle && i < loads.size(); ++i) {
        std::printf("%d quiet connections on a server of %zu peer slots, 2 s:\n", 2 * loads[i],
                    peersFor(2 * loads[i] / gServers));
        if (runEcho)
            std::printf("  bare ENet echo   %.1f us of CPU per call of its loop (%.0f calls/s)\n",
                        echo.idles[i].usPerLoop, echo.idles[i].loopsPerSecond);
        if (runRelay)
            std::printf("  halvicor-server  %.1f us of CPU per call of its loop (%.0f calls/s)\n",
                        ours.idles[i].usPerLoop, ours.idles[i].loopsPerSecond);
    }
    if (runRelay)
        std::printf(
            "memory per room on the server heap (two seats, hub room, %d objects): %lld bytes, plus ENet's\n"
            "  preallocated state of two peers (%zu bytes each, with its channels)\n",
            objectsOf(0) + objectsOf(1), static_cast<long long>(ours.loads.front().bytesPerRoom),
            sizeof(ENetPeer) + 2 * sizeof(ENetChannel));
    return 0;
}
