/*
 * Checks how the system language, the data folder and the assets folder are chosen. The resolvers
 * take the environment, explicit choices, program path and built-in paths as arguments, so the
 * cases pass in made-up values instead of changing the process's own variables. Most tests walk a
 * table and name the current row with SCOPED_TRACE. The folder tests work on real directories
 * under a temporary root that is new for each test. The last test asks for the path of the running
 * program itself.
 */
#include "platform/core/DataLocations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace hv {
namespace {

namespace fs = std::filesystem;

// The returned lookup owns its copy of the map, so it can outlive the argument. A missing name
// gives nullopt while a name set to "" gives an empty string, which lets the cases tell unset from
// empty.
EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// LC_ALL goes before LC_MESSAGES, and that before LANG; an empty value is passed over. Any other
// value settles the matter: three spaces in LC_ALL give "Unknown" although LANG says ko_KR, and
// POSIX gives English in the same way. An unusable locale is still ok(), with the language
// "Unknown".
TEST(SystemLanguage, FromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "English"},
        {{{"LANG", "ko_KR.UTF-8"}}, "Korean"},
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ko_KR"}}, "German"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "ko_KR"}}, "Japanese"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "th_TH"}}, "Thai"},
        {{{"LANG", "C"}}, "English"},
        {{{"LANG", "C.UTF-8"}}, "English"},
        {{{"LC_ALL", "POSIX"}, {"LANG", "ko_KR"}}, "English"},
        {{{"LANG", "xx_YY.UTF-8"}}, "Unknown"},
        {{{"LANG", "not a locale!"}}, "Unknown"},
        {{{"LC_ALL", "   "}, {"LANG", "ko_KR"}}, "Unknown"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (auto& [k, v] : c.env)
            shown += k + "=" + v + " ";
        SCOPED_TRACE(shown);
        LanguageResult r = systemLanguage("", fakeEnvironment(c.env));
        EXPECT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.language, c.expected);
    }
}

