// Small behaviours and a world fixture for the engine tests: probes that write what happens to them
// into a journal kept by their world.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv::test {

// Collects lines from the probes of one world.
struct Journal : WorldSystem {
    std::vector<std::string> lines;
    // Marks the system's fixed step in the same list as the probes' notes, so a test can compare
    // its place with theirs.
    void fixedStep(float) override { lines.push_back("(physics)"); }
};

class Probe : public Behaviour {
public:
    std::string label;  // the object's name when empty
    int32_t pings = 0;
    float lastArg = 0;
    Ref<GameObject> other;
    Ref<Probe> partner;
    std::vector<Ref<GameObject>> targets;

    // Looks the journal up on each call and stays silent in a world that has none, so probes also
    // work in worlds built without a fixture. With an empty label on an object named "A", awake()
    // leaves "A.awake".
    void note(const std::string& what) {
        if (auto* j = world().system<Journal>())
            j->lines.push_back((label.empty() ? gameObject().name() : label) + "." + what);
    }
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void fixedUpdate() override { note("fixedUpdate"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("lateUpdate"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    void onApplicationQuit() override { note("quit"); }

    void Ping() {
        ++pings;
        note("Ping");
    }
    // Leaves no line in the journal; a test reads the argument back from lastArg.
    void Scale(float f) { lastArg = f; }
    int32_t Twice(int32_t v) { return v * 2; }

    // Waits before the first note, so starting it writes nothing yet. It has no end of its own.
    Routine Ticker(float interval) {
        while (true) {
            co_await wait::seconds(interval);
            note("tick");
        }
    }
    // The two notes lie on either side of one suspension, which shows what ran at once and what
    // ran on resuming.
    Routine Once() {
        note("once-begin");
        co_await wait::nextFrame();
        note("once-end");
    }

    // The strings given here are the names scene files and error messages use, so renaming one
    // breaks the fixtures that mention it.
    static void reflect(ClassBuilder<Probe>& c) {
        c.field("label", &Probe::label)
            .field("pings", &Probe::pings)
            .field("lastArg", &Probe::lastArg)
            .field("other", &Probe::other)
            .field("partner", &Probe::partner)
            .field("targets", &Probe::targets)
            .method("Ping", &Probe::Ping)
            .method("Scale", &Probe::Scale)
            .method("Twice", &Probe::Twice)
            .method("Ticker", &Probe::Ticker)
            .method("Once", &Probe::Once);
    }
};

// Built on the first call, then shared by later callers and deliberately not freed, so the
// reference outlives the worlds made from it. Types must be added before finalize(), whose
// returned text lists the problems; empty means none.
inline const Registry& testRegistry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        reg->add<Probe, Behaviour>("Probe");
        std::string problems = reg->finalize();
        EXPECT_EQ(problems, "");
        return reg;
    }();
    return *r;
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvicor-test-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        // mkdtemp replaces the X's in place, so it needs a writable buffer with a terminating
        // zero, not the string itself.
        buf.push_back('\0');
        path_ = mkdtemp(buf.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Every expected text occurs in some line of `lines` (each missing one is reported with all lines).
inline void expectLinesContain(const std::vector<std::string>& lines,
                               std::initializer_list<const char*> expected) {
    // The newline after each line keeps an expected text from matching across the end of one line
    // and the start of the next.
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    for (const char* e : expected)
        EXPECT_NE(all.find(e), std::string::npos) << "missing: " << e << "\nin:\n" << all;
}

// Returned by value, so a caller can adjust its own copy, for instance to point assetsDir
// elsewhere.
inline WorldConfig quietConfig(std::string name = "A") {
    WorldConfig c;
    c.deviceName = std::move(name);
    c.echoLog = false;
    c.assetsDir = HALVICOR_TEST_FIXTURES "/assets";
    return c;
}

struct WorldFixture : ::testing::Test {
    // Must stay declared before journal, whose initialiser calls addSystem on it.
    World world{testRegistry(), quietConfig()};
    Journal& journal = world.addSystem(std::make_unique<Journal>());

    // The label becomes the object's name, while Probe::label stays empty; notes therefore begin
    // with the object's name.
    Probe* makeProbe(const std::string& label, GameObject* parent = nullptr) {
        GameObject* o = world.createObject(label, parent);
        return o->addComponent<Probe>();
    }
    // Frames of 1/50 s: exactly one fixed step each.
    void frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i)
            world.tick(dt);
    }
    // Empties the journal as it returns it, so the next call shows only what happened in between.
    std::vector<std::string> take() { return std::exchange(journal.lines, {}); }
};

}  // namespace hv::test
