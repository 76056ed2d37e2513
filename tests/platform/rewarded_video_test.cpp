// The in-process rewarded-video and authentication services: what reaches the handlers, and when.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/Authentication.h"
#include "platform/services/RewardedVideo.h"

namespace hv {
namespace {

struct VideoJournal {
    std::vector<std::string> events;
    void attach(RewardedAd& ad) {
        ad.onLoaded = [this] { events.push_back("loaded"); };
        ad.onEarnedReward = [this](const AdReward& r) { events.push_back("earned " + r.type); };
        ad.onClosed = [this] { events.push_back("closed"); };
    }
};

TEST(InProcessRewardedVideo, LoadsShowsPaysAndClosesAtTheNextPumps) {
    struct Case {
        const char* name;
        bool loads;
        bool pays;
        std::vector<std::string> afterShow;
    };
    const Case cases[] = {
        {"paid", true, true, {"loaded", "earned Reward", "closed"}},
        {"closed without paying", true, false, {"loaded", "closed"}},
        {"never loads", false, true, {}},
    };
    for (const auto& c : cases) {
        InProcessRewardedVideo service;
        service.setLoads(c.loads);
        service.setPaysReward(c.pays);
        VideoJournal journal;
        auto ad = service.createRewardedAd("unit");
        journal.attach(*ad);
        ad->show();  // not loaded yet: nothing happens
        ad->load();
        EXPECT_TRUE(journal.events.empty()) << c.name;
        service.pump();
        EXPECT_EQ(ad->isLoaded(), c.loads) << c.name;
        ad->show();
        EXPECT_FALSE(ad->isLoaded()) << c.name;
        service.pump();
        EXPECT_EQ(journal.events, c.afterShow) << c.name;
        EXPECT_EQ(ad->unitId(), "unit");
    }
}

TEST(InProcessRewardedVideo, AVideoLetGoBeforeThePumpHearsNothingAndACountIsKept) {
    InProcessRewardedVideo service;
    VideoJournal journal;
    {
        auto ad = service.createRewardedAd("unit");
        journal.attach(*ad);
        ad->load();
    }
    EXPECT_EQ(service.pump(), 0u);
    EXPECT_TRUE(journal.events.empty());
    auto second = service.createRewardedAd("unit");
    EXPECT_EQ(service.videosCreated(), 2);
    // A video that outlives its service queues nothing.
    {
        InProcessRewardedVideo shortLived;
        second = shortLived.createRewardedAd("unit");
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
        EXPECT_EQ(auth.pump(), 0u);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], status);
        EXPECT_EQ(auth.defaultApp()->name, "[DEFAULT]");
    }
    EXPECT_EQ(dependencyStatusName(DependencyStatus::UnavailableMissing), "UnavailableMissing");
}

}  // namespace
}  // namespace hv
