/*
 * Exercises a typed key-value store and the JSON file behind it, from plain reads in memory up to
 * writers killed in the middle of a save. Tests that need no disk use a store without a path; the
 * others take a fixture that gives each test a private folder and the path of the preferences file
 * inside it. The usual route is to set values, save, and load them into a second store, so that
 * the answer comes from the file and not from memory. Where code may hang or must die, it runs in
 * a child process, and the parent judges by how the child ended and by what is left in the folder.
 */
#include "platform/prefs/Preferences.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/Bounded.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each TEST_F, so tests share neither folder nor file.
// A test that loops over several starting states stays in its one folder and has to empty it
// between rows itself.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // string; afterwards it holds the name of the folder that was created.
        std::string tmpl = ::testing::TempDir() + "prefs_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = dir / std::string(Preferences::kFileName);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Directory iteration has no defined order, so the names are sorted. That lets tests compare
    // the whole folder with an expected list, which catches extra files as well as missing ones.
    std::vector<std::string> namesInFolder() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Puts the exact bytes at the store's path without passing through Preferences, so that
    // contents the store would not write itself can be set up.
    void writeRaw(std::string_view bytes) const { ASSERT_TRUE(writeFileAtomically(file, bytes).ok()); }

    fs::path dir;
    fs::path file;
};

// Comparing bits is stricter than comparing floats: 0.0f == -0.0f is true although their bits
// differ, and a NaN is not equal to itself although its bits are.
uint32_t bitsOf(float f) {
    return std::bit_cast<uint32_t>(f);
}

enum class Read { String, Int, Float };

// What a typed read gives for a key prepared by `store`, with `fallback` as the default.
Value readAs(const Preferences& p, Read kind, std::string_view key, const Value& fallback) {
    switch (kind) {
        case Read::String:
            // The fallback has to hold the type being read, because it is unpacked with the
            // matching accessor before the call. Every row of the table below keeps to this.
            return Value(p.getString(key, fallback.asString()));
        case Read::Int:
            return Value(p.getInt(key, fallback.asInt()));
        case Read::Float:
            return Value(p.getFloat(key, fallback.asFloat()));
    }
    // Reached only if kind holds none of the three enumerators, as each case above returns.
    return {};
}

