// Who is online in the chat of the other servers of a deployment: the presence rows of each server,
// their lease, and what one server reads of the others (on one SQLite file, the clock given by hand).
#include <gtest/gtest.h>

#include "platform/TestSupport.h"
#include "platform/services/sql/SqliteDatabase.h"
#include "server/store/PresenceDirectory.h"

namespace hv {
namespace {

using server::PresenceDirectory;

constexpr const char* kRealm = "app\n1.0";
constexpr int64_t kLease = 10;

TEST(PresenceDirectory, AnotherServersPlayerIsOnlineUntilTheyLeaveOrTheLeaseLapses) {
    test::TempFolder folder;
    const std::string file = (folder.path() / "presence.sqlite").string();
    PresenceDirectory here(sql::SqliteDatabase::open(file), "here", kLease);
    PresenceDirectory there(sql::SqliteDatabase::open(file), "there", kLease);
    const int64_t t = 1'000'000;

    there.changed(kRealm, "bob", true);
    there.renew(t);
    here.renew(t);
    EXPECT_TRUE(here.onlineElsewhere(kRealm, "bob"));
    EXPECT_FALSE(here.onlineElsewhere("app\n2.0", "bob")) << "another game version is another chat";
    EXPECT_FALSE(here.onlineElsewhere(kRealm, "alice"));
    EXPECT_FALSE(there.onlineElsewhere(kRealm, "bob")) << "its own players are not elsewhere";

    // A server that stops renewing (killed): its players go when the lease ends, not before.
    here.renew(t + kLease - 1);
    EXPECT_TRUE(here.onlineElsewhere(kRealm, "bob"));
    here.renew(t + kLease);
    EXPECT_FALSE(here.onlineElsewhere(kRealm, "bob"));

    // Renewed, online again; gone once he leaves and his server's next round has run.
    there.renew(t + 20);
    here.renew(t + 20);
    EXPECT_TRUE(here.onlineElsewhere(kRealm, "bob"));
    there.changed(kRealm, "bob", false);
    there.renew(t + 21);
    here.renew(t + 21);
    EXPECT_FALSE(here.onlineElsewhere(kRealm, "bob"));
}

TEST(PresenceDirectory, APlayerOnTwoOtherServersStaysOnlineWhileEitherHasThem) {
    test::TempFolder folder;
    const std::string file = (folder.path() / "presence.sqlite").string();
    PresenceDirectory here(sql::SqliteDatabase::open(file), "here", kLease);
    PresenceDirectory first(sql::SqliteDatabase::open(file), "first", kLease);
    PresenceDirectory second(sql::SqliteDatabase::open(file), "second", kLease);
    const int64_t t = 2'000'000;
    first.changed(kRealm, "bob", true);
    second.changed(kRealm, "bob", true);
    first.renew(t);
    second.renew(t);
    here.renew(t);
    EXPECT_TRUE(here.onlineElsewhere(kRealm, "bob"));
    first.changed(kRealm, "bob", false);
    first.renew(t + 1);
    here.renew(t + 1);
    EXPECT_TRUE(here.onlineElsewhere(kRealm, "bob"));
    second.changed(kRealm, "bob", false);
    second.renew(t + 2);
    here.renew(t + 2);
    EXPECT_FALSE(here.onlineElsewhere(kRealm, "bob"));
}

}  // namespace
}  // namespace hv
