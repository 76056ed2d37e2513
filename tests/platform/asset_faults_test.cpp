// Bad scene and template files: every fault is reported with its file and place, by the asset check
// and by loading alike, and nothing crashes, wraps or is bound by guesswork.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "TestSupport.h"
#include "platform/PlatformTypes.h"
#include "platform/nav/Navigation.h"
#include "platform/resources/AssetLibrary.h"

namespace hv::test {
namespace {

// The field kinds the probe lacks: an enumeration narrower than an int, and a value of any type.
class Gauge : public Behaviour {
public:
    // The loader's range is that of the underlying type, 0 to 255, not of the three enumerators:
    // the faulty file's 300 is refused because it does not fit a byte.
    enum class Mode : uint8_t { Off, Low, High };
    Mode mode = Mode::Off;
    // Has no declared type to check a number against; an integer too large for 32 bits is still
    // refused and leaves it null.
    Value anything;
    static void reflect(ClassBuilder<Gauge>& c) {
        c.field("mode", &Gauge::mode).field("anything", &Gauge::anything);
    }
};

// Wider than testRegistry(), because the bad files also use platform components such as Image and
// BoxCollider. Built once and shared by the worlds here; the types must be in before finalize().
const Registry& registry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        registerPlatformTypes(*reg);
        reg->add<Probe, Behaviour>("Probe");
        reg->add<Gauge, Behaviour>("Gauge");
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

const std::string kBadAssets = HALVICOR_TEST_FIXTURES "/bad-assets";

// The usual quiet settings with only the assets folder replaced, so the faulty files stay apart
// from the good fixtures.
WorldConfig badAssets() {
    WorldConfig cfg = quietConfig();
    cfg.assetsDir = kBadAssets;
    return cfg;
}

std::string scenePath(const std::string& scene) {
    return kBadAssets + "/scenes/" + scene + ".json";
}

// Runs the check in a world of its own that loads no scene. The faults come back in the list, in
// contrast to loading, which writes them to the world's log.
std::vector<std::string> checkAll(const WorldConfig& cfg) {
    World w(registry(), cfg);
    std::vector<std::string> errors;
    w.assets().checkAll(errors);
    return errors;
}

struct BadFile {
    const char* scene;     // the scene file loaded (it may reach the faulty file through a template)
    const char* expected;  // the message, with its file and place
};

// Each row is used twice, for the check and for loading, so both must word the fault alike.
// Matching is by part of a line, which lets a row stop early, as "(110000" does. The large
// integers would pass for legal values if cut to 32 bits: 4294967301 is 2^32 + 5 and would become
// layer 5.
const BadFile kBadFiles[] = {
    {"Names", "Names.json: objects[0]: 'name' must be a string, found an integer"},
    {"Names", "Names.json: objects[1]: 'name' must be a string, found null"},
    {"Names", "Names.json: objects[2]: 'name' must be a string, found a list"},
    {"Names", "Names.json: objects[3]: 'name' must be a string, found an object"},
    {"Names", "Names.json: objects[4] 'Parent' > children[0]: 'name' must be a string, found a boolean"},
    {"WrongTypes", "WrongTypes.json: 'name' must be a string, found an integer"},
    {"WrongTypes", "WrongTypes.json: objects[0] 'A': 'tag' must be a string, found an integer"},
    {"WrongTypes", "WrongTypes.json: objects[0] 'A': 'children' must be a list, found an object"},
    {"WrongTypes", "WrongTypes.json: objects[1] 'B': 'components' must be a list, found a string"},
    {"WrongTypes",
     "WrongTypes.json: objects[2] 'C' > components[0]: 'type' must be a string, found an integer"},
    {"WrongTypes",
     "WrongTypes.json: objects[2] 'C' > components[1] 'Probe': 'fields' must be an object, found a list"},
    {"WrongTypes", "WrongTypes.json: objects[2] 'C' > components[2]: expected an object, found an integer"},
    {"WrongTypes", "WrongTypes.json: objects[3]: expected an object, found a string"},
    {"WrongTypes",
     "WrongTypes.json: objects[4] 'E' > components[0] 'Probe' field 'other': 'ref' must be a path string, "
     "found an "
     "integer"},
    {"WrongTypes",
     "WrongTypes.json: objects[4] 'E' > components[0] 'Probe' field 'targets': expected a list, found a "
     "string"},
    {"WrongTypes", "WrongTypes.json: objects[5] '': 'template' must be a name string, found an integer"},
    {"Numbers",
     "Numbers.json: objects[0] 'Wrapped': 'layer' must be an integer from 0 to 31, found 4294967301"},
    {"Numbers",
     "Numbers.json: objects[1] 'AllOnes': 'layer' must be an integer from 0 to 31, found "
     "18446744073709551615"},
    {"Numbers", "Numbers.json: objects[2] 'Below': 'layer' must be an integer from 0 to 31, found -1"},
    {"Numbers",
     "Numbers.json: objects[3] 'Fraction': 'layer' must be an integer from 0 to 31, found a number"},
    {"Numbers", "Numbers.json: objects[4] 'Huge': 'scale' [1e+39,1,1] must lie within 100000 of the origin"},
    {"Numbers",
     "Numbers.json: objects[5] 'Counts' > components[0] 'Probe' field 'pings': expected an integer from "
     "-2147483648 to 2147483647, found 4294967301"},
    {"Numbers",
     "Numbers.json: objects[5] 'Counts' > components[0] 'Probe' field 'lastArg': expected a number within "
     "the range of a float, found 1e+39"},
    {"Numbers",
     "Numbers.json: objects[5] 'Counts' > components[1] 'Probe' field 'pings': expected an integer from "
     "-2147483648 to 2147483647, found 18446744073709551615"},
    {"Numbers",
     "Numbers.json: objects[5] 'Counts' > components[2] 'Gauge' field 'mode': expected an integer from 0 "
     "to 255, found 300"},
    {"Numbers",
     "Numbers.json: objects[5] 'Counts' > components[2] 'Gauge' field 'anything': expected an integer "
     "from -2147483648 to 2147483647, found 4294967301"},
    {"Numbers", "Numbers.json: objects[6] 'Tinted' > components[0] 'Image' field 'color': expected a colour"},
    {"Numbers", "Numbers.json: objects[6] 'Tinted' > components[1] 'Image' field 'color': expected a colour"},
    {"FarGround",
     "FarGround.json: objects[0] 'Ground': 'position' [10000000.0,-0.5,0] must lie within 100000 of "
     "the origin"},
    {"FarGround",
     "FarGround.json: objects[1] 'Wall' > components[0] 'BoxCollider' field 'size': expected three "
     "numbers within 100000 of the origin (the world's extent), found [10000000.0,2,1]"},
    {"StackedGround",
     "StackedGround.json: object 'Far/Ground': is placed at (180000.0,-0.5,0.0) by its parents"},
    {"StackedGround",
     "StackedGround.json: object 'Scaled/Post': is placed at (2e+05,0.0,0.0) by its parents"},
    {"StackedGround", "StackedGround.json: object 'Turned/Post': is placed at (110000"},
    {"Ambiguous",
     "Ambiguous.json: objects[4] 'Screen' > components[0] 'Probe' field 'other': the path 'Canvas/Win' "
     "is ambiguous: 2 objects of this file match it"},
    {"Ambiguous",
     "Ambiguous.json: objects[4] 'Screen' > components[0] 'Probe' field 'targets'[0]: the path 'Twin' "
     "is ambiguous: 2 objects of this file match it"},
    {"Muster",
     "Volley.json: template 'Volley' > components[0] 'NoSuchEffect': unknown component type "
     "'NoSuchEffect'"},
};

// Empty because both tests build their own world; it only carries the row.
class BadAssetFiles : public ::testing::TestWithParam<BadFile> {};

// The check covers the whole folder each time, so the list also holds the other rows' faults; only
// this row's text has to be among them.
TEST_P(BadAssetFiles, TheCheckNamesTheFault) {
    expectLinesContain(checkAll(badAssets()), {GetParam().expected});
}

TEST_P(BadAssetFiles, LoadingNamesTheFaultAndGoesOn) {
    World w(registry(), badAssets());
    attachPlatformSystems(w);
    // Loading succeeds despite the fault: a bad value is logged and skipped, and the rest of the
    // scene is still built.
    ASSERT_TRUE(w.loadSceneNow(scenePath(GetParam().scene)));
    EXPECT_TRUE(w.log().contains(GetParam().expected)) << GetParam().expected;
    for (int i = 0; i < 3; ++i)
        w.tick(0.02f);
    // The scene is still the current one after three frames, so the leftovers of the fault did not
    // upset the running world.
    EXPECT_EQ(w.sceneName(), GetParam().scene);
}

// GoogleTest finds this by the type's namespace when it prints a parameter, so it must stay beside
// BadFile. Without it a failure would not show the row's texts.
void PrintTo(const BadFile& f, std::ostream* os) {
    *os << f.scene << ": " << f.expected;
}

INSTANTIATE_TEST_SUITE_P(Table, BadAssetFiles, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             // Several rows share a scene, and test names must be unique, so the
                             // row's index is added: "Names0", "Names1" and so on.
                             return std::string(info.param.scene) + std::to_string(info.index);
                         });

struct BadAssetLoading : ::testing::Test {
    World world{registry(), badAssets()};
    BadAssetLoading() { attachPlatformSystems(world); }
    // Loads the scene anew on each call and returns the object, or null after recording a failure.
    // Callers that go on to use the object should check it with ASSERT_NE first.
    GameObject* load(const std::string& scene, const std::string& object) {
        EXPECT_TRUE(world.loadSceneNow(scenePath(scene)));
        GameObject* o = world.find(object);
        EXPECT_NE(o, nullptr) << object;
        return o;
    }
};

TEST_F(BadAssetLoading, NumbersOutOfRangeLeaveTheDefaults) {
    // Each pass loads the scene again and uses only the object from that load. Layer 0 is the
    // default, so a wrapped 5 or a clamped 31 would both show.
    for (const char* name : {"Wrapped", "AllOnes", "Below", "Fraction"}) {
        GameObject* o = load("Numbers", name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->layer(), 0) << name;
    }
    EXPECT_EQ(load("Numbers", "Huge")->localScale(), Vec3::one());
    GameObject* counts = load("Numbers", "Counts");
    ASSERT_NE(counts, nullptr);
    // The object carries more than one Probe, each with its own bad number, so all components are
    // walked instead of asking for one.
    for (const auto& c : counts->components())
        if (auto* p = dynamic_cast<Probe*>(c.get())) {
            EXPECT_EQ(p->pings, 0);
            EXPECT_EQ(p->lastArg, 0.0f);
        }
    // Both of the gauge's fields were refused, so it keeps the values its class gives them.
    auto* gauge = counts->getComponent<Gauge>();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->mode, Gauge::Mode::Off);
    EXPECT_TRUE(gauge->anything.isNull());
}

