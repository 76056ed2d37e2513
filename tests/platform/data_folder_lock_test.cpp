#include "platform/core/DataFolderLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/TestSupport.h"
#include "support/Bounded.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// In another process (a forked child): 0 when a claim on `folder` is refused with a message that
// names the folder and says another game process has it, 1 when it is granted, 2 otherwise.
int claimFromAnotherProcess(const fs::path& folder) {
    DataFolderLock::Result r = DataFolderLock::claim(folder);
    if (r.ok()) return r.lock.held() ? 1 : 2;
    bool named = r.error.find(folder.string()) != std::string::npos &&
                 r.error.find("in use by another game process") != std::string::npos;
    return named ? 0 : 2;
}

int otherProcessClaims(const fs::path& folder) {
    test::BoundedRun run = test::runBounded([&] { return claimFromAnotherProcess(folder); });
    return run.finished ? run.exitCode : -1;
}

TEST(DataFolderLock, ClaimsOfOneProcessShareAFolderAndOtherProcessesWaitForTheLast) {
    test::TempFolder dir;
    EXPECT_EQ(otherProcessClaims(dir.path()), 1) << "a free folder is granted";

    std::optional<DataFolderLock::Result> first(DataFolderLock::claim(dir.path()));
    ASSERT_TRUE(first->ok()) << first->error;
    EXPECT_TRUE(first->lock.held());
    DataFolderLock::Result second = DataFolderLock::claim(dir.path());
    ASSERT_TRUE(second.ok()) << "two devices of one process share a folder: " << second.error;

    // The child inherits this process's claims but not the right to them.
    EXPECT_EQ(otherProcessClaims(dir.path()), 0);
    first.reset();
    EXPECT_EQ(otherProcessClaims(dir.path()), 0) << "one claim of this process still holds it";
    DataFolderLock moved = std::move(second.lock);
    EXPECT_FALSE(second.lock.held());
    EXPECT_EQ(otherProcessClaims(dir.path()), 0) << "a moved claim still holds it";
    moved = DataFolderLock();
    EXPECT_EQ(otherProcessClaims(dir.path()), 1) << "the last claim gone, the folder is free";

    // Claimed again after it was given up; another folder is independent.
    test::TempFolder other;
    DataFolderLock::Result again = DataFolderLock::claim(dir.path());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(otherProcessClaims(other.path()), 1);
    EXPECT_EQ(otherProcessClaims(dir.path()), 0);
}

TEST(DataFolderLock, AFolderThatCannotBeOpenedIsRefusedByName) {
    test::TempFolder dir;
    const fs::path missing = dir.path() / "missing";
    DataFolderLock::Result r = DataFolderLock::claim(missing);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.lock.held());
    EXPECT_NE(r.error.find(missing.string()), std::string::npos) << r.error;
}

// A device whose folder another game process holds keeps its preferences in memory and writes
// nothing there; devices of the holding process share the folder.
TEST(DataFolderLock, ADeviceOnAFolderHeldByAnotherProcessKeepsNothingOnDisk) {
    test::TempFolder dir;
    WorldConfig config = test::quietConfig("A");
    config.dataDir = dir.path();
    World holder(test::testRegistry(), config);
    holder.prefs().setInt("probe.level", 4);
    holder.tick(0.02f);
    const fs::path file = dir.path() / std::string(Preferences::kFileName);
    const std::string written = readWholeFile(file).bytes;
    ASSERT_NE(written.find("probe.level"), std::string::npos);

    config.deviceName = "B";
    World sibling(test::testRegistry(), config);
    EXPECT_EQ(sibling.dataDir(), dir.path());
    EXPECT_TRUE(sibling.dataFolderError().empty()) << sibling.dataFolderError();
    EXPECT_EQ(sibling.prefs().getInt("probe.level", 0), 4);

    test::BoundedRun run = test::runBounded([&] {
        WorldConfig c = config;
        c.deviceName = "C";
        World intruder(test::testRegistry(), c);
        bool refused = intruder.dataDir().empty() &&
                       intruder.dataFolderError().find(dir.path().string()) != std::string::npos &&
                       intruder.log().contains("in use by another game process");
        bool empty = intruder.prefs().getInt("probe.level", 0) == 0;
        intruder.prefs().setInt("probe.level", 9);
        intruder.tick(0.02f);
        intruder.quit();
        return refused && empty ? 0 : 1;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readWholeFile(file).bytes, written) << "the holder's preferences are untouched";
}

}  // namespace
}  // namespace hv
