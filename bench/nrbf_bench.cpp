// The save file's codec and the durable save. Encode and decode of one progress record in memory
// (compare with bench/nrbf_vs_reference.sh, which runs the runtime's own formatter on the same
// records), and a whole Save against the bare system calls it is made of.
//
// The durable-save benchmarks write into $HALVICOR_BENCH_DIR (default: the system's temporary
// folder), so run them on the file system whose cost you want to know.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "data/DataManager.h"
#include "data/DataTypes.h"
#include "data/SaveCodec.h"
#include "data/nrbf/Reader.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace {

namespace fs = std::filesystem;

const hv::Registry& registry() {
    static const hv::Registry& r = *[] {
        auto* reg = new hv::Registry();
        game::registerDataTypes(*reg);
        reg->finalize();
        return reg;
    }();
    return r;
}

// The records the reference script times too: the defaults, and the peer's "items" case.
game::GameData record(int which) {
    game::GameData g;
    if (which == 0) return g;
    g.gold = 123456;
    g.have_CaoCao = true;
    g.ishavingAllPlayer = true;
    game::Item a;
    a.itemType = game::Item::ItemType::CHARACTER;
    a.itemCalc = game::Item::ItemCalc::BOOL;
    a.name = "HuJeo";
    a.desc = "Unlocks a hero";
    a.desc_korean = "\xec\x98\x81\xec\x9b\x85";
    a.value = 1.5f;
    a.value_kill = 300;
    a.value_gem = 20;
    a.value_gold = 5000;
    a.ishave = true;
    game::Item b;
    b.itemType = game::Item::ItemType::EXP;
    b.itemCalc = game::Item::ItemCalc::PERCENT;
    b.name = "HuJeo";
    b.value = -0.25f;
    b.value_kill = -1;
    b.value_gem = 2147483647;
    b.value_gold = -2147483647 - 1;
    game::Item c;
    c.name = "Timer";
    g.equipItem = {a, b, c};
    return g;
}

const char* recordName(int which) {
    return which == 0 ? "defaults" : "items";
}

void BM_Encode(benchmark::State& state) {
    const game::SaveCodec codec(registry());
    const game::GameData data = record(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = codec.encode(data);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::string(recordName(static_cast<int>(state.range(0)))) + " " + std::to_string(bytes) +
                   " bytes");
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(1);

void BM_Decode(benchmark::State& state) {
    const game::SaveCodec codec(registry());
    const std::string bytes = codec.encode(record(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        game::SaveDecodeResult r = codec.decode(bytes);
        if (!r.ok) state.SkipWithError(r.error.message().c_str());
        benchmark::DoNotOptimize(r.data.gold);
    }
    state.SetLabel(recordName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1);

// The general path alone: the graph read, then mapped onto the record (what streams of other
// writers take).
void BM_DecodeByGraph(benchmark::State& state) {
    const game::SaveCodec codec(registry());
    const std::string bytes = codec.encode(record(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        game::SaveDecodeResult r = codec.decodeByGraph(bytes);
        if (!r.ok) state.SkipWithError(r.error.message().c_str());
        benchmark::DoNotOptimize(r.data.gold);
    }
    state.SetLabel(recordName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DecodeByGraph)->Arg(0)->Arg(1);

// The reader alone, without mapping the graph onto the record.
void BM_ReadGraph(benchmark::State& state) {
    const game::SaveCodec codec(registry());
    const std::string bytes = codec.encode(record(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        hv::nrbf::ReadResult r = hv::nrbf::readGraph(bytes);
        benchmark::DoNotOptimize(r.graph.objects().data());
    }
    state.SetLabel(recordName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReadGraph)->Arg(0)->Arg(1);

fs::path benchFolder() {
    const char* env = std::getenv("HALVICOR_BENCH_DIR");
    fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path();
    std::string tmpl = (base / "halvicor-save-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

void BM_DurableSave(benchmark::State& state) {
    const fs::path dir = benchFolder();
    if (dir.empty()) {
        state.SkipWithError("cannot make a folder in $HALVICOR_BENCH_DIR");
        return;
    }
    {
        hv::WorldConfig config;
        config.dataDir = dir;
        config.echoLog = false;
        hv::World world(registry(), config);
        game::DataManager* m = world.createObject("Lobby Manager")->addComponent<game::DataManager>();
        m->Initialize();
        game::GameData data = record(0);
        m->Save(data);
        m->Save(data);
        for (auto _ : state) {
            ++data.gold;
            m->Save(data);
        }
        if (world.log().countErrors() > 0) state.SkipWithError("a save failed");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_DurableSave)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The floor: the system calls of a durable replace with the same bytes and nothing else. With a
// backup (Arg 1) they are those of Save; without (Arg 0) the bare temporary-fsync-rename-fsync.
void BM_SystemCallFloor(benchmark::State& state) {
    const bool backup = state.range(0) != 0;
    const fs::path dir = benchFolder();
    if (dir.empty()) {
        state.SkipWithError("cannot make a folder in $HALVICOR_BENCH_DIR");
        return;
    }
    const game::SaveCodec codec(registry());
    const std::string bytes = codec.encode(record(0));
    const std::string target = (dir / "gameData0019.dat").string();
    const std::string temp = target + ".tmp-1";
    const std::string bak = target + ".bak";
    const std::string bakTemp = bak + ".tmp-1";
    auto replace = [&] {
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0)
            return false;
        if (backup) {
            if (::link(target.c_str(), bakTemp.c_str()) != 0 && errno != ENOENT) return false;
            if (::rename(bakTemp.c_str(), bak.c_str()) != 0 && errno != ENOENT) return false;
        }
        if (::rename(temp.c_str(), target.c_str()) != 0) return false;
        int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0 || ::fsync(dfd) != 0) return false;
        return ::close(dfd) == 0;
    };
    replace();
    for (auto _ : state)
        if (!replace()) state.SkipWithError("a system call failed");
    fs::remove_all(dir);
}
BENCHMARK(BM_SystemCallFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