TEST(SystemLanguage, LocaleCodesMapToLanguageNames) {
    struct Case {
        const char* locale;
        const char* expected;
    };
    // For Chinese the region decides (TW, HK and MO are traditional) unless a script is given:
    // zh_HK is ChineseTraditional, but zh-Hans-HK is Chinese. Charset and @modifier do not change
    // the result, and letter case is ignored, as EN_us shows.
    const Case cases[] = {
        {"en_US.UTF-8", "English"},
        {"en_GB", "English"},
        {"ko", "Korean"},
        {"ja_JP.eucJP", "Japanese"},
        {"zh", "Chinese"},
        {"zh_CN.UTF-8", "Chinese"},
        {"zh_SG.GBK", "Chinese"},
        {"zh_TW.UTF-8", "ChineseTraditional"},
        {"zh_HK.Big5-HKSCS", "ChineseTraditional"},
        {"zh_MO", "ChineseTraditional"},
        {"zh-Hant-TW", "ChineseTraditional"},
        {"zh-Hans-HK", "Chinese"},
        {"nl_NL", "Dutch"},
        {"nl_BE.UTF-8", "Dutch"},
        {"fr_CA", "French"},
        {"de_AT.UTF-8@euro", "German"},
        {"es_419", "Spanish"},
        {"es_MX.UTF-8", "Spanish"},
        {"pt_BR.UTF-8", "Portuguese"},
        {"pt-PT", "Portuguese"},
        {"th_TH.TIS-620", "Thai"},
        {"ru_RU.KOI8-R", "Russian"},
        {"vi_VN", "Vietnamese"},
        {"ar_EG.UTF-8", "Arabic"},
        {"it_IT", "Italian"},
        {"id_ID", "Indonesian"},
        {"in_ID", "Indonesian"},
        {"tr_TR", "Turkish"},
        {"pl_PL", "Polish"},
        {"sr_RS@latin", "SerboCroatian"},
        {"nb_NO.UTF-8", "Norwegian"},
        {"iw_IL", "Hebrew"},
        {"uk_UA", "Ukrainian"},
        {"EN_us", "English"},
        {"ast_ES", "Unknown"},
        {"qq", "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        std::optional<std::string> lang = languageOfLocale(c.locale);
        // Fatal, because the next lines dereference the optional.
        ASSERT_TRUE(lang.has_value());
        EXPECT_EQ(*lang, c.expected);
        // The "Unknown" rows come through here too, so that word has to count as a valid language
        // name.
        EXPECT_TRUE(isSystemLanguageName(*lang));
    }
    // Malformed codes give no value at all, unlike "qq" above, which is well formed and gives
    // "Unknown". The rows cover a language part that is missing, too short, too long or made of
    // digits, an empty part between two underscores, and a stray sign.
    for (const char* bad : {"", "k", "korean-language", "12_KR", "ko__KR", "ko_K!R", "@latin"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(languageOfLocale(bad).has_value());
    }
}

// A refused value sets the error but still yields a usable language, taken from the environment:
// "korean" is neither a known name nor a locale, so the result is French with ok() false.
TEST(SystemLanguage, ExplicitValueIsANameOrALocale) {
    struct Case {
        const char* value;
        const char* expected;  // with LANG=fr_FR in the environment
        bool accepted;
    };
    const Case cases[] = {
        {"Korean", "Korean", true},
        {"ChineseSimplified", "ChineseSimplified", true},
        {"ChineseTraditional", "ChineseTraditional", true},
        {"Unknown", "Unknown", true},
        {"ko_KR.UTF-8", "Korean", true},
        {"zh_TW", "ChineseTraditional", true},
        {"C", "English", true},
        {"xx", "Unknown", true},
        {"korean", "French", false},  // names are case-sensitive
        {"KOREAN", "French", false},
        {"Klingon!", "French", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // No accepted row expects French, so that answer shows the environment was used.
        LanguageResult r = systemLanguage(c.value, fakeEnvironment({{"LANG", "fr_FR"}}));
        EXPECT_EQ(r.ok(), c.accepted) << r.error;
        EXPECT_EQ(r.language, c.expected);
        if (!c.accepted) {
            EXPECT_NE(r.error.find(c.value), std::string::npos) << r.error;
        }
    }
}

// The product's folder name, which the app passes in.
constexpr std::string_view kFolder = "some-game";

class DataLocationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs the six trailing X's and overwrites them in place, so tmpl holds the real
        // path afterwards.
        std::string tmpl = ::testing::TempDir() + "locations_XXXXXX";
        // If this fails, the test body is skipped and no test runs with an empty root.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// An explicit folder beats XDG_DATA_HOME, which beats HOME. The product's folder name is appended
// to the environment's paths, while an explicit folder is taken as it stands.
TEST_F(DataLocationsTest, DataFolderIsChosenAndCreated) {
    struct Case {
        const char* what;
        fs::path explicitFolder;
        std::map<std::string, std::string> env;
        fs::path expected;
    };
    const std::string home = (root / "home").string();
    const Case cases[] = {
        {"explicit, nested and missing",
         root / "given" / "deep",
         {{"XDG_DATA_HOME", (root / "xdg").string()}},
         root / "given" / "deep"},
        {"XDG_DATA_HOME",
         {},
         {{"XDG_DATA_HOME", (root / "xdg").string()}, {"HOME", home}},
         root / "xdg" / kFolder},
        {"relative XDG_DATA_HOME is ignored",
         {},
         {{"XDG_DATA_HOME", "relative/xdg"}, {"HOME", home}},
         root / "home" / ".local" / "share" / kFolder},
        {"empty XDG_DATA_HOME is ignored",
         {},
         {{"XDG_DATA_HOME", ""}, {"HOME", home}},
         root / "home" / ".local" / "share" / kFolder},
        {"HOME only", {}, {{"HOME", home}}, root / "home" / ".local" / "share" / kFolder},
    };
    // The root is not cleared between rows. The last three expect the same folder, so the later
    // ones also cover a folder that already exists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderResult r = resolveDataFolder(c.explicitFolder, kFolder, fakeEnvironment(c.env));
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.folder, c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
}

TEST_F(DataLocationsTest, ExplicitRelativeDataFolderBecomesAbsolute) {
    fs::path before = fs::current_path();
    fs::current_path(root);
    FolderResult r = resolveDataFolder("rel", kFolder, fakeEnvironment({}));
    // The current folder belongs to the whole process. It is restored before the assertions
    // because a failing ASSERT returns at once and would leave later tests inside a deleted
    // directory.
    fs::current_path(before);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.folder, root / "rel");
    EXPECT_TRUE(fs::is_directory(root / "rel"));
}

TEST_F(DataLocationsTest, DataFolderThatCannotBeMadeIsAClearError) {
    ASSERT_TRUE(writeFileAtomically(root / "occupied", "a file").ok());
    struct Case {
        const char* what;
        fs::path explicitFolder;
        std::map<std::string, std::string> env;
        // The path the error has to contain: the folder that was asked for, such as occupied/data,
        // and not just the file in its way.
        fs::path named;
    };
    const Case cases[] = {
        {"explicit folder is a file", root / "occupied", {}, root / "occupied"},
        {"parent is a file", root / "occupied" / "data", {}, root / "occupied" / "data"},
        {"XDG_DATA_HOME is a file",
         {},
         {{"XDG_DATA_HOME", (root / "occupied").string()}},
         root / "occupied" / kFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderResult r = resolveDataFolder(c.explicitFolder, kFolder, fakeEnvironment(c.env));
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.named.string()), std::string::npos) << r.error;
    }
    // The failed attempts must not replace or alter the file in the way.
    EXPECT_EQ(readWholeFile(root / "occupied").bytes, "a file");
}

// The order is the explicit folder, assets beside the program, the installed share folder, then
// the built-in paths. An explicit folder that does not exist is an error, with no fallback even
// when assets lie beside the program.
TEST_F(DataLocationsTest, AssetsFolderIsFoundInOrder) {
    const fs::path bin = root / "prefix" / "bin";
    // Used just as a path: the bin folder is created for each row, the program file is not.
    const fs::path exe = bin / kFolder;
    const fs::path besideExe = bin / "assets";
    const fs::path shared = root / "prefix" / "share" / kFolder / "assets";
    const fs::path source = root / "source" / "assets";
    const fs::path install = root / "install" / "assets";
    const fs::path given = root / "given";

    struct Case {
        const char* what;
        std::vector<fs::path> existing;
        fs::path explicitFolder;
        fs::path expected;  // empty: an error
    };
    const Case cases[] = {
        {"explicit wins", {given, besideExe}, given, given},
        {"explicit must exist", {besideExe}, root / "absent", {}},
        {"beside the program", {besideExe, shared, source}, {}, besideExe},
        {"installed share folder", {shared, source}, {}, shared},
        {"first built-in path that exists", {install}, {}, install},
        {"source tree before install prefix", {source, install}, {}, source},
        {"nowhere", {}, {}, {}},
    };
    // Position is priority: with both present, source wins over install.
    const fs::path builtIn[] = {source, install};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start each row from an empty root, or a folder left by an earlier row could be found in
        // place of the expected one.
        for (auto& e : fs::directory_iterator(root))
            fs::remove_all(e.path());
        fs::create_directories(bin);
        for (const fs::path& p : c.existing)
            fs::create_directories(p);

        FolderResult r = resolveAssetsFolder(c.explicitFolder, kFolder, exe, builtIn);
        if (c.expected.empty()) {
            ASSERT_FALSE(r.ok());
            // With no explicit folder, the error names the place beside the program.
            fs::path named = c.explicitFolder.empty() ? besideExe : c.explicitFolder;
            EXPECT_NE(r.error.find(named.string()), std::string::npos) << r.error;
        } else {
            ASSERT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(r.folder, c.expected);
        }
    }
}

TEST(DataLocations, CurrentExecutableIsThisTestProgram) {
    fs::path exe = currentExecutable();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::is_regular_file(exe));
    // Relies on the test binary having "tests" in its file name; renaming the target without it
    // fails here.
    EXPECT_NE(exe.filename().string().find("tests"), std::string::npos) << exe;
}

}  // namespace
}  // namespace hv
