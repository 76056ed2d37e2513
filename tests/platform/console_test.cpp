#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "TestSupport.h"
#include "platform/console/Console.h"
#include "platform/console/ConsoleSyntax.h"
#include "platform/core/DataFolderLock.h"

namespace hv::test {
namespace {

struct ConsoleFixture : ::testing::Test {
    console::Session session{testRegistry(), quietConfig(), true};
    console::Console console{session};

    // Runs a script; returns the printed lines.
    std::vector<std::string> run(const std::string& script, int* status = nullptr) {
        std::istringstream in(script);
        std::ostringstream out;
        int s = console.runScript(in, out);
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
        {"(1,2.5,-3)", Value(Vec3{1, 2.5f, -3})},
    };
    for (const Case& c : cases) {
        std::string error;
        auto v = console::parseLiteral(c.token, error);
        ASSERT_TRUE(v) << c.token << ": " << error;
        EXPECT_EQ(*v, c.expected) << c.token;
    }
    for (const char* bad : {"tru", "\"open", "(1,2)", "1.2.3", "\"\\x\"", "99999999999"}) {
        std::string error;
        EXPECT_FALSE(console::parseLiteral(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ConsoleSyntax, TokensKeepQuotedBlanksAndStopAtComments) {
    std::vector<std::string> t;
    std::string error;
    ASSERT_TRUE(console::tokenize(R"(set $"Canvas/ready UI".text "a # b" (1, 2, 3) # note)", t, error));
    EXPECT_EQ(t, (std::vector<std::string>{"set", R"($"Canvas/ready UI".text)", R"("a # b")", "(1, 2, 3)"}));
    EXPECT_FALSE(console::tokenize(R"(set x "open)", t, error));
}

TEST_F(ConsoleFixture, FieldsMethodsAndRoutinesThroughPaths) {
    ASSERT_EQ(line("load Field"), "loaded Field");
    int status = -1;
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
    ASSERT_GE(out.size(), 10u);
    EXPECT_EQ(out[1].rfind("FAIL line 2: unknown path 'NoSuchType.x'", 0), 0u) << out[1];
    EXPECT_EQ(out[2].rfind("FAIL line 3: Probe has no field or method 'nosuch'", 0), 0u) << out[2];
    EXPECT_EQ(out[3].rfind("FAIL line 4: field 'label' takes string, not int", 0), 0u) << out[3];
    EXPECT_EQ(out[4].rfind("FAIL line 5:", 0), 0u) << out[4];
    EXPECT_EQ(out[5], "ok");
    EXPECT_EQ(out[6].rfind("FAIL line 7: unknown command 'bogus'", 0), 0u) << out[6];
    EXPECT_EQ(out[7].rfind("FAIL line 8: index 9 is past the end", 0), 0u) << out[7];
    EXPECT_EQ(out[8].rfind("FAIL line 9: '<>' is not an operator", 0), 0u) << out[8];
    EXPECT_EQ(out[9].rfind("FAIL line 10:", 0), 0u) << out[9];
    EXPECT_EQ(out.back(), "1 passed, 8 failed");
}

TEST_F(ConsoleFixture, ExpectationsReportWhatWasFound) {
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
        EXPECT_TRUE(r.expectation) << c.line;
        EXPECT_EQ(!r.failed, c.holds) << c.line << " -> " << r.output;
    }
    auto r = console.execute("expect Time.timeScale == 2", 9);
    EXPECT_EQ(r.output, "FAIL line 9: expected Time.timeScale == 2, found 1.0");
}

TEST_F(ConsoleFixture, LaterSystemsSayTheyAreNotAvailable) {
    for (const char* l : {"press $x", "axis 1 0", "savefile", "get Save.gold"}) {
        auto r = console.execute(l, 1);
        EXPECT_TRUE(r.failed) << l;
        EXPECT_NE(r.output.find("not available"), std::string::npos) << l << " -> " << r.output;
    }
}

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
    World& b = session.use("B", 3, "Korean", {});
    EXPECT_NE(a.dataDir(), b.dataDir());
    EXPECT_FALSE(a.dataDir().empty());
    EXPECT_EQ(b.systemLanguage(), "Korean");
    EXPECT_EQ(b.config().seed, 3u);
    EXPECT_TRUE(console.execute("device B seed=4", 1).failed) << "options only when created";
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
    Preferences onDisk(session.current().dataDir() / std::string(Preferences::kFileName));
    EXPECT_EQ(onDisk.load().outcome, Preferences::LoadOutcome::Loaded);
    EXPECT_EQ(onDisk.getInt("probe.count"), 3) << "what the device shows is what it wrote";
}

// A device line naming a data folder that another game process holds fails and says so.
TEST_F(ConsoleFixture, ADeviceOnAFolderHeldByAnotherProcessFails) {
    TempFolder held;
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        ::close(ready[0]);
        ::close(release[1]);
        DataFolderLock::Result claimed = DataFolderLock::claim(held.path());
        char byte = claimed.ok() ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    console::CommandResult r = console.execute("device E datadir=\"" + held.path().string() + "\"", 1);
    ::close(release[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.output.find(held.path().string() + " is in use by another game process"), std::string::npos)
        << r.output;
    EXPECT_TRUE(session.current().dataDir().empty());
}

}  // namespace
}  // namespace hv::test
