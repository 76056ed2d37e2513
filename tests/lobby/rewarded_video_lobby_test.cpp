// The lobby and the rewarded-video service: the service's events arrive on its own thread and only
// set flags; the lobby's per-frame step turns them into the reward panel and a fresh video.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/PrefKeys.h"
#include "game/GameProduct.h"
#include "game/GameTypes.h"
#include "lobby/LobbyManager.h"
#include "lobby/RewardAfterWatchAdsCtrl.h"
#include "platform/services/RewardedVideo.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "support/Devices.h"

namespace game {
namespace {

// What the lobby's scene shows and keeps: a handler that touched any of it would change the picture.
struct SceneState {
    // The snapshot holds values, not pointers, so a copy taken before a handler stays comparable
    // after the scene has changed.
    bool watchInteractable, offerShown, loadingShown, rewardShown;
    // These lobby flags must also keep their value while a handler runs, so whatever a handler
    // sets to signal an event has to be something other than these three.
    bool isAdClose, isGetRewarded, checkAysnc;
    int32_t gold;
    // Counting the log's lines makes a handler that merely logs show up as a change too.
    size_t logLines;
    // Member-wise comparison: a field added to the struct joins the check by itself, but only once
    // state() fills it in.
    bool operator==(const SceneState&) const = default;
};

// Wraps the in-process service: every handler call is checked, on the thread it arrives on, to come
// from a thread other than the main one and to leave the scene as it found it.
class CheckedVideos final : public hv::RewardedVideoService {
public:
    // The inner service takes its clock from the device's game time, so a video advances with the
    // frames a test runs and not with real time. The lambda keeps a reference to the world, which
    // must outlive this object.
    CheckedVideos(hv::World& world, std::function<SceneState()> snapshot)
        : inner([&world] { return world.time().time; }), snapshot_(std::move(snapshot)) {}

    // Public so that tests can steer the real service directly: skip a video, stop videos from
    // loading, or ask which thread delivers the events.
    hv::InProcessRewardedVideo inner;
    // Taken at construction, so the object has to be created on the thread that runs the frames.
    std::thread::id mainThread = std::this_thread::get_id();

    struct Call {
        std::thread::id thread;
        bool sceneUntouched;
    };
    // Returns a copy made under the lock, because the service's thread may append while the test
    // thread reads.
    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // The completion callback is passed on unwrapped, so it neither counts in calls() nor is
    // checked.
    void initialize(std::function<void()> onComplete) override { inner.initialize(std::move(onComplete)); }
    // The lobby receives the wrapper in place of the inner ad. The wrapper refers back to this
    // service by plain reference, so no event may reach it once the service is gone.
    std::shared_ptr<hv::RewardedAd> createRewardedAd(std::string unitId) override {
        return std::make_shared<Ad>(*this, inner.createRewardedAd(std::move(unitId)));
    }
    size_t pump() override { return inner.pump(); }

private:
    class Ad final : public hv::RewardedAd {
    public:
        // The base class is initialised before the members, so the unit id is read from `in`
        // before the pointer is moved into in_.
        Ad(CheckedVideos& owner, std::shared_ptr<hv::RewardedAd> in)
            : RewardedAd(in->unitId()), owner_(owner), in_(std::move(in)) {}
        // Hooks go onto the inner ad before it is told to load, since its events come from another
        // thread and could otherwise arrive with nothing attached. Each hook looks up this ad's
        // own handler when the event fires, so the lobby may assign its handlers to the wrapper as
        // it would to a plain ad.
        void load() override {
            in_->onLoaded = [this] { owner_.checked([this] { onLoaded(); }); };
            in_->onEarnedReward = [this](const hv::AdReward& r) {
                owner_.checked([&] { onEarnedReward(r); });
            };
            in_->onClosed = [this] { owner_.checked([this] { onClosed(); }); };
            in_->load();
        }
        bool isLoaded() const override { return in_->isLoaded(); }
        void show() override { in_->show(); }

    private:
        CheckedVideos& owner_;
        std::shared_ptr<hv::RewardedAd> in_;
    };

    // Runs the handler on the thread that delivered the event, between two snapshots of the scene.
    // The lock guards only the append to calls_ and is not held while the handler runs, so a
    // handler cannot block a test that is reading calls().
    void checked(const std::function<void()>& handler) {
        const SceneState before = snapshot_();
        handler();
        const SceneState after = snapshot_();
        std::lock_guard lock(mutex_);
        calls_.push_back({std::this_thread::get_id(), before == after});
    }

