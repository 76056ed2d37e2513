// The command line of `halvicor`: good lines set what they say; every bad line prints its fault
// and the usage and exits 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "data/PrefKeys.h"

namespace hv::app {
namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

// The source folder is a string literal supplied by the build, joined to "/assets" at compile
// time, so the tests find the assets from whatever directory they run in.
const std::string kAssets = HALVICOR_SOURCE_DIR "/assets";

// Owns a fresh folder for one test and removes it with its contents at the end of the scope, so it
// has to outlive the runs that use its paths.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "halvicor-cli-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer ending in a
        // null byte rather than the string itself.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        path_ = mkdtemp(buf.data());
    }
    ~TempFolder() {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of this statement, so the text is written out
        // before the path is handed to a run.
        std::ofstream(path_ / name) << text;
        return path_ / name;
    }

private:
    fs::path path_;
};

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the program inside the test process on string streams. With the default input, the first
// read meets the end of the input at once.
Outcome run(const Args& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = runProgram(args, in, out, err);
    return {status, out.str(), err.str()};
}

// Starts from a default CommandLine, so a case names only what its options change.
CommandLine with(std::function<void(CommandLine&)> set) {
    CommandLine c;
    set(c);
    return c;
}

// Parses without running anything and compares the whole structure, so an option that also changed
// another compared setting would fail. The cases mix "--name value" with "--name=value"; in
// "--script=a=b.hcs" only the first equals sign separates, leaving "a=b.hcs". The largest seed
// taken is 18446744073709551615; one more is refused in the next test.
TEST(CommandLine, GoodLinesSetWhatTheySay) {
    struct Case {
        Args args;
        CommandLine expected;
    } cases[] = {
        {{}, {}},
        {{"--headless"}, with([](CommandLine& c) { c.headless = true; })},
        {{"--stage", "100", "--hero=ZhoWoon"}, with([](CommandLine& c) {
             // 100 is accepted although it lies outside the run of stages 1 to 10.
             c.stage = 100;
             c.hero = "ZhoWoon";
         })},
        {{"--server", "rooms.example.org:27015", "--server-cert", "ca.pem"}, with([](CommandLine& c) {
             c.server = "rooms.example.org:27015";
             c.serverCert = "ca.pem";
         })},
        {{"--server=[::1]:1", "--server-fingerprint=ab"}, with([](CommandLine& c) {
             // The brackets keep the colons of an IPv6 address apart from the one before the port,
             // and they stay in the stored text. Port 1 is the lowest accepted, as "h:0" is
             // refused below.
             c.server = "[::1]:1";
             c.serverFingerprint = "ab";
         })},
        {{"--headless", "--script", "s.hcs", "--seed", "7", "--data-dir", "d", "--assets", "a",
          "--system-language", "Korean"},
         with([](CommandLine& c) {
             c.headless = true;
             c.script = "s.hcs";
             c.seed = 7;
             c.dataDir = "d";
             c.assets = "a";
             c.language = "Korean";
         })},
        {{"--script=s.hcs", "--seed=0", "--system-language=ko_KR.UTF-8"}, with([](CommandLine& c) {
             c.script = "s.hcs";
             c.seed = 0;
             // The parser stores the language as typed. An unknown name is a fault only later,
             // when the program runs, as the "Klingon" case below shows.
             c.language = "ko_KR.UTF-8";
         })},
        {{"--seed", "18446744073709551615"}, with([](CommandLine& c) { c.seed = UINT64_MAX; })},
        {{"--script=a=b.hcs"}, with([](CommandLine& c) { c.script = "a=b.hcs"; })},
        {{"--console", "--headless"}, with([](CommandLine& c) {
             // Console and headless go together, while console with a script or with the asset
             // check is refused.
             c.console = true;
             c.headless = true;
         })},
        {{"--check-assets", "--assets", "a"}, with([](CommandLine& c) {
             c.checkAssets = true;
             c.assets = "a";
         })},
        {{"-h"}, with([](CommandLine& c) { c.help = true; })},
        {{"--help"}, with([](CommandLine& c) { c.help = true; })},
        {{"--version"}, with([](CommandLine& c) { c.version = true; })},
        // The later of two values counts.
        {{"--seed", "1", "--seed", "2"}, with([](CommandLine& c) { c.seed = 2; })},
        {{"--server", "play.example:27015", "--server-fingerprint", "ab:CD"}, with([](CommandLine& c) {
             c.server = "play.example:27015";
             // The fingerprint keeps its colon and its mix of cases; parsing does not normalise
             // it.
             c.serverFingerprint = "ab:CD";
         })},
        {{"--server=[::1]:1", "--server-cert=ca.pem"}, with([](CommandLine& c) {
             c.server = "[::1]:1";
             c.serverCert = "ca.pem";
         })},
    };
    for (const Case& c : cases) {
        // A new object for each case, so settings from an earlier line cannot leak into this one.
        CommandLine got;
        std::string error;
        EXPECT_TRUE(parseCommandLine(c.args, got, error))
            << ::testing::PrintToString(c.args) << ": " << error;
        EXPECT_TRUE(got == c.expected) << ::testing::PrintToString(c.args);
    }
}

