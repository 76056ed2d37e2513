// The in-process rewarded-video and authentication services: what reaches the handlers, and when.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/Authentication.h"
#include "platform/services/RewardedVideo.h"

namespace hv {
namespace {

// Records what reached the handlers, and on which threads.
struct VideoJournal {
    // Handlers run on the service's event thread while the test reads on its own, so note() takes
    // this lock for both containers. Where a test reads events without it, it relies on pump()
    // returning after the handlers have run.
    std::mutex mutex;
    std::vector<std::string> events;
    std::set<std::thread::id> threads;
    // The handlers keep a pointer to this journal, so it must outlive the video's last event. The
    // tests declare the journal before the video, which makes the video go first.
    void attach(RewardedAd& ad) {
        ad.onLoaded = [this] { note("loaded"); };
        ad.onEarnedReward = [this](const AdReward& r) { note("earned " + r.type); };
        ad.onClosed = [this] { note("closed"); };
    }
    void note(std::string e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
        // The id is taken inside the handler's own call, so the set shows where handlers ran, not
        // where pump() was called.
        threads.insert(std::this_thread::get_id());
    }
};

// A service on a clock the test moves by hand.
struct ClockedService {
    // The service reads this field through a captured this pointer, so a ClockedService must stay
    // where it was built; a copy would go on reading the first one's clock.
    double now = 0;
    InProcessRewardedVideo service{[this] { return now; }};
};

TEST(InProcessRewardedVideo, AShownVideoPlaysItsClipToTheEndBeforePayingAndClosing) {
    // afterClip is the whole journal once the clip has ended, in order: the reward comes before
    // the close, and a video that never loads leaves it empty.
    struct Case {
        const char* name;
        bool loads;
        bool pays;
        std::vector<std::string> afterClip;
    };
    const Case cases[] = {
        {"paid", true, true, {"loaded", "earned Reward", "closed"}},
        {"closed without paying", true, false, {"loaded", "closed"}},
        {"never loads", false, true, {}},
    };
    for (const auto& c : cases) {
        ClockedService clocked;
        auto& service = clocked.service;
        service.setLoads(c.loads);
        service.setPaysReward(c.pays);
        VideoJournal journal;
        auto ad = service.createRewardedAd("unit");
        journal.attach(*ad);
        ad->show();  // not loaded yet: nothing happens
        ad->load();
        // load() only queues its outcome. Nothing is heard until the pump, even for a video that
        // will load.
        EXPECT_TRUE(journal.events.empty()) << c.name;
        service.pump();
        EXPECT_EQ(ad->isLoaded(), c.loads) << c.name;
        ad->show();
        // Showing uses up the loaded video: it stops being loaded as soon as it plays, so another
        // show needs another load.
        EXPECT_FALSE(ad->isLoaded()) << c.name;
        EXPECT_EQ(service.playing().has_value(), c.loads) << c.name;
        const size_t beforeEnd = journal.events.size();
        // The clock still stood at 0 when the video was shown, so the clip ends exactly at
        // kLength. One hundredth of a second earlier the pump must add no event.
        clocked.now = VideoClip::kLength - 0.01;
        service.pump();
        EXPECT_EQ(journal.events.size(), beforeEnd) << c.name << ": the clip is still playing";
        clocked.now = VideoClip::kLength;
        service.pump();
        EXPECT_EQ(journal.events, c.afterClip) << c.name;
        EXPECT_FALSE(service.playing()) << c.name;
        EXPECT_EQ(ad->unitId(), "unit");
    }
}

TEST(InProcessRewardedVideo, TheClipCanBeSkippedOnlyAfterFiveSecondsAndASkipDoesNotPay) {
    struct Case {
        double at;
        bool skipped;
    };
    // The limit itself counts as reached: 4.99 s is refused and 5 s is accepted. The row at 14 s
    // shows that a skip stays possible later in the clip.
    const Case cases[] = {{0, false}, {4.99, false}, {5, true}, {14, true}};
    for (const auto& c : cases) {
        ClockedService clocked;
        auto& service = clocked.service;
        VideoJournal journal;
        auto ad = service.createRewardedAd("unit");
        journal.attach(*ad);
        ad->load();
        service.pump();
        // Moving the clock between load and show proves that the time is counted from the show.
        // Counted from the load at 0, a skip at 104.99 would be accepted, though the clip has
        // played for 4.99 s.
        clocked.now = 100;
        ad->show();
        clocked.now = 100 + c.at;
        // An accepted skip ends the clip without "earned"; the close is heard by the end of the
        // next pump. A refused skip changes nothing and the clip plays on.
        EXPECT_EQ(service.skip(), c.skipped) << "at " << c.at;
        service.pump();
        const std::vector<std::string> expected =
            c.skipped ? std::vector<std::string>{"loaded", "closed"} : std::vector<std::string>{"loaded"};
        EXPECT_EQ(journal.events, expected) << "at " << c.at;
        EXPECT_EQ(service.playing().has_value(), !c.skipped) << "at " << c.at;
    }
    ClockedService idle;
    EXPECT_FALSE(idle.service.skip());
}

TEST(InProcessRewardedVideo, HandlersRunOnTheServiceThreadAndHaveRunWhenThePumpReturns) {
    ClockedService clocked;
    auto& service = clocked.service;
    VideoJournal journal;
    auto ad = service.createRewardedAd("unit");
    journal.attach(*ad);
    ad->load();
    // pump() returns the number of events it delivered: one for the load here, then two for the
    // reward and the close, which makes the three entries counted below.
    EXPECT_EQ(service.pump(), 1u);
    ad->show();
    clocked.now = VideoClip::kLength;
    EXPECT_EQ(service.pump(), 2u);
    std::lock_guard lock(journal.mutex);
    EXPECT_EQ(journal.events.size(), 3u);
    // This has to be an ASSERT, since the lines after it dereference begin(), which an empty set
    // does not allow.
    ASSERT_EQ(journal.threads.size(), 1u);
    EXPECT_NE(*journal.threads.begin(), std::this_thread::get_id());
    EXPECT_EQ(*journal.threads.begin(), service.eventThread());
}

TEST(InProcessRewardedVideo, AVideoLetGoBeforeThePumpHearsNothingAndACountIsKept) {
    ClockedService clocked;
    auto& service = clocked.service;
    VideoJournal journal;
    {
        auto ad = service.createRewardedAd("unit");
        journal.attach(*ad);
        ad->load();
    }
    // The load was queued before the video was destroyed at the end of the block. Its event is
    // dropped, not delivered to a dead object, and is not counted either.
    EXPECT_EQ(service.pump(), 0u);
    EXPECT_TRUE(journal.events.empty());
    auto second = service.createRewardedAd("unit");
    // The count covers videos created, not videos alive: the first one is already gone and still
    // counts.
    EXPECT_EQ(service.videosCreated(), 2);
    // A video that outlives its service queues nothing.
    {
        ClockedService shortLived;
        // The assignment lets go of the earlier video and keeps one whose service is destroyed at
        // the closing brace. The load after it must cope with that and leave the video not loaded.
        second = shortLived.service.createRewardedAd("unit");
    }
    second->load();
    EXPECT_FALSE(second->isLoaded());
}

TEST(InProcessAuthentication, TheDependencyCheckAnswersOnceAtThePump) {
    for (DependencyStatus status : {DependencyStatus::Available, DependencyStatus::UnavailableMissing}) {
        InProcessAuthentication auth;
        auth.setDependencyStatus(status);
        std::vector<DependencyStatus> answers;
        auth.checkAndFixDependencies([&](DependencyStatus s) { answers.push_back(s); });
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(auth.pump(), 1u);
        // The second pump finds nothing, so a check is answered once and its handler is not kept
        // for later pumps.
        EXPECT_EQ(auth.pump(), 0u);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], status);
        // The default app is there whatever the status, also when the dependency is reported
        // missing.
        EXPECT_EQ(auth.defaultApp()->name, "[DEFAULT]");
    }
    EXPECT_EQ(dependencyStatusName(DependencyStatus::UnavailableMissing), "UnavailableMissing");
}

}  // namespace
}  // namespace hv