TEST_F(BadAssetLoading, AnAmbiguousPathBindsNothingAndAUniqueOneBinds) {
    GameObject* screen = load("Ambiguous", "Screen");
    ASSERT_NE(screen, nullptr);
    auto* p = screen->getComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->other) << "two objects are called Canvas/Win";
    // A refused path leaves an empty entry in the list, so the entries after it keep their places
    // and the indexes below match the file.
    ASSERT_EQ(p->targets.size(), 3u);
    EXPECT_FALSE(p->targets[0]) << "two roots are called Twin";
    EXPECT_EQ(p->targets[1].get(), world.find("Solo/Win")) << "one Win below Solo";
    EXPECT_EQ(p->targets[2].get(), world.find("Canvas/Lose"));
}

// Straight outwards the offset would give 90 + 20 = 110 km, past the limit of 100. Turned
// sideways, it leaves each axis within 90 km, so the check has to apply the parent's rotation and
// not just add up distances.
TEST(AssetCheck, AnObjectTurnedBackInsideTheWorldPasses) {
    // Near/Post sits 20 km from a parent 90 km out, turned so that the offset points sideways.
    for (const std::string& e : checkAll(badAssets()))
        EXPECT_EQ(e.find("Near"), std::string::npos) << e;
}

TEST_F(BadAssetLoading, TheNavigationMeshRefusesGroundBeyondTheWorld) {
    // The ground's own position is refused, so it stays at the origin and the mesh builds...
    GameObject* ground = load("FarGround", "Ground");
    ASSERT_NE(ground, nullptr);
    // The refused position falls back to the default, which is why the ground is at the origin.
    EXPECT_EQ(ground->position(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(Navigation::of(world)->hasMesh());
    // ...while one pushed out by its parent reaches the mesh build, which refuses it.
    load("StackedGround", "Ground");
    // The previous load had a mesh. That it is gone shows that a failed build does not leave the
    // old scene's mesh in use.
    EXPECT_FALSE(Navigation::of(world)->hasMesh());
    EXPECT_TRUE(world.log().contains("the navigation mesh could not be built"));
    EXPECT_TRUE(world.log().contains("reaches beyond the world's extent"));
}

TEST(AssetCheck, ATemplateReadThroughAReferenceIsCheckedOnce) {
    // Captain.json sorts first and reaches Volley.json through a field; Volley's fault is the
    // check's, not the world log's, and is reported once.
    std::vector<std::string> errors = checkAll(badAssets());
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.find("NoSuchEffect") != std::string::npos; }),
              1);
}