// Goes through the whole program rather than the parser alone, because the last cases fail only
// after the line has parsed. Those that reach that stage name the real assets folder where needed,
// so that the intended fault is the one reported.
TEST(CommandLine, EveryBadLinePrintsItsFaultAndTheUsageAndExitsTwo) {
    TempFolder tmp;
    // A regular file given as the data folder; the message is expected to name its path.
    const fs::path aFile = tmp.write("not-a-folder", "x");
    struct Case {
        Args args;
        // A fragment looked for anywhere in the error output, so it need not be the full message.
        std::string fault;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"run.hcs"}, "unknown option 'run.hcs'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--"}, "unknown option '--'"},
        {{"--script"}, "--script needs a value"},
        {{"--headless", "--seed"}, "--seed needs a value"},
        {{"--script="}, "--script needs a non-empty value"},
        {{"--data-dir", ""}, "--data-dir needs a non-empty value"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--help=me"}, "--help takes no value"},
        {{"--seed", "-1"}, "--seed takes a whole number"},
        {{"--seed", "seven"}, "--seed takes a whole number"},
        {{"--seed", "18446744073709551616"}, "--seed takes a whole number"},
        {{"--seed=12x"}, "--seed takes a whole number"},
        {{"--seed", " 7"}, "--seed takes a whole number"},
        {{"--stage", "0"}, "--stage takes 1 to 10, or 100"},
        {{"--stage", "11"}, "--stage takes 1 to 10, or 100"},
        {{"--stage=3x"}, "--stage takes 1 to 10, or 100"},
        {{"--hero"}, "--hero needs a value"},
        {{"--server", "localhost"}, "--server takes HOST:PORT"},
        {{"--server", ":27015", "--server-cert", "c"}, "--server takes HOST:PORT"},
        {{"--server", "h:0", "--server-cert", "c"}, "--server takes HOST:PORT"},
        {{"--server", "h:65536", "--server-cert", "c"}, "--server takes HOST:PORT"},
        {{"--server", "h:80"}, "--server needs one of --server-cert and --server-fingerprint"},
        {{"--server", "h:80", "--server-cert", "c", "--server-fingerprint", "ab"}, "needs one of"},
        {{"--server-fingerprint", "ab"}, "go with --server"},
        {{"--server", "h:27015x", "--server-cert", "c"}, "--server takes HOST:PORT"},
        {{"--script", "a.hcs", "--console"}, "cannot be combined"},
        {{"--console", "--check-assets"}, "cannot be combined"},
        {{"--check-assets", "--script=a.hcs"}, "cannot be combined"},
        // Faults found once the line has been read.
        {{"--system-language", "Klingon", "--assets", kAssets}, "unknown system language \"Klingon\""},
        {{"--assets", "/no/such/halvicor/assets"},
         "the assets folder /no/such/halvicor/assets does not exist"},
        {{"--script", (tmp.path() / "missing.hcs").string(), "--assets", kAssets}, "cannot open the script"},
        {{"--console", "--data-dir", aFile.string(), "--assets", kAssets}, aFile.string()},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        const std::string line = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 2) << line;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(r.err.rfind("halvicor: ", 0), 0u) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.fault), std::string::npos) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(std::string(usage())), std::string::npos) << line << ": no usage\n" << r.err;
        // Faults and usage go to the error stream alone, so output piped elsewhere stays empty.
        EXPECT_EQ(r.out, "") << line;
    }
}

TEST(CommandLine, GoodLinesRun) {
    TempFolder tmp;
    // The script advances no frames, so the clock still reads 0: this expectation holds and the
    // one in the next script fails.
    const fs::path passing = tmp.write("pass.hcs", "expect Time.time == 0\n");
    const fs::path failing = tmp.write("fail.hcs", "expect Time.time == 1\n");
    // Only a path at this point; the folder is not created here, so the console run has to make
    // it.
    const fs::path data = tmp.path() / "data";
    const std::string key(game::pref::key::backVol);
    // Setting the preference and checking it each answer "ok", which gives the two lines expected
    // below.
    const std::string input = "pref set " + key + " 0.5\nexpect pref " + key + " ~= 0.5\nexit\n";
    struct Case {
        Args args;
        std::string input;
        // 0 for success and 1 for a script with a failed expectation, distinct from the 2 of a bad
        // command line.
        int status;
        std::string says;
    } cases[] = {
        {{"--help"}, "", 0, std::string(usage())},
        {{"--version"}, "", 0, "halvicor "},
        {{"--headless", "--script", passing.string(), "--assets", kAssets}, "", 0, "1 passed, 0 failed"},
        // A script whose expectation fails is no fault of the command line.
        {{"--headless", "--script=" + failing.string(), "--assets=" + kAssets}, "", 1, "0 passed, 1 failed"},
        {{"--console", "--data-dir", data.string(), "--assets", kAssets, "--seed", "3"},
         input,
         0,
         "ok\nok\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args, c.input);
        const std::string line = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << line << "\n" << r.out;
        // Looks at the error stream only, since --help rightly prints the usage on standard
        // output.
        EXPECT_EQ(r.err.find("usage:"), std::string::npos) << line;
    }
    // Checked after the runs have returned, when the console session has ended and its preferences
    // should be on disk.
    EXPECT_TRUE(fs::exists(data / "preferences.json"))
        << "the console's device keeps the data folder it was given";
}

}  // namespace
}  // namespace hv::app