TEST(Preferences, ReadsKeepTheStoredTypeAndOtherwiseGiveTheDefault) {
    struct Case {
        const char* what;
        Value stored;  // null: nothing stored
        Read read;
        Value fallback;
        Value expected;
    };
    // The mixed rows show that nothing is converted: an int 3 read as a float gives the default
    // 1.5, not 3.0, and the string "12" read as an int gives 5, not 12. Each of them needs a
    // default that differs from what a conversion would give.
    const Case cases[] = {
        {"missing string", {}, Read::String, Value("false"), Value("false")},
        {"missing int", {}, Read::Int, Value(int32_t{100}), Value(int32_t{100})},
        {"missing float", {}, Read::Float, Value(0.3f), Value(0.3f)},
        {"string as string", Value("true"), Read::String, Value("false"), Value("true")},
        {"empty string is a value", Value(""), Read::String, Value("x"), Value("")},
        {"int as int", Value(int32_t{-7}), Read::Int, Value(int32_t{1}), Value(int32_t{-7})},
        {"float as float", Value(0.25f), Read::Float, Value(1.0f), Value(0.25f)},
        {"int as float", Value(int32_t{3}), Read::Float, Value(1.5f), Value(1.5f)},
        {"int as string", Value(int32_t{3}), Read::String, Value("d"), Value("d")},
        {"float as int", Value(2.0f), Read::Int, Value(int32_t{9}), Value(int32_t{9})},
        {"float as string", Value(2.0f), Read::String, Value("d"), Value("d")},
        {"numeric string as int", Value("12"), Read::Int, Value(int32_t{5}), Value(int32_t{5})},
        {"numeric string as float", Value("1.5"), Read::Float, Value(0.0f), Value(0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Preferences p;
        // A null stored value stands for a key that was never set, so set() is skipped and the
        // later checks expect hasKey() to be false and get() to be null.
        if (!c.stored.isNull()) {
            ASSERT_TRUE(p.set("key", c.stored));
        }
        EXPECT_EQ(readAs(p, c.read, "key", c.fallback), c.expected);
        // Checked after the typed read, so a read that stored its default, or changed the entry to
        // the requested type, would show up here.
        EXPECT_EQ(p.hasKey("key"), !c.stored.isNull());
        EXPECT_EQ(p.get("key"), c.stored);
    }
}

TEST(Preferences, WritingAnotherTypeReplacesTheValue) {
    Preferences p;
    p.setInt("k", 4);
    p.setString("k", "four");
    // A key holds one value of one type. The int 4 is gone once the string is written, so the int
    // read falls back to -1.
    EXPECT_EQ(p.getInt("k", -1), -1);
    EXPECT_EQ(p.getString("k"), "four");
    // A bool is not a type the store accepts: set() returns false and the earlier string has to
    // survive the refused write.
    EXPECT_FALSE(p.set("k", Value(true)));
    EXPECT_EQ(p.getString("k"), "four");
}

// Each step runs on the store the steps before it left, saved, so the flag starts clear.
TEST_F(PreferencesTest, DirtyFlagFollowsRealChanges) {
    struct Step {
        const char* what;
        void (*apply)(Preferences&);
        bool dirties;
    };
    // The order of rows matters. "The same float again" needs the key made by the first row, "an
    // int over a string" needs the string from the row before it, and the last row needs the store
    // already emptied. Rows that write twice still dirty the store, because their first write
    // creates the key.
    const Step steps[] = {
        {"a new key", [](Preferences& p) { p.setFloat("f", 0.0f); }, true},
        {"the same float again", [](Preferences& p) { p.setFloat("f", 0.0f); }, false},
        {"negative zero is another value", [](Preferences& p) { p.setFloat("f", -0.0f); }, true},
        {"a NaN written over itself", [](Preferences& p) { p.setFloat("nan", NAN), p.setFloat("nan", NAN); },
         true},
        {"the same NaN again", [](Preferences& p) { p.setFloat("nan", NAN); }, false},
        {"the same string again", [](Preferences& p) { p.setString("s", ""), p.setString("s", ""); }, true},
        {"an int over a string", [](Preferences& p) { p.setInt("s", 0); }, true},
        {"the same int again", [](Preferences& p) { p.setInt("s", 0); }, false},
        {"deleting a missing key", [](Preferences& p) { p.deleteKey("absent"); }, false},
        {"deleting a key", [](Preferences& p) { p.deleteKey("f"); }, true},
        {"deleting everything", [](Preferences& p) { p.deleteAll(); }, true},
        {"deleting everything when empty", [](Preferences& p) { p.deleteAll(); }, false},
    };
    Preferences p(file);
    EXPECT_FALSE(p.dirty());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.apply(p);
        EXPECT_EQ(p.dirty(), s.dirties);
        // Saving after every step, even one that changed nothing, clears the flag, so the next row
        // measures its own effect alone.
        ASSERT_TRUE(p.save().ok());
        EXPECT_FALSE(p.dirty());
    }
}

TEST_F(PreferencesTest, SaveClearsDirtyAndLoadReplacesTheStore) {
    Preferences p(file);
    p.setInt("a", 1);
    ASSERT_TRUE(p.save().ok());
    EXPECT_FALSE(p.dirty());

    // This value is never saved. The load below has to drop it and leave only "a", which shows
    // that loading replaces the contents instead of merging into them.
    p.setInt("b", 2);
    EXPECT_TRUE(p.dirty());
    Preferences::LoadResult r = p.load();
    EXPECT_EQ(r.outcome, Preferences::LoadOutcome::Loaded);
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(p.keys(), std::vector<std::string>{"a"});
}

TEST_F(PreferencesTest, ValuesSurviveTheFileExactly) {
    // Picked for where decimal text tends to lose something: signed zeros, the smallest and
    // largest magnitudes, infinities, and two NaNs with different bits. 16777217 needs 25
    // significant bits and a float has 24, so that literal is already rounded to 16777216 before
    // it is stored.
    const float floats[] = {0.1f,
                            1.0f / 3.0f,
                            -0.0f,
                            0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            16777217.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::bit_cast<float>(0x7fc00001u),
                            std::bit_cast<float>(0xffa00000u)};
    // The text with the embedded NUL is given its length, 3 + 1 + 6 = 10, because building a
    // string from the bare literal would stop at the NUL and test only "nul".
    const std::string texts[] = {"",
                                 "plain",
                                 "quote \" backslash \\ slash /",
                                 "line\nbreak\ttab\rreturn",
                                 std::string("nul\0inside", 10),
                                 "\x01\x1f\x7f",
                                 "공주가 위험합니다!!!",
                                 "孫尙香 🏹 <color=#ff0000>",
                                 "\\u0041 is not an escape here"};
    const int32_t ints[] = {0, -1, 1, INT32_MAX, INT32_MIN, 2000};

    Preferences p(file);
    for (size_t i = 0; i < std::size(floats); ++i)
        p.setFloat("f" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < std::size(texts); ++i) {
        p.setString("s" + std::to_string(i), texts[i]);
        // The index is the value, so two keys that became equal on the way through the file, for
        // instance by being cut at a NUL or escaped wrongly, would give a wrong number for one of
        // them.
        p.setInt("key:" + texts[i], static_cast<int32_t>(i));  // arbitrary text as keys too
    }
    for (size_t i = 0; i < std::size(ints); ++i)
        p.setInt("i" + std::to_string(i), ints[i]);
    ASSERT_TRUE(p.save().ok());

    Preferences back(file);
    ASSERT_EQ(back.load().outcome, Preferences::LoadOutcome::Loaded);
    EXPECT_EQ(back.keys(), p.keys());
    for (size_t i = 0; i < std::size(floats); ++i) {
        SCOPED_TRACE("float " + std::to_string(i));
        // The type is asserted first because a float read of an entry with another type quietly
        // returns the default, which could pass for a stored 0.0f.
        ASSERT_TRUE(back.get("f" + std::to_string(i)).is(ValueType::Float));
        EXPECT_EQ(bitsOf(back.getFloat("f" + std::to_string(i))), bitsOf(floats[i]));
    }
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE("text " + std::to_string(i));
        // One of the texts is empty, so the default is a word that is not in the list; otherwise a
        // lost entry would look like a stored empty string.
        EXPECT_EQ(back.getString("s" + std::to_string(i), "missing"), texts[i]);
        EXPECT_EQ(back.getInt("key:" + texts[i], -1), static_cast<int32_t>(i));
    }
    // The default 5 is not among the stored ints, so a lost entry cannot pass.
    for (size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(back.getInt("i" + std::to_string(i), 5), ints[i]);
}

TEST_F(PreferencesTest, FileIsReadableJsonWithTypedEntries) {
    Preferences p(file);
    p.setInt("PlayingStageNo", 3);
    p.setFloat("backVol", 0.3f);
    p.setString("IsSinglePlay", "true");
    ASSERT_TRUE(p.save().ok());

    nlohmann::json root = nlohmann::json::parse(readWholeFile(file).bytes);
    EXPECT_EQ(root["version"], 1);
    EXPECT_EQ(root["values"]["PlayingStageNo"], (nlohmann::json{{"t", "int"}, {"v", 3}}));
    EXPECT_EQ(root["values"]["IsSinglePlay"], (nlohmann::json{{"t", "string"}, {"v", "true"}}));
    EXPECT_EQ(root["values"]["backVol"]["t"], "float");
    // The shortest decimal is written, not the float's long double expansion.
    EXPECT_EQ(root["values"]["backVol"]["v"].dump(), "0.3");
}

TEST_F(PreferencesTest, TextThatIsNotUtf8StillSaves) {
    Preferences p(file);
    // The bytes 0xff and 0xfe occur in no valid UTF-8 text. Only the leading "ok" is checked
    // later, so the test leaves open what stands in their place; what matters is that one bad
    // string does not stop the other keys from being saved.
    p.setString("bad", "ok\xff\xfe");
    p.setInt("n", 7);
    ASSERT_TRUE(p.save().ok());
    Preferences back(file);
    ASSERT_EQ(back.load().outcome, Preferences::LoadOutcome::Loaded);
    EXPECT_EQ(back.getString("bad").substr(0, 2), "ok");
    EXPECT_EQ(back.getInt("n"), 7);
}

TEST_F(PreferencesTest, MissingFileIsAnEmptyStore) {
    Preferences p(file);
    // Set before loading to show that a missing file empties the store instead of leaving the old
    // values in memory.
    p.setInt("stale", 1);
    Preferences::LoadResult r = p.load();
    EXPECT_EQ(r.outcome, Preferences::LoadOutcome::Missing);
    EXPECT_EQ(p.size(), 0u);
    EXPECT_FALSE(p.dirty());
    // Loading must not create the file; only a save does.
    EXPECT_TRUE(namesInFolder().empty());
}

TEST_F(PreferencesTest, DamagedFilesAreMovedAsideAndTheStoreStartsEmpty) {
    std::string good;
    {
        Preferences p(file);
        p.setString("NickName", "Guest123456789");
        p.setInt("Languagecode", 11);
        // Only the text is taken and nothing is saved, so the folder is still empty. Half of this
        // text serves below as a file that was cut short.
        good = p.serialize();
    }
    struct Case {
        const char* what;
        std::string content;
        const char* inMessage;
    };
    // The range rows sit right at the limits: 2147483648 is INT32_MAX + 1, -2147483649 is
    // INT32_MIN - 1, and the largest float is about 3.4028235e38. In the last row the valid entry
    // "a" is not rescued, since one bad entry makes the whole file count as damaged. An empty file
    // is damage too, unlike a missing one.
    const Case cases[] = {
        {"empty file", "", "not valid JSON"},
        {"cut short", good.substr(0, good.size() / 2), "not valid JSON"},
        {"not JSON", "NickName=Guest", "not valid JSON"},
        {"bytes that are not UTF-8", "{\"version\":1,\"values\":{\"\xff\":{\"t\":\"int\",\"v\":1}}}",
         "not valid JSON"},
        {"top level array", "[1,2]", "top level"},
        {"no version", R"({"values":{}})", "version"},
        {"future version", R"({"version":2,"values":{}})", "version: 2"},
        {"no values", R"({"version":1})", "values"},
        {"values is a list", R"({"version":1,"values":[]})", "values"},
        {"entry is a bare number", R"({"version":1,"values":{"a":3}})", "values.\"a\": not an object"},
        {"entry without type", R"({"version":1,"values":{"a":{"v":3}}})", "values.\"a\".t"},
        {"unknown type", R"({"version":1,"values":{"a":{"t":"bool","v":true}}})", "unknown type \"bool\""},
        {"int without value", R"({"version":1,"values":{"a":{"t":"int"}}})", "values.\"a\".v"},
        {"int given text", R"({"version":1,"values":{"a":{"t":"int","v":"3"}}})", "int32"},
        {"int given fraction", R"({"version":1,"values":{"a":{"t":"int","v":3.5}}})", "int32"},
        {"int too large", R"({"version":1,"values":{"a":{"t":"int","v":2147483648}}})", "int32"},
        {"int too small", R"({"version":1,"values":{"a":{"t":"int","v":-2147483649}}})", "int32"},
        {"string given number", R"({"version":1,"values":{"a":{"t":"string","v":3}}})", "expected a string"},
        {"float given text", R"({"version":1,"values":{"a":{"t":"float","v":"0.3"}}})", "expected a number"},
        {"float out of range", R"({"version":1,"values":{"a":{"t":"float","v":1e39}}})", "float range"},
        {"float just past the largest", R"({"version":1,"values":{"a":{"t":"float","v":-3.4028236e38}}})",
         "float range"},
        {"float bits too short", R"({"version":1,"values":{"a":{"t":"float","bits":"7fc0"}}})",
         "hexadecimal"},
        {"float bits not hex", R"({"version":1,"values":{"a":{"t":"float","bits":"7fc0000g"}}})",
         "hexadecimal"},
        {"one bad entry among good ones",
         R"({"version":1,"values":{"a":{"t":"int","v":1},"b":{"t":"int","v":null}}})", "values.\"b\".v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row left a file set aside and a newly saved one. Without this clearing, the
        // check for exactly one name would fail from the second row on.
        for (auto& e : fs::directory_iterator(dir))
            fs::remove_all(e.path());
        writeRaw(c.content);

        // Declared before the store, so it is destroyed after it and the reporter's reference
        // stays valid for the store's whole life.
        std::vector<std::string> reported;
        Preferences p(file);
        p.setReporter([&](std::string_view m) { reported.emplace_back(m); });
        p.setInt("leftover", 1);
        Preferences::LoadResult r = p.load();

        EXPECT_EQ(r.outcome, Preferences::LoadOutcome::Damaged);
        EXPECT_EQ(p.size(), 0u);
        EXPECT_FALSE(p.dirty());
        EXPECT_NE(r.message.find(file.string()), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(c.inMessage), std::string::npos) << r.message;
        // The reporter has to be called exactly once, with the same text that the caller gets in
        // the result.
        EXPECT_EQ(reported, std::vector<std::string>{r.message});

        std::vector<std::string> names = namesInFolder();
        // One name in total means the bad file was renamed, not copied: the original path is free
        // again.
        ASSERT_EQ(names.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the name is left open.
        EXPECT_EQ(names[0].rfind(std::string(Preferences::kFileName) + ".damaged-", 0), 0u) << names[0];
        EXPECT_NE(r.message.find(names[0]), std::string::npos) << r.message;
        // The file set aside keeps its bytes unchanged, so whatever was in it can still be looked
        // at or recovered.
        EXPECT_EQ(readWholeFile(dir / names[0]).bytes, c.content);

        // The next save starts a fresh, good file beside the one kept aside.
        p.setInt("after", 2);
        ASSERT_TRUE(p.save().ok());
        Preferences back(file);
        EXPECT_EQ(back.load().outcome, Preferences::LoadOutcome::Loaded);
        EXPECT_EQ(back.getInt("after"), 2);
    }
}

// What stands at the path but is no regular file is not ours: it is neither moved aside nor
// written over, the store starts empty and keeps its values in memory, and nothing waits at a pipe.
TEST_F(PreferencesTest, WhatIsNoRegularFileIsLeftAloneAndNeverWrittenOver) {
    // Lies inside the test folder on purpose, so the before and after listings cover the link's
    // target as well.
    const fs::path outside = dir / "elsewhere";
    struct Case {
        const char* what;
        const char* found;
        // These lambdas capture local variables, so a plain function pointer cannot hold them.
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a folder", "is a folder", [&] { fs::create_directory(file); }},
        {"a named pipe", "is a named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }},
        {"a link to a file elsewhere", "is a symbolic link",
         [&] {
             ASSERT_TRUE(writeFileAtomically(outside, "{\"version\": 1, \"values\": {}}").ok());
             fs::create_symlink(outside, file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is recreated under the same path, so dir and file stay valid. remove_all
        // deletes a symbolic link itself and does not follow it.
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.make();
        const std::vector<std::string> before = namesInFolder();

        // In a child, so that a read that waits at the pipe fails the test instead of hanging it.
        test::BoundedRun run = test::runBounded([&] {
            Preferences p(file);
            Preferences::LoadResult r = p.load();
            // The findings are folded into one flag and returned as the exit code, because a
            // failed EXPECT in a child process would not be recorded in the parent's results.
            bool ok = r.outcome == Preferences::LoadOutcome::Unreadable &&
                      r.message.find(file.string()) != std::string::npos &&
                      r.message.find(c.found) != std::string::npos;
            p.setInt("probe.level", 3);
            IoStatus saved = p.save();
            // The save has to fail, yet the value stays readable and the store stays dirty, so the
            // change is not mistaken for one that reached the disk.
            ok = ok && !saved.ok() && p.dirty() && p.getInt("probe.level") == 3;
            return ok ? 0 : 1;
        });
        ASSERT_TRUE(run.finished) << "loading preferences from " << c.what << " did not finish";
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(namesInFolder(), before) << "nothing was moved aside or added";
        struct stat st {};
        // lstat looks at the entry itself. stat would follow the link in the third row and report
        // the regular file behind it.
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "it was not replaced by a file";
        // Exists only in the link row. Unchanged bytes there show that the save did not write
        // through the link.
        if (fs::exists(outside)) {
            EXPECT_EQ(readWholeFile(outside).bytes, "{\"version\": 1, \"values\": {}}");
        }
    }
}

TEST_F(PreferencesTest, SaveFailuresKeepTheStoreDirty) {
    // A store made without a path works in memory, but saving it has to report an error instead of
    // seeming to succeed.
    Preferences noFile;
    noFile.setInt("a", 1);
    EXPECT_FALSE(noFile.save().ok());

    // The parent folder does not exist, and a save is expected to fail over that and to name the
    // full path in its error.
    Preferences p(dir / "missing" / "preferences.json");
    p.setInt("a", 1);
    IoStatus st = p.save();
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.error.find((dir / "missing" / "preferences.json").string()), std::string::npos) << st.error;
    EXPECT_TRUE(p.dirty());
}

// A temporary from a write that never finished must not be taken for the real file, whether it is
// complete or cut short, and is cleared away by the next load.
TEST_F(PreferencesTest, LeftoverTemporariesAreIgnoredAndRemoved) {
    // Forks a child only to obtain the id of a process that has ended. Once waitpid has reaped it,
    // a temporary named after that id belongs to no running writer.
    pid_t gone = ::fork();
    // _exit leaves without running exit handlers or flushing output buffers copied from the
    // parent, which could otherwise print test output twice.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string temp = temporaryPrefix(file) + std::to_string(gone) + "-0";

    // Holds 999 where the real file holds 100, so the value read back tells which of the two files
    // was used.
    Preferences newer;
    newer.setInt("gold", 999);
    const std::string newerText = newer.serialize();

    struct Case {
        const char* what;
        bool realFileExists;
        std::string tempContent;
    };
    const Case cases[] = {
        {"complete temporary beside the real file", true, newerText},
        {"truncated temporary beside the real file", true, newerText.substr(0, 20)},
        {"complete temporary and no real file", false, newerText},
        {"truncated temporary and no real file", false, newerText.substr(0, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& e : fs::directory_iterator(dir))
            fs::remove_all(e.path());
        if (c.realFileExists) {
            Preferences old(file);
            old.setInt("gold", 100);
            ASSERT_TRUE(old.save().ok());
        }
        ASSERT_TRUE(writeFileAtomically(dir / temp, c.tempContent).ok());

        Preferences p(file);
        Preferences::LoadResult r = p.load();
        // A complete temporary is not promoted even when there is no real file: the outcome is
        // then Missing and "gold" gives its default of -1.
        EXPECT_EQ(r.outcome,
                  c.realFileExists ? Preferences::LoadOutcome::Loaded : Preferences::LoadOutcome::Missing);
        EXPECT_EQ(p.getInt("gold", -1), c.realFileExists ? 100 : -1);
        EXPECT_EQ(namesInFolder(), c.realFileExists
                                       ? std::vector<std::string>{std::string(Preferences::kFileName)}
                                       : std::vector<std::string>{});
    }
}

// Child processes save in a loop, each save a whole new generation of values, and are killed at
// arbitrary moments: the real file is always present and always one complete generation.
TEST_F(PreferencesTest, KillingAWriterAtAnyMomentNeverDamagesTheFile) {
    // All the keys carry the same generation number, so a file mixed from two saves shows up as
    // keys that disagree.
    constexpr int kKeys = 40;
    {
        // Generation 0 has to be on disk before the first fork. A writer killed before its first
        // save would otherwise leave no file, and the load below would not report Loaded.
        Preferences first(file);
        for (int k = 0; k < kKeys; ++k)
            first.setInt("k" + std::to_string(k), 0);
        ASSERT_TRUE(first.save().ok());
    }
    int32_t newestSeen = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // In the later rounds the kill comes only after the writer's first finished save, so that a
        // loaded machine, slow to start the child, still has the rounds kill a writer mid-stream.
        const bool afterFirstSave = round >= 6;
        // Carries one byte from the child once its first save has returned, which lets the parent
        // tell a writer at work from one still starting.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            ::signal(SIGPIPE, SIG_IGN);  // the parent may have stopped listening
            Preferences p(file);
            // The loop has no exit, so the child leaves it only through the kill and never runs on
            // into the test code after the fork.
            for (int32_t gen = 1;; ++gen) {
                for (int k = 0; k < kKeys; ++k)
                    p.setInt("k" + std::to_string(k), gen);
                // The length cycles through 0, 3000 and so on up to 18000, so successive files
                // differ in size. Writing over the old file in place would then leave an old tail
                // or a short file for the load to trip over.
                p.setString("padding", std::string(static_cast<size_t>(gen % 7) * 3000, 'p'));
                p.save();
                if (gen == 1) {
                    const char one = 1;
                    (void)!::write(ready[1], &one, 1);
                    ::close(ready[1]);
                }
            }
        }
        ::close(ready[1]);
        if (afterFirstSave) {
            // poll returns 0 when the 20 seconds run out, so a writer that is stuck fails the test
            // instead of blocking it.
            pollfd waitForSave{ready[0], POLLIN, 0};
            ASSERT_EQ(::poll(&waitForSave, 1, 20000), 1) << "the writer did not save once in 20 s";
        }
        ::close(ready[0]);
        // The delay grows from 500 microseconds in round 0 to 500 + 11 * 1700 = 19200 in round 11,
        // so the kills land at different points of the save loop.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + round * 1700));
        ::kill(pid, SIGKILL);
        int status = 0;
        // Reaping the child before the load means its process id is gone by the time the folder is
        // checked for leftovers.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        Preferences back(file);
        ASSERT_EQ(back.load().outcome, Preferences::LoadOutcome::Loaded);
        // The first key sets the generation that the others must match. The default -1 lies below
        // every generation written, so a missing key fails the next check.
        int32_t gen = back.getInt("k0", -1);
        ASSERT_GE(gen, 0);
        newestSeen = std::max(newestSeen, gen);
        for (int k = 1; k < kKeys; ++k)
            EXPECT_EQ(back.getInt("k" + std::to_string(k), -1), gen);
        // A kill in the middle of a save may leave a temporary behind. The load above has to have
        // removed it, leaving just the real file.
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{std::string(Preferences::kFileName)});
    }
    EXPECT_GT(newestSeen, 0) << "no writer got as far as one save: the rounds proved nothing";
}

// The same at the worst moment exactly: the new content is complete and flushed but not yet renamed.
TEST_F(PreferencesTest, DeathBetweenWriteAndRenameKeepsTheOldValues) {
    Preferences old(file);
    old.setString("Selected_PlayerCharacter_Name", "RyuBi");
    ASSERT_TRUE(old.save().ok());

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Preferences p(file);
        p.load();
        p.setString("Selected_PlayerCharacter_Name", "CaoCao");
        AtomicWriteOptions opts;
        // The hook runs in the child just before the rename, and SIGKILL cannot be caught, so no
        // cleanup follows. If the hook were not called, the child would exit with 3 and the
        // parent's check for death by signal would fail.
        opts.beforeRename = [](const fs::path&) { ::raise(SIGKILL); };
        writeFileAtomically(p.file(), p.serialize(), opts);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    Preferences back(file);
    ASSERT_EQ(back.load().outcome, Preferences::LoadOutcome::Loaded);
    EXPECT_EQ(back.getString("Selected_PlayerCharacter_Name"), "RyuBi");
    // The finished temporary holding "CaoCao" must be neither adopted nor left lying there after
    // the load.
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{std::string(Preferences::kFileName)});
}

}  // namespace
}  // namespace hv