// Nesting is built without recursion and capped; the files are written here, not kept as fixtures.
class Nesting : public ::testing::Test {
protected:
    // Must stay declared before cfg, whose initialiser already asks for its path.
    TempFolder folder;
    WorldConfig cfg = [this] {
        WorldConfig c = quietConfig();
        c.assetsDir = folder.path();
        return c;
    }();

    // The tests write straight into these two folders, and opening a file for writing does not
    // create missing ones.
    Nesting() {
        std::filesystem::create_directories(folder.path() / "scenes");
        std::filesystem::create_directories(folder.path() / "templates");
    }
    // Writes the text of objects nested one inside the other, named from "n0" outwards in.
    // chain(2, "X") gives n0 with the child n1, whose children list holds X. The loops keep the
    // helper itself from recursing at great depths.
    static std::string chain(int levels, const std::string& innermost = "") {
        std::string s;
        for (int i = 0; i < levels; ++i)
            s += "{\"name\": \"n" + std::to_string(i) + "\", \"children\": [";
        s += innermost;
        for (int i = 0; i < levels; ++i)
            s += "]}";
        return s;
    }
    void write(const std::string& relative, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // world reads it.
        std::ofstream(folder.path() / relative) << text;
    }
    // Counts levels along the first children, which is enough for a chain. A null object gives 0,
    // so a missing "n0" fails the comparison instead of crashing.
    static int depthOf(const GameObject* o) {
        int d = 0;
        for (; o; o = o->childCount() ? o->child(0) : nullptr)
            ++d;
        return d;
    }
};

