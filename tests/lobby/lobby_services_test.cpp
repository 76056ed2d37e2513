// The lobby controller against its services: the reconnect back-off when the room service cannot be
// reached, and the authentication dependency check answered from the service's own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "game/GameTypes.h"
#include "lobby/LobbyManager.h"
#include "lobby/ReconnectBackoff.h"
#include "platform/TestSupport.h"
#include "platform/services/Authentication.h"
#include "platform/services/Network.h"
#include "platform/services/Services.h"
#include "support/Devices.h"

namespace game {
namespace {

TEST(ReconnectBackoff, DoublesFromOneSecondUpToThirty) {
    struct Case {
        int32_t retry;
        float ceiling;
    };
    // From retry 1 the ceiling is 2 to the power retry - 1: retry 5 gives 16, and retry 6 would
    // give 32 but is held at 30. Zero and negative retries wait 0, and INT32_MAX shows that the
    // doubling does not run on past the cap.
    const Case cases[] = {{-1, 0}, {0, 0},  {1, 1},  {2, 2},   {3, 4},         {4, 8},
                          {5, 16}, {6, 30}, {7, 30}, {40, 30}, {INT32_MAX, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(ReconnectBackoff::ceiling(c.retry), c.ceiling) << "retry " << c.retry;
}

TEST(ReconnectBackoff, FirstRetryAtOnceThenJitteredBelowTheCeilingAndResetBySuccess) {
    // A fixed seed gives the same jitter on each run.
    hv::Random random(7);
    ReconnectBackoff backoff;
    EXPECT_EQ(backoff.nextDelay(random), 0);
    bool someJitter = false;
    // The call above was retry 0, so these eleven bring failures() to 12.
    for (int32_t retry = 1; retry < 12; ++retry) {
        const float top = ReconnectBackoff::ceiling(retry);
        const float d = backoff.nextDelay(random);
        EXPECT_LE(d, top) << "retry " << retry;
        EXPECT_GE(d, top * (1 - ReconnectBackoff::kJitter)) << "retry " << retry;
        // A delay equal to the ceiling passes both bounds, so they alone would accept a back-off
        // without jitter; at least one delay must lie below.
        if (d < top) someJitter = true;
    }
    EXPECT_TRUE(someJitter);
    EXPECT_EQ(backoff.failures(), 12);
    backoff.reset();
    EXPECT_EQ(backoff.nextDelay(random), 0);
}

// A room service that cannot be reached until told otherwise: every connect is answered with a
// disconnection. It records when each attempt was made.
class UnreachableService final : public hv::MultiplayerService {
public:
    explicit UnreachableService(const hv::World& world) : world_(world) {}

    bool reachable = false;
    std::vector<double> attempts;

    // The flag falls at once, but the listener hears of it only at the next pump().
    void dropConnection() {
        connected_ = false;
        events_.push_back(Event::Disconnected);
    }

    void setUserId(std::string id) override { userId_ = std::move(id); }
    const std::string& userId() const override { return userId_; }
    void setNickName(std::string n) override { nickName_ = std::move(n); }
    const std::string& nickName() const override { return nickName_; }
    bool connect(const hv::ConnectionSettings&, std::string) override {
        // Uses the world's clock rather than real time, so the gaps between attempts can be
        // compared exactly with the frames that were run.
        attempts.push_back(world_.time().time);
        events_.push_back(reachable ? Event::Connected : Event::Disconnected);
        // True means only that the attempt was started; its outcome is queued and comes with a
        // later pump().
        return true;
    }
    bool disconnect() override { return false; }
    void joinRandomRoom() override {}
    void createRoom(std::string_view, const hv::RoomOptions&) override {}
    void joinRoom(std::string_view) override {}
    void joinOrCreateRoom(std::string_view, const hv::RoomOptions&) override {}
    bool setRoomOpen(bool) override { return false; }
    bool setRoomVisible(bool) override { return false; }
    bool leaveRoom() override { return false; }
    bool loadLevel(std::string_view) override { return false; }
    bool findFriends(const std::vector<std::string>&) override { return false; }
    bool isConnected() const override { return connected_; }
    bool inRoom() const override { return false; }
    bool isMasterClient() const override { return false; }
    const std::string& roomName() const override { return empty_; }
    int32_t playerCount() const override { return 0; }
    int32_t maxPlayers() const override { return 0; }
    hv::ActorNumber actorNumber() const override { return 0; }
    hv::ActorNumber masterActorNumber() const override { return 0; }
    const std::vector<hv::PlayerInfo>& players() const override { return players_; }
    hv::ViewId instantiate(std::string_view, hv::Vec3, hv::Quat, std::vector<hv::Value>) override {
        return hv::kNoView;
    }
    hv::ViewId allocateSceneViewId() override { return hv::kNoView; }
    void resetSceneViewIds() override {}
    hv::SendStatus destroy(hv::ViewId) override { return hv::SendStatus::NotInRoom; }
    hv::RemoteCallResult rpc(hv::ViewId, std::string_view, hv::RpcTarget, std::vector<hv::Value>) override {
        return {};
    }
    hv::SendStatus sendStream(hv::ViewId, std::vector<hv::Value>) override {
        return hv::SendStatus::NotInRoom;
    }
    int32_t sendRate() const override { return 10; }
    void setSendRate(int32_t) override {}
    hv::MultiplayerCounters counters() const override { return {}; }
    void setMessageQueueRunning(bool running) override { queueRunning_ = running; }
    bool isMessageQueueRunning() const override { return queueRunning_; }
    std::size_t pump(hv::MultiplayerListener& listener) override {
        // While the queue is paused the events stay in place and are delivered once it runs again.
        if (!queueRunning_) return 0;
        std::vector<Event> due;
        // Takes the events out before any callback runs. A listener that calls connect() from
        // onDisconnected then adds to the emptied events_ without disturbing this loop, and its
        // answer waits for the next pump() instead of being delivered in the same one.
        due.swap(events_);
        for (Event e : due) {
            if (e == Event::Connected) {
                connected_ = true;
                listener.onConnectedToMaster();
            } else {
                connected_ = false;
                listener.onDisconnected(hv::DisconnectCause::ConnectionLost);
            }
        }
        return due.size();
    }

private:
    enum class Event { Connected, Disconnected };
    const hv::World& world_;
    bool connected_ = false;
    bool queueRunning_ = true;
    std::vector<Event> events_;
    std::string userId_, nickName_, empty_;
    std::vector<hv::PlayerInfo> players_;
};

struct OfflineLobby : ::testing::Test {
    // Twenty frames make a second, which keeps 300 simulated seconds down to 6000 ticks.
    static constexpr float kFrame = 0.05f;
    hv::World world{gameRegistry(), hv::test::quietConfig()};
    UnreachableService* service = nullptr;
    LobbyManager* lobby = nullptr;

    void SetUp() override {
        auto client = std::make_unique<UnreachableService>(world);
        // Taken before the move: the Network owns the service from then on, and the pointer stays
        // good as long as the Network keeps it.
        service = client.get();
        // Added before the lobby is created, so the lobby's first connection attempt already goes
        // to this service.
        world.addSystem(std::make_unique<hv::Network>(world, std::move(client)));
        lobby = world.createObject("Lobby Manager")->addComponent<LobbyManager>();
    }
    void run(float seconds) {
        // Rounded because a float division may land just under a whole number: run(0.6f) means 12
        // frames, and plain truncation could give 11.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i)
            world.tick(kFrame);
    }
};

TEST_F(OfflineLobby, RetriesAtOnceThenBacksOffUpToThirtySeconds) {
    run(300);
    const auto& at = service->attempts;
    // The start's attempt and the immediate retry, then delays of about 1, 2, 4, 8, 16 and 30 s:
    // an offline device asks a few times a minute at most, never once a frame.
    ASSERT_GE(at.size(), 8u);
    // Without jitter the delays 1 + 2 + 4 + 8 + 16 take 31 s and the remaining 269 s hold eight
    // waits of 30 s, so 2 + 5 + 8 = 15 attempts. Jitter shortens the delays, which leaves room for
    // a few more.
    EXPECT_LE(at.size(), 17u);
    EXPECT_LE(at[1] - at[0], 2 * kFrame);
    // Attempt 0 is the start's and attempt 1 the immediate retry, so the gap before attempt k
    // belongs to retry k - 1: ceiling(1) = 1 s before attempt 2 and ceiling(6) = 30 s before
    // attempt 7.
    for (size_t k = 2; k < at.size(); ++k) {
        const double gap = at[k] - at[k - 1];
        const double top = ReconnectBackoff::ceiling(static_cast<int32_t>(k - 1));
        // Attempts can only happen on a frame, so the bounds are widened by a frame or two.
        EXPECT_LE(gap, top + 2 * kFrame) << "retry " << k;
        EXPECT_GE(gap, top * (1 - ReconnectBackoff::kJitter) - kFrame) << "retry " << k;
    }
}

TEST_F(OfflineLobby, ASuccessfulConnectionStartsTheSeriesAgain) {
    // Without jitter the attempts fall at about 0, 0, 1, 3, 7, 15 and 31 s, so the series is well
    // into its long delays by now.
    run(40);
    const size_t before = service->attempts.size();
    ASSERT_GE(before, 5u);
    service->reachable = true;
    // Longer than the 30 s ceiling, so the pending retry falls inside it whatever its jitter.
    // Exactly one more attempt shows that success ends the retrying.
    run(31);
    EXPECT_EQ(service->attempts.size(), before + 1);
    EXPECT_EQ(lobby->reconnectFailures(), 0);
    EXPECT_TRUE(service->isConnected());

    // Dropped again: the first retry is immediate once more, and the next one a second later rather
    // than at the thirty seconds the earlier series had reached.
    service->reachable = false;
    service->dropConnection();
    // Enough for the disconnection to be delivered and answered by the immediate retry, which
    // fails in its turn and starts the delay of about one second.
    run(3 * kFrame);
    EXPECT_EQ(service->attempts.size(), before + 2);
    // Only about 0.65 s since the drop, too early for the next retry.
    run(0.5f);
    EXPECT_EQ(service->attempts.size(), before + 2);
    // About 1.25 s since the drop: past the one-second ceiling with a few frames to spare, and far
    // short of thirty.
    run(0.6f);
    EXPECT_EQ(service->attempts.size(), before + 3);
}

// Answers the dependency check from a thread of its own, as the hosted service does.
class ThreadedAuthentication final : public hv::AuthenticationService {
public:
    explicit ThreadedAuthentication(hv::DependencyStatus status) : status_(status) {}
    // The threads use this object's status_ and answered, so they must finish before its members
    // go. Destroying a std::thread that was not joined would also end the program.
    ~ThreadedAuthentication() override {
        for (auto& t : threads_)
            t.join();
    }
    void checkAndFixDependencies(DependencyHandler onAnswer) override {
        // The handler is captured by copy because the thread runs it after this function's
        // parameter is gone.
        threads_.emplace_back([this, onAnswer] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            onAnswer(status_);
            // Set after the handler has returned, so a test that sees true knows the answer has
            // been given to the lobby's handler.
            answered = true;
        });
    }
    std::shared_ptr<const hv::AuthApp> defaultApp() const override { return app_; }
    size_t pump() override { return 0; }
    // The lobby asks nothing of the accounts: nobody is signed in and requests are refused.
    std::optional<hv::AuthUser> currentUser() const override { return std::nullopt; }
    int32_t subscribeStateChanged(StateHandler) override { return 1; }
    void unsubscribeStateChanged(int32_t) override {}
    void signInWithEmailAndPassword(std::string, std::string, ResultHandler onAnswer) override {
        onAnswer(hv::AuthResult{});
    }
    void createUserWithEmailAndPassword(std::string, std::string, ResultHandler onAnswer) override {
        onAnswer(hv::AuthResult{});
    }
    void updateUserProfile(std::string, ResultHandler onAnswer) override { onAnswer(hv::AuthResult{}); }
    void signOut() override {}

    // Atomic because the service's thread writes it while the test's thread polls it.
    std::atomic<bool> answered{false};

private:
    hv::DependencyStatus status_;
    std::shared_ptr<const hv::AuthApp> app_ = std::make_shared<hv::AuthApp>(hv::AuthApp{"threaded"});
    std::vector<std::thread> threads_;
};

struct LobbyAuthentication : hv::test::Devices {
    hv::World& device = addDevice(gameRegistry(), "A", HALVICOR_TEST_FIXTURES);

    // Called before the lobby is created, so the lobby's check goes to this service. The reference
    // is taken before the move and holds while the service stays installed.
    ThreadedAuthentication& useThreaded(hv::DependencyStatus status) {
        auto auth = std::make_unique<ThreadedAuthentication>(status);
        ThreadedAuthentication& ref = *auth;
        hv::Services::of(device)->setAuthentication(std::move(auth));
        return ref;
    }
    bool logHas(std::string_view text) const {
        for (const auto& line : device.log().lines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }
    // Frames until the answer has arrived and one more frame has handed it over (bounded).
    void frameUntil(const std::atomic<bool>& answered) {
        // At most 500 rounds of at least a millisecond each, so an answer that never comes fails
        // the test's own check instead of hanging it.
        for (int i = 0; i < 500 && !answered; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frames();
        }
        // Needed because the flag may turn true after the last frame took its work; this frame
        // runs with the answer surely waiting.
        frames();
    }
};

TEST_F(LobbyAuthentication, AnAnswerFromTheServiceThreadIsTakenOnTheMainThread) {
    auto& auth = useThreaded(hv::DependencyStatus::Available);
    auto* lobby = device.createObject("Lobby Manager")->addComponent<LobbyManager>();
    // No frame has run since the lobby was created, so even an answer that has already come must
    // not show yet.
    EXPECT_EQ(lobby->appName(), "");
    frameUntil(auth.answered);
    ASSERT_TRUE(auth.answered);
    EXPECT_EQ(lobby->appName(), "threaded");
}

TEST_F(LobbyAuthentication, AFailedCheckIsLoggedWithItsStatusAndTheLobbyGoesOn) {
    auto& auth = useThreaded(hv::DependencyStatus::UnavailableUpdaterequired);
    auto* lobby = device.createObject("Lobby Manager")->addComponent<LobbyManager>();
    frameUntil(auth.answered);
    EXPECT_EQ(lobby->appName(), "");
    EXPECT_TRUE(logHas("UnavailableUpdaterequired"));
    EXPECT_TRUE(lobby->enabled());
}

TEST_F(LobbyAuthentication, AnAnswerAfterTheLobbyIsGoneReachesNothing) {
    auto& auth = useThreaded(hv::DependencyStatus::Available);
    auto* lobbyObject = device.createObject("Lobby Manager");
    lobbyObject->addComponent<LobbyManager>();
    // No frame runs between creating and destroying the lobby, so the answer can be handed over
    // only when its receiver is gone.
    device.destroy(lobbyObject);
    frames();
    frameUntil(auth.answered);
    // Without this the test would also pass if no answer had come at all.
    EXPECT_TRUE(auth.answered);
    EXPECT_EQ(device.findObjectOfType<LobbyManager>(true), nullptr);
}

struct LobbyRooms : hv::test::Devices {
    hv::World& device = addDevice(gameRegistry(), "A", HALVICOR_TEST_FIXTURES);
    // Members are initialised in the order they are declared, so device has to stay above this
    // line.
    LobbyManager* lobby = device.createObject("Lobby Manager")->addComponent<LobbyManager>();

    // The result points into rooms and holds only until the next call, which replaces the list.
    const hv::RoomListing* listing(const std::string& name) {
        rooms = hub->multiplayer()->rooms();
        for (const auto& r : rooms)
            if (r.name == name) return &r;
        return nullptr;
    }
    std::vector<hv::RoomListing> rooms;
};

TEST_F(LobbyRooms, AnEmptyKeyNamesAHiddenRoomOfTwoAfterTheDateAndTimeAndLogsIt) {
    // Time for the lobby to connect by itself; a room can be made only once that is done.
    frames(2);
    ASSERT_TRUE(net(device).client().isConnected());
    lobby->Continued_Connect("");
    frames(2);
    ASSERT_TRUE(net(device).inRoom());
    const std::string name = net(device).client().roomName();
    // "YYYY-MM-DD hh:mm:ss"
    ASSERT_EQ(name.size(), 19u) << name;
    // The length check above makes these positions valid. Only the separators are compared,
    // because the digits depend on when the test runs.
    for (size_t i : {4u, 7u})
        EXPECT_EQ(name[i], '-') << name;
    EXPECT_EQ(name[10], ' ') << name;
    EXPECT_EQ(name[13], ':') << name;
    EXPECT_EQ(name[16], ':') << name;
    bool logged = false;
    for (const auto& line : device.log().lines())
        logged = logged || line.text == name;
    EXPECT_TRUE(logged);
    // The list comes from the hub rather than from a client, so it holds the hidden room too.
    const hv::RoomListing* room = listing(name);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->maxPlayers, 2);
    EXPECT_FALSE(room->isVisible);
}

TEST_F(LobbyRooms, TheRandomRoomIsMadeForTwoAndOfferedToRandomJoins) {
    frames(2);
    lobby->level_Count = 2;
    lobby->canPlayAfterSelect = true;
    lobby->Connect();
    // This device is alone on the hub, so there is no room to join at random and the one found
    // below must be the lobby's own.
    frames(3);
    ASSERT_TRUE(net(device).inRoom());
    const hv::RoomListing* room = listing(net(device).client().roomName());
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->maxPlayers, 2);
    EXPECT_TRUE(room->isVisible);
}

}  // namespace
}  // namespace game
