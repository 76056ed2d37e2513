// Save files against the runtime's own binary formatter (Debian's Mono), driven through the
// project's peer program tests/data/interop/GameDataPeer.cs, compiled here at test time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/SaveCodec.h"
#include "data_test_support.h"
#include "platform/core/AtomicFile.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Searches the folders of PATH in order, as a shell does; an empty entry means the current folder.
// Gives an empty path when nothing executable is found, which callers test for.
fs::path onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Makes one shell word of any text. A single quote cannot stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct RunResult {
    // Stays -1 when the command could not be started, and is -1 as well when a signal ended it.
    int status = -1;
    std::string out;
    std::string err;
};

// The peer, compiled twice: as the game's library, and as another build's library of another name.
class Peer {
public:
    // Compiled on first use and shared by the tests after that, since compiling is slow; the
    // folder is removed when the program ends.
    static Peer& instance() {
        static Peer peer;
        return peer;
    }
    // Empty when the peer is ready to run.
    const std::string& skipReason() const { return skip_; }

    RunResult run(const std::string& assembly, const std::vector<std::string>& args) const {
        std::string cmd = quote(mono_.string()) + " " + quote((dir_ / (assembly + ".exe")).string());
        for (const auto& a : args)
            cmd += " " + quote(a);
        return shell(cmd);
    }
    fs::path file(const std::string& name) const { return dir_ / name; }

private:
    Peer() {
        const fs::path mcs = onPath("mcs");
        mono_ = onPath("mono");
        if (mcs.empty() || mono_.empty()) {
            skip_ =
                "Mono is not installed: mcs or mono is not on PATH (scripts/install-deps.sh installs the "
                "Debian packages mono-mcs and mono-runtime)";
            return;
        }
        char tmpl[] = "/tmp/halvicor-peer-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            skip_ = "cannot make a temporary folder for the peer";
            return;
        }
        dir_ = tmpl;
        const std::string source = std::string(HALVICOR_SOURCE_DIR) + "/tests/data/interop/GameDataPeer.cs";
        // The source is the same both times. The output name differs, and with it the library name
        // the formatter writes into its streams.
        for (const char* assembly : {"Halvicor", "OtherBuild"}) {
            RunResult r =
                shell(quote(mcs.string()) + " -nologo -out:" + quote((dir_ / assembly).string() + ".exe") +
                      " " + quote(source));
            if (r.status != 0) {
                // Missing Mono merely skips the tests, but a peer that does not compile is a
                // failure. It is reported once, in the test that first asks for the peer, and
                // later tests skip with the same text.
                failure_ = "mcs could not compile the peer: " + r.out + r.err;
                ADD_FAILURE() << failure_;
                skip_ = failure_;
                return;
            }
        }
    }
    ~Peer() {
        std::error_code ec;
        // dir_ is empty when the constructor gave up before making the folder.
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    RunResult shell(const std::string& cmd) const {
        RunResult r;
        // popen captures standard output only, so errors go through a file. The process id keeps
        // test programs running at the same time from sharing it.
        const fs::path errFile =
            (dir_.empty() ? fs::path("/tmp") : dir_) / ("stderr-" + std::to_string(::getpid()));
        FILE* p = ::popen((cmd + " 2>" + quote(errFile.string())).c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        // Reads to the end before pclose, so a command with much output is not left blocked on a
        // full pipe.
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, n);
        int status = ::pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = hv::readWholeFile(errFile).bytes;
        std::error_code ec;
        fs::remove(errFile, ec);
        return r;
    }

    fs::path mono_;
    fs::path dir_;
    std::string skip_;
    std::string failure_;
};

// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in
// the test body.
#define SKIP_WITHOUT_PEER()                                                                        \
    do {                                                                                           \
        if (!Peer::instance().skipReason().empty()) GTEST_SKIP() << Peer::instance().skipReason(); \
    } while (0)

const SaveCodec& codec() {
    static const SaveCodec c(testing::dataRegistry());
    return c;
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(Interop, TheReferenceFormatterReadsEveryFileWeWrite) {
    SKIP_WITHOUT_PEER();
    // Encoding does not clamp, so these values need not lie in their ranges, unlike in the tests
    // that go through the manager.
    GameData items = testing::everyFieldChanged();
    // Sample items 0 to 3 cover the four item types and both the empty and the filled Chinese
    // text.
    for (int k = 0; k < 4; ++k)
        items.equipItem.push_back(testing::sampleItem(k));
    GameData text;
    text.equipItem.push_back(testing::sampleItem(5));
    // Mixes three-byte and four-byte UTF-8 with quotes and a backslash. A four-byte character
    // takes two UTF-16 units in the peer's strings, and the dump has to escape the rest.
    text.equipItem[0].desc_Japanese = "\xe3\x81\x82\xf0\x9f\x8e\xae \"quoted\" \\ back";
    const struct {
        const char* name;
        GameData data;
    } cases[] = {{"defaults", GameData()},
                 {"every field changed", testing::everyFieldChanged()},
                 {"items present", items},
                 {"texts outside ASCII", text}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Peer::instance().file("ours.dat");
        writeBytes(file, codec().encode(c.data));
        RunResult r = Peer::instance().run("Halvicor", {"read", file.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        // The peer prints what it read in the same form as dump(), so equal text means equal
        // fields.
        EXPECT_EQ(r.out, testing::dump(c.data));
    }
}

TEST(Interop, WeReadEveryFileTheReferenceFormatterWrites) {
    SKIP_WITHOUT_PEER();
    // Files from the library of another name must decode to the same record, without notes.
    for (const char* assembly : {"Halvicor", "OtherBuild"}) {
        for (const char* name : {"defaults", "changed", "items"}) {
            SCOPED_TRACE(std::string(assembly) + ", " + name);
            const fs::path file = Peer::instance().file("theirs.dat");
            RunResult r = Peer::instance().run(assembly, {"write", name, file.string()});
            ASSERT_EQ(r.status, 0) << r.err;
            SaveDecodeResult back = codec().decode(hv::readWholeFile(file).bytes);
            ASSERT_TRUE(back.ok) << back.error.message();
            EXPECT_EQ(testing::dump(back.data), r.out);
            // The message is evaluated only when the check fails, so front() is never called on an
            // empty list.
            EXPECT_TRUE(back.notes.empty()) << back.notes.front();
        }
    }
}

// Without items the two writers agree to the byte: same records, same order, same ids.
TEST(Interop, WithoutItemsOurFileIsTheReferenceFormattersByteForByte) {
    SKIP_WITHOUT_PEER();
    const struct {
        const char* name;
        GameData data;
    } cases[] = {{"defaults", GameData()}, {"changed", testing::everyFieldChanged()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Peer::instance().file("theirs.dat");
        RunResult r = Peer::instance().run("Halvicor", {"write", c.name, file.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        // Compared first, so that a difference in the bytes below must come from the encoding and
        // not from the values.
        ASSERT_EQ(r.out, testing::dump(c.data)) << "the two sides do not describe the same record";
        EXPECT_EQ(codec().encode(c.data), hv::readWholeFile(file).bytes);
    }
}

}  // namespace
}  // namespace game
