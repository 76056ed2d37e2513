/*
 * Checks the text console that drives game devices: literals and tokens, paths to fields and
 * methods, expectations, waits and device commands. A line is handed whole to Console::execute,
 * which acts on the session's current device and returns its output with a failed and an
 * expectation flag; runScript does this for a whole script and adds a summary and a status. The
 * syntax tests call the parser and the comparison directly, the others go through a session. Much
 * of what is checked is the wording of faults, so changing a message means changing it here.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <tuple>

#include "TestSupport.h"
#include "platform/console/Console.h"
#include "platform/console/ConsoleSyntax.h"
#include "platform/core/DataFolderLock.h"

namespace hv::test {
namespace {

struct ConsoleFixture : ::testing::Test {
    // Declared before the console, which works on it and must be gone first. No device exists yet;
    // the first command that needs one makes it.
    console::Session session{testRegistry(), quietConfig(), true};
    console::Console console{session};

    // Runs a script; returns the printed lines.
    std::vector<std::string> run(const std::string& script, int* status = nullptr) {
        std::istringstream in(script);
        std::ostringstream out;
        int s = console.runScript(in, out);
        // Callers that look only at the printed lines may leave the status out.
        if (status) *status = s;
        std::vector<std::string> lines;
        std::istringstream o(out.str());
        for (std::string l; std::getline(o, l);)
            lines.push_back(l);
        return lines;
    }
    std::string line(const std::string& command) { return console.execute(command, 1).output; }
};

TEST(ConsoleSyntax, Literals) {
    struct Case {
        const char* token;
        Value expected;
    } cases[] = {
        {"true", Value(true)},
        {"false", Value(false)},
        {"null", Value()},
        {"42", Value(42)},
        {"-3", Value(-3)},
        {"2.5", Value(2.5f)},
        {"1e3", Value(1000.0f)},
        {"\"a b\"", Value("a b")},
        {"\"q\\\"\\\\\\n\"", Value("q\"\\\n")},
        {"\"\\u00e9\"", Value("\xc3\xa9")},
        {"\"\\ud55c\"", Value("\xed\x95\x9c")},
        // A surrogate pair is one character past U+FFFF, four bytes of UTF-8.
        {"\"\\ud83d\\ude00\"", Value("\xf0\x9f\x98\x80")},
        {"\"a\\uD83D\\uDE00b\"", Value("a\xf0\x9f\x98\x80"
                                       "b")},
        {"\"\\udbff\\udfff\"", Value("\xf4\x8f\xbf\xbf")},
        {"(1,2.5,-3)", Value(Vec3{1, 2.5f, -3})},
        {"#ff0000", Value(Color{1, 0, 0, 1})},
        {"#FF000080", Value(Color{1, 0, 0, 128 / 255.0f})},
        {"#00000000", Value(Color{0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        std::string error;
        auto v = console::parseLiteral(c.token, error);
        // Stops here on failure, because the next line reads the value out of the result.
        ASSERT_TRUE(v) << c.token << ": " << error;
        EXPECT_EQ(*v, c.expected) << c.token;
    }
    // 99999999999 does not fit an int and must not wrap round or turn into a float. A colour takes
    // six or eight hexadecimal digits and nothing else, so a sign or a blank, which common number
    // parsers skip or accept, is refused as well.
    for (const char* bad : {"tru", "\"open", "(1,2)", "1.2.3", "\"\\x\"", "99999999999", "#ff00", "#ff00000",
                            "#gg0000", "#ff0000ff00", "#+f0000", "# ff0000"}) {
        std::string error;
        EXPECT_FALSE(console::parseLiteral(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ConsoleSyntax, LoneSurrogatesAreRefused) {
    struct Case {
        const char* token;
        const char* says;
    } cases[] = {
        {"\"\\ud83d\"", "lone high surrogate \\ud83d"},
        {"\"\\ud83dx\"", "lone high surrogate \\ud83d"},
        {"\"\\ud83d\\u0041\"", "lone high surrogate \\ud83d"},
        {"\"\\ud83d\\ud83d\"", "lone high surrogate \\ud83d"},
        {"\"\\ude00\"", "lone low surrogate \\ude00"},
        {"\"x\\ude00\\ud83d\"", "lone low surrogate \\ude00"},
        {"\"\\ud83d\\ude0\"", "four hexadecimal digits"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(console::parseLiteral(c.token, error)) << c.token;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.token << " -> " << error;
        // The whole line is refused before anything runs.
        std::vector<std::string> tokens;
        // The tokenizer judges quoted text too, so a preference cannot be half set by a line with
        // a broken literal at its end.
        EXPECT_FALSE(console::tokenize(std::string("pref set NickName ") + c.token, tokens, error))
            << c.token;
    }
}

TEST(ConsoleSyntax, ColoursPrintAsTheyAreWritten) {
    // Each has eight digits in lower case, the form that toLiteral() writes; only such literals
    // come back unchanged.
    for (const char* literal : {"#ff000080", "#00000000", "#12abcdef"}) {
        std::string error;
        auto v = console::parseLiteral(literal, error);
        ASSERT_TRUE(v) << literal << ": " << error;
        EXPECT_EQ(v->toLiteral(), literal);
    }
    std::string error;
    // Six digits mean full alpha, so the printed form gains "ff" and turns to lower case.
    EXPECT_EQ(console::parseLiteral("#FFFFFF", error)->toLiteral(), "#ffffffff");
    // A colour between 255ths keeps its exact channels in print.
    EXPECT_EQ(Value(Color{1, 0, 0, 0.5f}).toLiteral(), "rgba(1.0,0.0,0.0,0.5)");
}

TEST(ConsoleSyntax, ColoursComparePerChannel) {
    const Value red(Color{1, 0, 0, 1});
    const Value halfRed(Color{1, 0, 0, 0.5f});
    // For ~= each channel may be about one 255th off. Half is 127.5 of 255, so 7f (127) and 80
    // (128) match, while 81 (129) is 1.5 away and does not. Likewise fe is one step from full red
    // and matches, and fd is two steps away.
    struct Case {
        Value found;
        const char* op;
        const char* literal;
        bool holds;
    } cases[] = {
        {red, "==", "#ff0000", true},
        {red, "==", "#ff0000ff", true},
        {red, "!=", "#ff000000", true},
        {halfRed, "==", "#ff000080", false},  // 128/255 is not 0.5
        {halfRed, "~=", "#ff000080", true},
        {halfRed, "~=", "#ff00007f", true},
        {halfRed, "~=", "#ff000081", false},
        {halfRed, "~=", "#fe000080", true},
        {halfRed, "~=", "#fd000080", false},
        {Value(Color{0.2f, 0.4f, 0.6f, 0.8f}), "~=", "#336699cc", true},
        {Value(Color{0.2f, 0.4f, 0.6f, 0.8f}), "~=", "#336699cd", true},
        {Value(Color{0.2f, 0.4f, 0.6f, 0.8f}), "~=", "#336699ce", false},
    };
    for (const Case& c : cases) {
        std::string error;
        auto expected = console::parseLiteral(c.literal, error);
        ASSERT_TRUE(expected) << c.literal;
        // Starts as the wrong answer, so a comparison that returns without writing its result
        // fails the check.
        bool holds = !c.holds;
        ASSERT_TRUE(console::Console::compare(c.found, c.op, *expected, holds, error))
            << c.literal << ": " << error;
        EXPECT_EQ(holds, c.holds) << c.found.toLiteral() << " " << c.op << " " << c.literal;
    }
    // A colour against anything but a colour, or ordered, cannot be judged: it is a fault of the line.
    for (auto [found, op, expected] :
         {std::tuple{red, "==", Value("#ff0000")}, std::tuple{Value("#ff0000"), "!=", red},
          std::tuple{red, "~=", Value(1.0f)}, std::tuple{red, "<", red}}) {
        bool holds = false;
        std::string error;
        // The return value says whether the comparison made sense and the last flag how it came
        // out; here only the first is of interest.
        EXPECT_FALSE(console::Console::compare(found, op, expected, holds, error)) << op;
        EXPECT_FALSE(error.empty());
    }
}

TEST(ConsoleSyntax, TokensKeepQuotedBlanksAndStopAtComments) {
    std::vector<std::string> t;
    std::string error;
    // Blanks within quotes and parentheses do not split a token, and a # within quotes starts no
    // comment. The quotes stay in the token, so later steps can tell the text "5" from the number
    // 5.
    ASSERT_TRUE(console::tokenize(R"(set $"Canvas/ready UI".text "a # b" (1, 2, 3) # note)", t, error));
    EXPECT_EQ(t, (std::vector<std::string>{"set", R"($"Canvas/ready UI".text)", R"("a # b")", "(1, 2, 3)"}));
    EXPECT_FALSE(console::tokenize(R"(set x "open)", t, error));
    // A # opens a colour only if exactly six or eight hexadecimal digits follow and the token ends
    // there; otherwise it starts a comment. "#add more soldiers" has three such digits and
    // "#deadbeefcafe" has twelve, so both are comments.
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"expect Image.color == #ff000080 # alpha", {"expect", "Image.color", "==", "#ff000080"}},
        {"set Image.color #FFFFFF", {"set", "Image.color", "#FFFFFF"}},
        {"#ff0000", {"#ff0000"}},
        {"# a comment", {}},
        {"#add more soldiers", {}},
        {"#deadbeefcafe", {}},
        {"set x #ff00 is a comment", {"set", "x"}},
    };
    for (const Case& c : cases) {
        // The same vector is used for all the rows, so the tokenizer must clear what the row
        // before has left in it.
        ASSERT_TRUE(console::tokenize(c.line, t, error)) << c.line;
        EXPECT_EQ(t, c.tokens) << c.line;
    }
}

TEST_F(ConsoleFixture, FieldsMethodsAndRoutinesThroughPaths) {
    ASSERT_EQ(line("load Field"), "loaded Field");
    // Starts at a value that no passing script returns, so the check at the end shows that the run
    // has set it.
    int status = -1;
    // The lines build on each other: a later one reads the label, the switch and the argument that
    // an earlier one has set. Plain Probe and Probe@Soldier are different components, which is why
    // one can be enabled and the other not.
    auto out = run(R"(
expect Probe.label == "manager"
expect Probe@Soldier.enabled == false
expect Probe.partner.enabled == false
expect Probe.partner == "Probe@$\"Soldier\""
expect Probe.targets.count == 3
expect Probe.targets[1].name == "readyUI"
expect Probe.other.name == "Hero"
set Probe.label "boss"
expect Probe.label == "boss"
set Probe@Soldier.enabled true
expect $Soldier.Probe.enabled == true
expect call Probe.Twice 21 == 42
call Probe.Scale 3
expect Probe.lastArg == 3
call Probe.Ticker 0.1
step 0.55
expect Probe.pings == 0
set $template:Hero.Probe.pings 5
expect $template:Hero.Probe.pings == 5
)",
                   &status);
    for (auto& l : out)
        EXPECT_EQ(l.find("FAIL"), std::string::npos) << l;
    EXPECT_EQ(status, 0);
}

TEST_F(ConsoleFixture, LinesThatCannotRunFailByLineAndTheScriptGoesOn) {
    int status = 0;
    auto out = run(R"(load Field
get NoSuchType.x
get Probe.nosuch
set Probe.label 5
call Probe.Twice "x"
expect Probe.label == "manager"
bogus command
get Probe.targets[9]
expect Probe.label <> "x"
set $"unclosed 1
)",
                   &status);
    EXPECT_NE(status, 0);
    // Stops before the indexing below would read past the end.
    ASSERT_GE(out.size(), 10u);
    EXPECT_EQ(out[1].rfind("FAIL line 2: unknown path 'NoSuchType.x'", 0), 0u) << out[1];
    EXPECT_EQ(out[2].rfind("FAIL line 3: Probe has no field or method 'nosuch'", 0), 0u) << out[2];
    EXPECT_EQ(out[3].rfind("FAIL line 4: field 'label' takes string, not int", 0), 0u) << out[3];
    EXPECT_EQ(out[4].rfind("FAIL line 5:", 0), 0u) << out[4];
    // This expectation also shows that the refused set two lines earlier left the label as it was.
    EXPECT_EQ(out[5], "ok");
    EXPECT_EQ(out[6].rfind("FAIL line 7: unknown command 'bogus'", 0), 0u) << out[6];
    EXPECT_EQ(out[7].rfind("FAIL line 8: index 9 is past the end", 0), 0u) << out[7];
    EXPECT_EQ(out[8].rfind("FAIL line 9: '<>' is not an operator", 0), 0u) << out[8];
    EXPECT_EQ(out[9].rfind("FAIL line 10:", 0), 0u) << out[9];
    EXPECT_EQ(out.back(), "1 passed, 8 failed");
}

TEST_F(ConsoleFixture, ExpectationsReportWhatWasFound) {
    // No frame runs between the rows, so the clock of the new device is still at 0 and the values
    // can be compared exactly.
    struct Case {
        const char* line;
        bool holds;
    } cases[] = {
        {"expect Time.time == 0", true},
        {"expect Time.time ~= 0.00001", true},
        {"expect Time.time > 0", false},
        {"expect Time.time >= 0", true},
        {"expect Time.time != 1.5", true},
        {"expect Scene.name == \"\"", true},
        {"expect Scene.name contains \"x\"", false},
        {"expect Time.timeScale < 2", true},
    };
    for (const Case& c : cases) {
        auto r = console.execute(c.line, 3);
        // The flag marks the kind of line and not its outcome, so it is set for expectations that
        // fail too.
        EXPECT_TRUE(r.expectation) << c.line;
        EXPECT_EQ(!r.failed, c.holds) << c.line << " -> " << r.output;
    }
    auto r = console.execute("expect Time.timeScale == 2", 9);
    EXPECT_EQ(r.output, "FAIL line 9: expected Time.timeScale == 2, found 1.0");
}

TEST_F(ConsoleFixture, WaitStepsFramesUntilTheConditionHoldsOrGivesUpNamingIt) {
    // Frames of 10 ms, short enough for the timeouts below to span several of them.
    line("fps 100");
    struct Case {
        const char* line;
        bool holds;
        float timeAtLeast;  // game time the devices reached
    } cases[] = {
        {"wait Time.time >= 0.05 timeout=5", true, 0.05f},
        {"wait Time.time > 0", true, 0.0f},  // held after one frame
        {"wait Time.time < 0 timeout=0.05", false, 0.0f},
        {"wait $nothing.name == \"x\" timeout=0.02", false, 0.0f},  // never resolves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The clock runs on from row to row, so each one is measured from where it starts.
        const double before = session.current().time().time;
        auto r = console.execute(c.line, 4);
        EXPECT_TRUE(r.expectation);
        EXPECT_EQ(!r.failed, c.holds) << r.output;
        // The small allowance is for rounding as the frames are added up.
        EXPECT_GE(session.current().time().time - before, c.timeAtLeast - 1e-4);
        // Bounded by its timeout: a few frames of 10 ms past it at most.
        EXPECT_LT(session.current().time().time - before, 5.2);
        // The last row names an object that does not exist. A path that cannot be resolved is not
        // an immediate fault, as the object may still appear; the wait goes on until its timeout.
        if (!c.holds) {
            EXPECT_TRUE(r.output.starts_with("FAIL line 4: wait ")) << r.output;
        }
    }
    auto r = console.execute("wait Time.time < 0 timeout=0.03", 7);
    EXPECT_TRUE(r.output.starts_with(
        "FAIL line 7: wait Time.time < 0 gave up after 0.03 s: expected Time.time < 0, found "))
        << r.output;
    // The timeout must be a number above 0, and 601 is already too long. These lines are faults of
    // form and fail without a condition being judged.
    for (const char* bad : {"wait Time.time > 0 timeout=0", "wait Time.time > 0 timeout=601",
                            "wait Time.time >", "wait Time.time > 0 timeout=x"})
        EXPECT_TRUE(console.execute(bad, 1).failed) << bad;
}

TEST_F(ConsoleFixture, LaterSystemsSayTheyAreNotAvailable) {
    for (const char* l : {"press $x", "axis 1 0", "savefile", "get Save.gold"}) {
        auto r = console.execute(l, 1);
        EXPECT_TRUE(r.failed) << l;
        EXPECT_NE(r.output.find("not available"), std::string::npos) << l << " -> " << r.output;
    }
}

// The log command remembers how far it has printed, but an expectation on the log searches all of
// it, so "first" is still found after it was printed.
TEST_F(ConsoleFixture, LogPrintsOnlyNewLines) {
    session.current().log().info("first");
    EXPECT_EQ(line("log"), "first");
    EXPECT_EQ(line("log"), "(no new log lines)");
    session.current().log().info("second");
    EXPECT_EQ(line("log"), "second");
    EXPECT_FALSE(console.execute("expect log contains \"first\"", 1).failed);
}

TEST_F(ConsoleFixture, DevicesHaveTheirOwnFreshDataFolders) {
    World& a = session.current();
    // Makes the device and also makes it the current one; the reference to the first stays usable
    // because the session keeps both.
    World& b = session.use("B", 3, "Korean", {});
    EXPECT_NE(a.dataDir(), b.dataDir());
    EXPECT_FALSE(a.dataDir().empty());
    EXPECT_EQ(b.systemLanguage(), "Korean");
    EXPECT_EQ(b.config().seed, 3u);
    // The device was made with seed 3, so asking for seed 4 is a contradiction and not a way to
    // change it.
    EXPECT_TRUE(console.execute("device B seed=4", 1).failed) << "options only when created";
    // A locale name is accepted in place of a language name and turned into one, here "Japanese".
    // A name that is neither fails.
    EXPECT_FALSE(console.execute("device C lang=ja_JP.UTF-8", 1).failed);
    EXPECT_EQ(session.current().systemLanguage(), "Japanese");
    EXPECT_TRUE(console.execute("device D lang=Klingon", 1).failed);
}

// A device that has quit writes nothing more, so changing its stored preferences is refused with
// a line that says so; reading them still works.
TEST_F(ConsoleFixture, AQuitDeviceRefusesChangesToItsPreferences) {
    int status = 0;
    auto out = run(R"(pref set probe.count 3
quit
pref set probe.count 7
pref del probe.count
pref get probe.count
expect pref probe.count == 3
)",
                   &status);
    EXPECT_NE(status, 0);
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0], "ok");
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(out[i].rfind("FAIL line " + std::to_string(i + 1) + ": device A has quit", 0), 0u)
            << out[i];
        EXPECT_NE(out[i].find("cannot change"), std::string::npos) << out[i];
    }
    EXPECT_EQ(out[4], "3");
    EXPECT_EQ(out[5], "ok");
    // Reads the file through a second object, so what is checked is what reached the disk and not
    // what the device holds in memory.
    Preferences onDisk(session.current().dataDir() / std::string(Preferences::kFileName));
    EXPECT_EQ(onDisk.load().outcome, Preferences::LoadOutcome::Loaded);
    EXPECT_EQ(onDisk.getInt("probe.count"), 3) << "what the device shows is what it wrote";
}

// A device line naming a data folder that another game process holds fails and says so.
TEST_F(ConsoleFixture, ADeviceOnAFolderHeldByAnotherProcessFails) {
    TempFolder held;
    // Two pipes keep the processes in step: over the first the child reports whether it got the
    // folder, and closing the second tells it to end.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Empties the output buffers before the fork; otherwise the child would hold a copy of
    // unprinted text.
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must close its own copy of the write end of the release pipe, or its read would
    // never see the end of the file. It leaves by _exit, which skips the cleanup and test code
    // that belong to the parent. The alarm ends it if the parent never lets go.
    if (child == 0) {
        ::alarm(20);
        ::close(ready[0]);
        ::close(release[1]);
        // The claim lives in this variable until the child ends, so the folder stays held while
        // the parent runs its command.
        DataFolderLock::Result claimed = DataFolderLock::claim(held.path());
        char byte = claimed.ok() ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    // Blocks until the child has tried its claim, so the command below cannot get to the folder
    // first.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    // Has to run before the release pipe is closed, since closing it lets the child end and give
    // up the folder.
    console::CommandResult r = console.execute("device E datadir=\"" + held.path().string() + "\"", 1);
    ::close(release[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.output.find(held.path().string() + " is in use by another game process"), std::string::npos)
        << r.output;
    // The device line must not leave the current device pointing at the folder that the other
    // process holds.
    EXPECT_TRUE(session.current().dataDir().empty());
}

TEST(ConsoleDevices, TheFirstDeviceLineMakesDeviceAWithItsOptions) {
    TempFolder dir;
    console::Session session{testRegistry(), quietConfig(), true};
    console::Console console{session};
    EXPECT_TRUE(session.worlds().empty()) << "no device before the first line";
    const std::string line = "device A seed=9 lang=Korean datadir=\"" + dir.path().string() + "\"";
    auto r = console.execute(line, 1);
    ASSERT_FALSE(r.failed) << r.output;
    ASSERT_EQ(session.worlds().size(), 1u);
    World& a = session.current();
    EXPECT_EQ(a.deviceName(), "A");
    EXPECT_EQ(a.config().seed, 9u);
    EXPECT_EQ(a.systemLanguage(), "Korean");
    EXPECT_EQ(a.dataDir(), dir.path());
    EXPECT_FALSE(console.execute("pref set backVol 0.5", 2).failed);
    EXPECT_FALSE(console.execute("quit", 3).failed);
    // The file is looked for only after the quit above, by which time the device must have written
    // its preferences.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "preferences.json")) << "written in the folder given";

    // Switching back with the options it was made with is fine; with others it is a fault.
    struct Case {
        std::string line;
        bool fails;
        const char* says;
    } cases[] = {
        {"device A", false, ""},
        {"device A seed=9", false, ""},
        {"device A lang=ko_KR.UTF-8", false, ""},
        {line, false, ""},
        {"device A seed=10", true, "exists already with seed=9"},
        {"device A lang=Japanese", true, "exists already with lang=Korean"},
        {"device A datadir=/tmp", true, "exists already with datadir="},
    };
    for (const Case& c : cases) {
        auto res = console.execute(c.line, 4);
        EXPECT_EQ(res.failed, c.fails) << c.line << " -> " << res.output;
        EXPECT_NE(res.output.find(c.says), std::string::npos) << c.line << " -> " << res.output;
    }
}

TEST(ConsoleDevices, ACommandBeforeAnyDeviceLineMakesDeviceAWithTheDefaults) {
    struct Case {
        const char* first;
    } cases[] = {{"pref set backVol 0.5"}, {"frames 2"}, {"expect Time.time ~= 0"}, {"log"}};
    for (const Case& c : cases) {
        // A session of its own for each row, so each command really is the first.
        console::Session session{testRegistry(), quietConfig(), true};
        console::Console console{session};
        auto r = console.execute(c.first, 1);
        EXPECT_FALSE(r.failed) << c.first << " -> " << r.output;
        ASSERT_EQ(session.worlds().size(), 1u) << c.first;
        EXPECT_EQ(session.current().deviceName(), "A");
        EXPECT_EQ(session.current().config().seed, quietConfig().seed);
        EXPECT_FALSE(session.current().dataDir().empty()) << "a fresh data folder";
        // Made already: options now differ from what it was made with.
        EXPECT_TRUE(console.execute("device A seed=77", 2).failed) << c.first;
    }
}

TEST(ConsoleDevices, DeviceAMadeAfterAnotherKeepsTheSessionsDataFolder) {
    TempFolder dir;
    // The session's base settings name a folder that is meant for device A alone. Device B, though
    // made first, has to get another one.
    WorldConfig base = quietConfig();
    base.dataDir = dir.path();
    console::Session session{testRegistry(), base, true};
    console::Console console{session};
    ASSERT_FALSE(console.execute("device B", 1).failed);
    EXPECT_NE(session.current().dataDir(), dir.path());
    ASSERT_FALSE(console.execute("device A", 2).failed);
    EXPECT_EQ(session.current().dataDir(), dir.path());
    EXPECT_EQ(session.worlds().size(), 2u);
}

TEST_F(ConsoleFixture, TheTimeScaleRefusesWhatWouldStopTheClock) {
    // Finite values over 100, such as 1e16, are refused just like infinity, because a huge step
    // would spoil the clock as well. Zero is allowed: frames still pass while game time stands
    // still.
    struct Case {
        const char* value;
        bool accepted;
        float scale;
    } cases[] = {
        {"2.5", true, 2.5f}, {"0", true, 0},         {"100", true, 100},   {"100.5", false, 0},
        {"1e16", false, 0},  {"inf", false, 0},      {"-inf", false, 0},   {"nan", false, 0},
        {"-1", false, 0},    {"\"fast\"", false, 0}, {"3.4e38", false, 0},
    };
    for (const Case& c : cases) {
        // Back to 1 before each row, so a refused value has a known scale to leave in place and no
        // row depends on the one before.
        ASSERT_FALSE(console.execute("set Time.timeScale 1", 1).failed);
        auto r = console.execute(std::string("set Time.timeScale ") + c.value, 2);
        EXPECT_EQ(r.failed, !c.accepted) << c.value << " -> " << r.output;
        if (!c.accepted) {
            EXPECT_NE(r.output.find("from 0 to 100"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("it stays 1.0"), std::string::npos) << r.output;
        }
        EXPECT_EQ(session.current().time().timeScale, c.accepted ? c.scale : 1.0f) << c.value;
        // The next frames end, and the clock stays a number.
        EXPECT_FALSE(console.execute("frames 3", 3).failed);
        EXPECT_TRUE(std::isfinite(session.current().time().time)) << c.value;
    }
}

TEST_F(ConsoleFixture, DestroyTakesObjectsAtTheEndOfTheFrame) {
    ASSERT_EQ(line("load Field"), "loaded Field");
    World& w = session.current();
    // The reference turns empty when its object is destroyed, which lets the test see the exact
    // frame at which that happens.
    Ref<GameObject> soldier(w.find("Soldier"));
    ASSERT_TRUE(soldier);
    EXPECT_EQ(line("destroy $Soldier"), "destroying 1 object at the end of the frame");
    EXPECT_TRUE(soldier) << "still there until the frame ends";
    // The object is hidden from selectors at once, though it still exists. A second destroy in the
    // same frame would therefore not find it.
    EXPECT_EQ(line("count $Soldier"), "0") << "selectors no longer see it";
    line("frames 1");
    EXPECT_FALSE(soldier);
    // The manager's reference to it now reads as empty, as it would after game code destroyed it.
    EXPECT_EQ(line("get Probe.partner"), "null");

    // A child and an indexed match; the children of a destroyed object go with it.
    Ref<GameObject> ready(w.find("Canvas")->findChild("readyUI"));
    EXPECT_EQ(line("destroy $\"Canvas\""), "destroying 1 object at the end of the frame");
    line("frames 1");
    EXPECT_FALSE(ready);

    // The soldier was destroyed above, so its row now matches nothing. The index row does find an
    // object, but fewer than the index asks for, and gets a message of its own.
    struct Case {
        const char* line;
        const char* says;
    } faults[] = {
        {"destroy", "it is: destroy $SEL"},
        {"destroy Probe", "it is: destroy $SEL"},
        {"destroy $Soldier", "no object matches $Soldier"},
        {"destroy $Manager[3]", "only 1 objects match"},
        {"destroy $template:Hero", "is a template"},
        {"destroy $\"open", "no closing quote"},
    };
    for (const Case& c : faults) {
        auto r = console.execute(c.line, 7);
        EXPECT_TRUE(r.failed) << c.line;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.line << " -> " << r.output;
    }
    EXPECT_NE(w.findTemplate("Hero"), nullptr) << "a template is never destroyed";
}

}  // namespace
}  // namespace hv::test
