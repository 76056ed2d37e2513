// The in-process remote configuration: the origin of the values a fetch delivers (remote, cached or
// the defaults), the cache kept for the next run, and bad files refused with the file named.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/TestSupport.h"
#include "platform/core/AtomicFile.h"
#include "platform/services/AccountStore.h"
#include "platform/services/NetworkRemoteConfig.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/SecretStore.h"
#include "support/LoopbackServices.h"

namespace hv {
namespace {

using test::TempFolder;

// Each test works in its own TempFolder. The members are initialised in the order they are
// declared, so folder has to stand before the two paths built from it. Where a test supplies
// values, they hold "version" but not "motd", so "motd" shows the defaults filling a gap.
struct RemoteConfig : ::testing::Test {
    TempFolder folder;
    std::filesystem::path remote = folder.path() / FileRemoteConfig::kOperatorFile;
    std::filesystem::path cache = folder.path() / FileRemoteConfig::kCacheFile;
    const std::map<std::string, std::string> defaults{{"version", "0.0"}, {"motd", "hello"}};

    // One fetch, delivered: the origins the handlers heard.
    std::vector<ConfigOrigin> fetchOnce(CachedRemoteConfig& config) {
        std::vector<ConfigOrigin> heard;
        // The handler writes to a local vector by reference, so it is unsubscribed below before
        // that vector leaves scope; a handler left behind would write to a dead object at a later
        // fetch.
        int32_t token = config.subscribeFetchCompleted([&](ConfigOrigin o) { heard.push_back(o); });
        config.fetchConfigs({}, {});
        // Waiting first makes the count below certain: the completion is already queued, so the
        // pump has exactly one to deliver.
        config.waitFetches();
        EXPECT_EQ(config.pump(), 1u);
        config.unsubscribeFetchCompleted(token);
        return heard;
    }
    void write(const std::filesystem::path& p, const std::string& bytes) {
        // ASSERT_TRUE compiles only in a function returning void. A failure here leaves this
        // helper, not the test that called it.
        ASSERT_TRUE(writeFileAtomically(p, bytes));
    }
};

TEST_F(RemoteConfig, OriginsByWhatTheFilesHold) {
    // The version is checked twice because the constructor already takes up the cache, while the
    // operator's file counts only after a fetch. With 1.1 cached and 1.3 from the operator, the
    // config starts at 1.1 and ends at 1.3 with origin Remote.
    struct Case {
        const char* what;
        const char* remoteFile;  // null: none
        const char* cacheFile;   // null: none
        ConfigOrigin origin;
        const char* before;  // the version held before the fetch answers
        const char* after;
    };
    // A source is refused whole when it does not parse, is not an object at the top, or holds a
    // value that is no string. The fetch then falls back to the cache if there is a good one,
    // otherwise to the defaults, and still completes with an origin.
    const Case cases[] = {
        {"nothing at all", nullptr, nullptr, ConfigOrigin::Default, "0.0", "0.0"},
        {"the operator's file", R"({"version":"1.2"})", nullptr, ConfigOrigin::Remote, "0.0", "1.2"},
        {"the operator's file over a cache", R"({"version":"1.3"})", R"({"version":"1.1"})",
         ConfigOrigin::Remote, "1.1", "1.3"},
        {"only the cache", nullptr, R"({"version":"1.1"})", ConfigOrigin::Cached, "1.1", "1.1"},
        {"a broken operator's file and a cache", "{not json", R"({"version":"1.1"})", ConfigOrigin::Cached,
         "1.1", "1.1"},
        {"a number where a string belongs", R"({"version":2})", nullptr, ConfigOrigin::Default, "0.0", "0.0"},
        {"a list at the top", R"(["version"])", nullptr, ConfigOrigin::Default, "0.0", "0.0"},
        {"a broken cache", nullptr, "{", ConfigOrigin::Default, "0.0", "0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one folder, and a Remote fetch writes the cache. Without the removal, the
        // row with a number for the version would find 1.1 left by the row before it and answer
        // Cached instead of Default.
        std::filesystem::remove(remote);
        std::filesystem::remove(cache);
        if (c.remoteFile) write(remote, c.remoteFile);
        if (c.cacheFile) write(cache, c.cacheFile);
        FileRemoteConfig config(remote, cache, defaults);
        EXPECT_EQ(config.getString("version"), c.before);
        EXPECT_EQ(fetchOnce(config), std::vector<ConfigOrigin>{c.origin});
        EXPECT_EQ(config.getString("version"), c.after);
        EXPECT_EQ(config.getString("motd"), "hello") << "defaults fill what the sources leave out";
        EXPECT_EQ(config.getString("absent"), "");
        EXPECT_EQ(config.getString("absent", "x"), "x");
        // An operator's file that is there but did not become the origin must have been refused,
        // which is true of three rows. The broken cache is the fourth case that has to leave a
        // note; for the other rows nothing is claimed about notes.
        bool refused = c.remoteFile && c.origin != ConfigOrigin::Remote;
        if (refused || (c.cacheFile && std::string(c.cacheFile) == "{")) {
            auto notes = config.takeNotes();
            ASSERT_FALSE(notes.empty());
        }
    }
}

TEST_F(RemoteConfig, TheLastRemoteValuesAreTheNextRunsStartingValues) {
    write(remote, R"({"version":"2.0"})");
    {
        FileRemoteConfig config(remote, cache, defaults);
        EXPECT_EQ(fetchOnce(config), std::vector<ConfigOrigin>{ConfigOrigin::Remote});
    }
    // With the operator's file gone and 0.0 as the default, the cache written by the first run is
    // the one place 2.0 can come from.
    std::filesystem::remove(remote);
    FileRemoteConfig next(remote, cache, defaults);
    EXPECT_EQ(next.getString("version"), "2.0");
    // The origin tells where this fetch got its values, not where they first came from, so values
    // once fetched as Remote are now reported as Cached.
    EXPECT_EQ(fetchOnce(next), std::vector<ConfigOrigin>{ConfigOrigin::Cached});
    EXPECT_EQ(next.getString("version"), "2.0");
}

TEST_F(RemoteConfig, NothingIsDeliveredBeforeThePump) {
    write(remote, R"({"version":"3.0"})");
    FileRemoteConfig config(remote, cache, defaults);
    int heard = 0;
    config.subscribeFetchCompleted([&](ConfigOrigin) { ++heard; });
    config.fetchConfigs({}, {{"platform", ""}});
    config.waitFetches();
    // The fetch has finished by now, yet neither the handler nor getString shows it. Values and
    // completion both take effect in pump(), so the version a caller reads cannot change between
    // two pumps.
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(config.getString("version"), "0.0");
    config.pump();
    EXPECT_EQ(heard, 1);
}

TEST_F(RemoteConfig, TheServersValuesAreFetchedAndCachedLikeTheOperatorsFile) {
    // Held by pointer so that the server can be shut down halfway through the test.
    auto server = std::make_unique<test::LoopbackServices>(
        std::make_shared<AccountStore>(":memory:"), folder.path() / "server",
        std::map<std::string, std::string>{{"version", "4.0"}});
    // Taken by value while the server still exists, because the second config needs the address
    // after the server is gone.
    const net::ServiceEndpoint endpoint = server->endpoint();
    {
        NetworkRemoteConfig config(server->connection(), cache, defaults);
        EXPECT_EQ(config.getString("version"), "0.0");
        EXPECT_EQ(fetchOnce(config), std::vector<ConfigOrigin>{ConfigOrigin::Remote});
        EXPECT_EQ(config.getString("version"), "4.0");
        EXPECT_EQ(config.getString("motd"), "hello");
    }
    // The server gone: the next run starts from the cache and a fetch says so.
    server.reset();
    // Nothing answers at this endpoint any more, so the fetch fails, falls back to the cached 4.0
    // and leaves a note about it.
    NetworkRemoteConfig next(std::make_shared<net::ServiceConnection>(endpoint), cache, defaults);
    EXPECT_EQ(next.getString("version"), "4.0");
    EXPECT_EQ(fetchOnce(next), std::vector<ConfigOrigin>{ConfigOrigin::Cached});
    EXPECT_EQ(next.getString("version"), "4.0");
    EXPECT_FALSE(next.takeNotes().empty());
}

TEST(SecretStores, WithoutASessionBusTheDesktopStoreKeepsNothing) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The text is copied before unsetenv, which may invalidate the pointer getenv returned. After
    // that the pointer serves just as a flag, so a variable that was not set before is not brought
    // back as an empty one.
    std::string keep = saved ? saved : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The store is built while the variable is missing, and the variable is restored before the
    // checks. The store must therefore settle at construction that it has no bus, and a later
    // change of the environment does not make it available.
    DesktopSecretStore store("halvicor-test");
    if (saved) setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    EXPECT_FALSE(store.available());
    EXPECT_FALSE(store.store("password_text", "secret"));
    EXPECT_FALSE(store.lookup("password_text"));

    // Built with false, the memory store refuses to store and finds nothing, like the desktop
    // store without a bus; built by default, it keeps values until they are cleared.
    MemorySecretStore none(false);
    EXPECT_FALSE(none.store("password_text", "secret"));
    EXPECT_FALSE(none.lookup("password_text"));
    MemorySecretStore memory;
    EXPECT_TRUE(memory.store("password_text", "secret"));
    EXPECT_EQ(memory.lookup("password_text"), "secret");
    memory.clear("password_text");
    EXPECT_FALSE(memory.lookup("password_text"));
}

}  // namespace
}  // namespace hv