    std::function<SceneState()> snapshot_;
    std::mutex mutex_;
    std::vector<Call> calls_;
};

struct LobbyVideos : hv::test::Devices {
    hv::World& device = addDevice(gameRegistry(), "A", HALVICOR_TEST_FIXTURES, gameProduct());
    // A borrowed pointer: the device's services own the object once SetUp has handed it over.
    CheckedVideos* videos = nullptr;
    LobbyManager* lobby = nullptr;
    hv::Button* watch = nullptr;
    RewardAfterWatchAdsCtrl* rewardCtrl = nullptr;

    // Order matters here. The snapshot function dereferences the watch button and the lobby, which
    // are null until they are built below, so no ad event may arrive before that; the first frames
    // therefore run only as the last step.
    void SetUp() override {
        auto checked = std::make_unique<CheckedVideos>(device, [this] { return state(); });
        videos = checked.get();
        // Replaced before the lobby component exists, so that the lobby's ads come from the
        // checked service from the first one on.
        hv::Services::of(device)->setRewardedVideo(std::move(checked));
        auto* lobbyObject = device.createObject("Lobby Manager");
        lobby = lobbyObject->addComponent<LobbyManager>();
        auto* offer = device.createObject("AdsChoice");
        auto* watchObject = device.createObject("Watch", offer);
        watch = watchObject->addComponent<hv::Button>();
        // Starts disabled, so a button found enabled after SetUp proves that the loaded video
        // switched it on.
        watch->setInteractable(false);
        auto* loading = device.createObject("Loading", offer);
        auto* reward = device.createObject("RewardAfterWatchAds");
        // Switched off before the component is added: opening the panel is what draws a reward,
        // and that must wait until the fields are wired and a video has been paid.
        reward->setActive(false);
        rewardCtrl = reward->addComponent<RewardAfterWatchAdsCtrl>();
        rewardCtrl->descText = device.createObject("Description", reward)->addComponent<hv::Text>();
        lobby->AdsChoiceUI = offer;
        lobby->showAdsBtn = watch;
        lobby->loadingbar_forAds = loading;
        lobby->RewardAfterWatchAdsUI = reward;
        // Enough for the first video to load, so tests begin with one ready to watch.
        frames(2);
    }
    // Dereferences the lobby and its panels without null checks, so it may be called only after
    // SetUp has wired them. The checked service calls it on the event thread.
    SceneState state() const {
        return {watch->interactable(),
                lobby->AdsChoiceUI->activeSelf(),
                lobby->loadingbar_forAds->activeSelf(),
                lobby->RewardAfterWatchAdsUI->activeSelf(),
                lobby->isAdClose,
                lobby->isGetRewarded,
                lobby->checkAysnc,
                lobby->gameData.gold,
                device.log().lines().size()};
    }
    // Frames of game time until `seconds` have passed.
    void play(double seconds) { frames(static_cast<int>(seconds * 60) + 1); }
};

TEST_F(LobbyVideos, EventsFromTheServiceThreadOnlySetFlagsAndThePerFrameStepDoesTheRest) {
    ASSERT_TRUE(watch->interactable());
    EXPECT_FALSE(lobby->loadingbar_forAds->activeSelf());
    lobby->ShowAdsWantYouSelectView(true);
    lobby->UserChoseToWatchAd();
    // The video must really be running before time is advanced; otherwise the checks below would
    // fail for an unrelated reason.
    ASSERT_TRUE(videos->inner.playing());
    play(hv::VideoClip::kLength);
    // The draw is random but the outcome is not: without ZhoWoon every draw from 1 to 50 yields
    // ZhoWoon, so the text can be checked exactly.
    EXPECT_TRUE(lobby->gameData.have_ZhoWoon);
    // The hero is named as the player's language writes it: its id in English.
    EXPECT_EQ(rewardCtrl->descText->text(), "New character_ZhoWoon");
    frames(2);  // the next video loads
    const auto calls = videos->calls();
    // Loaded, earned, closed, and the next video's loaded.
    ASSERT_EQ(calls.size(), 4u);
    // Two separate claims about the thread: it is not the one running the frames, and it is the
    // single one the inner service names as its event thread.
    for (const auto& call : calls) {
        EXPECT_NE(call.thread, videos->mainThread);
        EXPECT_EQ(call.thread, videos->inner.eventThread());
        EXPECT_TRUE(call.sceneUntouched);
    }
    EXPECT_FALSE(lobby->AdsChoiceUI->activeSelf());
}

// The work after a close is spread over two frames: the first one only notes that a new video is
// due, the second one creates it. The test steps one frame at a time to pin that order.
TEST_F(LobbyVideos, AClosedUnpaidVideoShowsNoPanelAndANewVideoLoadsTheFrameAfter) {
    lobby->ShowAdsWantYouSelectView(true);
    lobby->UserChoseToWatchAd();
    // play() runs one frame more than the seconds need, 61 frames for 1.0 s for instance, so the
    // clip is past the point where skipping is allowed.
    play(hv::VideoClip::kSkippableAfter);
    // Read before the skip, so that the count shows exactly when the replacement is created.
    const int32_t before = videos->inner.videosCreated();
    ASSERT_TRUE(videos->inner.skip());
    frames(1);  // the close reaches the flags and the per-frame step
    EXPECT_TRUE(lobby->checkAysnc);
    EXPECT_FALSE(lobby->RewardAfterWatchAdsUI->activeSelf());
    EXPECT_EQ(videos->inner.videosCreated(), before);
    frames(1);
    EXPECT_EQ(videos->inner.videosCreated(), before + 1);
    EXPECT_FALSE(lobby->AdsChoiceUI->activeSelf());
    EXPECT_FALSE(lobby->RewardAfterWatchAdsUI->activeSelf());
    // Ownership of the hero is the proof that nothing was granted, as any paid video would have
    // given it here.
    EXPECT_FALSE(lobby->gameData.have_ZhoWoon);
    // The new video loads and can be watched.
    frames(1);
    EXPECT_TRUE(lobby->rewardedAd->isLoaded());
}

TEST_F(LobbyVideos, TwoPaidVideosInOneVisitDrawTwoRewards) {
    std::vector<std::string> rewards;
    for (int watched = 0; watched < 2; ++watched) {
        // Gives the next video time to load; in the second round this is the one requested after
        // the first was closed.
        frames(2);
        ASSERT_TRUE(lobby->rewardedAd && lobby->rewardedAd->isLoaded()) << "video " << watched;
        lobby->UserChoseToWatchAd();
        play(hv::VideoClip::kLength);
        EXPECT_TRUE(lobby->RewardAfterWatchAdsUI->activeSelf()) << "video " << watched;
        rewards.push_back(rewardCtrl->descText->text());
        // Closes the panel, so that the next round's check sees it opened anew and a fresh reward
        // is drawn.
        lobby->ShowAfterAds_GetItem(false);
    }
    ASSERT_EQ(rewards.size(), 2u);
    EXPECT_EQ(rewards[0], "New character_ZhoWoon");
    // The first video granted the hero, and once he is owned no row of the table gives him again.
    // Which other reward comes is left to the draw.
    EXPECT_NE(rewards[1], "New character_ZhoWoon");
    EXPECT_FALSE(rewards[1].empty());
}

// The reward's name follows the language chosen in the lobby, the hero's name included.
TEST_F(LobbyVideos, TheRewardIsNamedInThePlayersLanguage) {
    struct Case {
        const char* language;
        bool haveZhoWoon;
        const char* shown;
    };
    // In Arabic the phrase is translated but the hero keeps his id in Latin letters, while Korean
    // and Japanese write his name in their own script.
    const Case cases[] = {
        {"Korean", false, "새 영웅: 조운"},
        {"Japanese", false, "新武将：趙雲"},
        {"Arabic", false, "بطل جديد: ZhoWoon"},
        {"Korean", true, "경험치 2배"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(hv::Services::of(device)->localization().setCurrentLanguage(c.language));
        // Set anew for each row, because an earlier row that awarded the hero may have left him
        // owned.
        lobby->gameData.have_ZhoWoon = c.haveZhoWoon;
        lobby->gameData.have_JegalRyang = true;
        // Draw 45 gives the hero while he is missing and double experience once he is owned, so
        // one number covers both texts. The step count matters only for gold.
        rewardCtrl->grant(45, 1);
        EXPECT_EQ(rewardCtrl->descText->text(), c.shown);
    }
}

// SetUp has already loaded a video, so loading is turned off first and a new ad is then requested
// to replace the ready one.
TEST_F(LobbyVideos, PressingWatchBeforeTheVideoHasLoadedDoesNothing) {
    videos->inner.setLoads(false);
    lobby->CreateAndLoadRewardedAd();
    frames(2);
    lobby->UserChoseToWatchAd();
    EXPECT_FALSE(videos->inner.playing());
}

// The reward table, row by row, for every draw.
TEST(RewardAfterWatchAds, EveryDrawFindsTheFirstMatchingRow) {
    using R = RewardAfterWatchAdsCtrl::Reward;
    struct Case {
        int32_t from, to;
        bool haveZhoWoon, haveJegalRyang;
        R reward;
    };
    // Ownership is looked at before the number: without ZhoWoon the whole range gives him,
    // whatever else is owned. With him, 41 alone depends on the second hero: it gives JegalRyang
    // while he is missing and otherwise falls through to double experience, like 42 to 50.
    const Case cases[] = {
        {1, 50, false, false, R::ZhoWoon},  {1, 50, false, true, R::ZhoWoon},
        {1, 4, true, false, R::Drug},       {5, 8, true, false, R::Arrow},
        {9, 12, true, false, R::Bomb},      {13, 16, true, false, R::Repair},
        {17, 20, true, false, R::Godong},   {21, 30, true, false, R::Gold},
        {31, 40, true, false, R::Gems},     {41, 41, true, false, R::JegalRyang},
        {41, 41, true, true, R::DoubleExp}, {42, 50, true, false, R::DoubleExp},
        {42, 50, true, true, R::DoubleExp},
    };
    // Both ends of a row's range are included, so a boundary shifted by one, such as 4 counted as
    // Arrow, fails with its number in the message.
    for (const auto& c : cases)
        for (int32_t r = c.from; r <= c.to; ++r)
            EXPECT_EQ(RewardAfterWatchAdsCtrl::rewardFor(r, c.haveZhoWoon, c.haveJegalRyang), c.reward)
                << "r " << r << " ZhoWoon " << c.haveZhoWoon << " JegalRyang " << c.haveJegalRyang;
}

TEST_F(LobbyVideos, GoldRewardsAreWholeHundredsFromOneToTwentyFourAndSavedAtOnce) {
    // Needed for draw 25 to land on gold at all; without ZhoWoon the same draw would award him.
    lobby->gameData.have_ZhoWoon = true;
    struct Case {
        int32_t steps;
        int32_t gold;
    };
    // Steps outside 1..24 are the generator's fault, not the player's gain: they are held to the range.
    const Case cases[] = {{1, 100}, {7, 700}, {24, 2400}, {0, 100}, {25, 2400}};
    for (const auto& c : cases) {
        // Read again for every row since the gold adds up: after the first two rows the player is
        // already 800 ahead.
        const int32_t before = lobby->gameData.gold;
        EXPECT_EQ(rewardCtrl->grant(25, c.steps), RewardAfterWatchAdsCtrl::Reward::Gold);
        EXPECT_EQ(lobby->gameData.gold, before + c.gold) << c.steps;
        EXPECT_EQ(rewardCtrl->descText->text(), "Extra " + std::to_string(c.gold) + "Gold");
    }
}

TEST_F(LobbyVideos, TheDrawsOfManyVideosCoverTheWholeTableAndNothingElse) {
    // The panel's own draw, opened and closed many times with a fixed seed.
    lobby->gameData.have_ZhoWoon = true;
    // With both heroes owned neither can be drawn, which leaves gold and seven rewards with a
    // fixed text.
    lobby->gameData.have_JegalRyang = true;
    std::set<std::string> names;
    for (int i = 0; i < 400; ++i) {
        // Activating the panel draws and applies the reward at once, so the text can be read
        // without running a frame; deactivating it makes the next activation count as a new
        // opening.
        lobby->RewardAfterWatchAdsUI->setActive(true);
        names.insert(rewardCtrl->descText->text());
        lobby->RewardAfterWatchAdsUI->setActive(false);
    }
    std::set<std::string> golds;
    for (const auto& n : names)
        if (n.rfind("Extra ", 0) == 0) golds.insert(n);
    // Gold has 24 possible texts, from 100 to 2400. Asking for ten of them shows that the amount
    // varies without demanding that each one turns up.
    EXPECT_GE(golds.size(), 10u);
    for (const auto& g : golds) {
        // "Extra " is six characters long and stoi stops at the first non-digit, so "Extra
        // 700Gold" gives 700.
        const int32_t amount = std::stoi(g.substr(6));
        EXPECT_EQ(amount % 100, 0) << g;
        EXPECT_GE(amount, 100) << g;
        EXPECT_LE(amount, 2400) << g;
    }
    for (const char* fixed : {"Plus Health", "Arrow Shooting", "Bomb", "Headquater Repair", "Multiple army",
                              "Get 2 Diamond", "Get double experience"})
        EXPECT_EQ(names.count(fixed), 1u) << fixed;
    // Closes the set: an empty text, a hero or any unknown reward would make the total exceed the
    // golds plus the seven fixed texts.
    EXPECT_EQ(names.size(), golds.size() + 7);
    auto& prefs = device.prefs();
    // Read from the stored preferences and not from the panel, which shows that the rewards were
    // applied as well as named.
    EXPECT_GT(pref::drug.read(prefs), 0);
    EXPECT_TRUE(pref::double_exp.read(prefs));
}

}  // namespace
}  // namespace game