TEST_F(Nesting, DeepFilesStopAtTheLimitWithOneError) {
    struct Case {
        int levels;
        bool refused;
    };
    constexpr int kMax = AssetLibrary::kMaxDepth;
    // The limit itself, the first level past it, and a depth at which a recursive reader could run
    // out of stack. The same scene file is overwritten on each pass and read by a new world.
    for (Case c : {Case{kMax, false}, Case{kMax + 1, true}, Case{7300, true}}) {
        write("scenes/Deep.json", "{\"objects\": [" + chain(c.levels) + "]}");
        World w(registry(), cfg);
        ASSERT_TRUE(w.loadSceneNow("Deep"));
        std::vector<std::string> errors;
        for (const LogLine& l : w.log().lines())
            errors.push_back(l.text);
        const auto refusals = std::count_if(errors.begin(), errors.end(), [](const std::string& e) {
            // The limit is spelled out as 64 here, so this text has to change along with
            // kMaxDepth.
            return e.find("objects may nest at most 64 levels deep") != std::string::npos;
        });
        // One refusal however many levels lie beyond the limit: even 7300 levels give a single
        // line.
        EXPECT_EQ(refusals, c.refused ? 1 : 0) << c.levels << " levels";
        // The levels up to the limit are kept and only the rest is cut: with 65 in the file, 64
        // remain.
        EXPECT_EQ(depthOf(w.find("n0")), std::min(c.levels, kMax)) << c.levels << " levels";
    }
}

TEST_F(Nesting, ATemplateCountsWithItsOwnDepth) {
    constexpr int kMax = AssetLibrary::kMaxDepth;
    // Forty levels, its own root included, which is within the limit when the template stands
    // alone.
    write("templates/Tower.json", chain(40));
    struct Case {
        int above;  // levels of the scene above the copy
        bool refused;
    };
    // With a limit of 64, 24 levels above plus the template's 40 just fit; 25 + 40 = 65 does not.
    // Neither file is too deep by itself, so only the sum can cause the refusal.
    for (Case c : {Case{kMax - 40, false}, Case{kMax - 39, true}}) {
        write("scenes/Towers.json", "{\"objects\": [" + chain(c.above, "{\"template\": \"Tower\"}") + "]}");
        World w(registry(), cfg);
        std::vector<std::string> errors;
        // Uses the check and not a load, so the refusal is looked for in the returned list.
        w.assets().checkAll(errors);
        const bool refused = std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
            return e.find("the copy of template 'Tower' would nest") != std::string::npos;
        });
        EXPECT_EQ(refused, c.refused) << c.above << " levels above";
    }
}

}  // namespace
}  // namespace hv::test
