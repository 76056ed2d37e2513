// The rewarded-video advertising service as the game sees it: initialise once, make a video for a
// unit id, load it, ask whether it has loaded, show it, and hear that it loaded, that the viewer
// earned the reward, and that it was closed.
//
// The events may come on any thread: a handler must only store what it is given and leave the work
// to the main thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hv {

struct AdReward {
    double amount = 0;
    std::string type;
};

// One video. Handlers are set before load() and not changed afterwards.
class RewardedAd {
public:
    virtual ~RewardedAd() = default;

    std::function<void()> onLoaded;
    std::function<void(const AdReward&)> onEarnedReward;
    std::function<void()> onClosed;

    const std::string& unitId() const { return unitId_; }
    // Starts loading with a default request.
    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    // Shows a loaded video; does nothing otherwise.
    virtual void show() = 0;

protected:
    explicit RewardedAd(std::string unitId) : unitId_(std::move(unitId)) {}

private:
    std::string unitId_;
};

class RewardedVideoService {
public:
    virtual ~RewardedVideoService() = default;

    // The completion is told once; the game may ignore it.
    virtual void initialize(std::function<void()> onComplete) = 0;
    virtual std::shared_ptr<RewardedAd> createRewardedAd(std::string unitId) = 0;
    // Hands over the events waiting so far (main thread, start of the frame); returns how many.
    virtual size_t pump() = 0;
};

// The clip a shown video plays, on the game's clock: full length pays, an early skip does not.
struct VideoClip {
    static constexpr double kLength = 15;
    static constexpr double kSkippableAfter = 5;
    std::string title;
    double startedAt = 0;
};

// Runs inside the process. A loaded video shows a clip of kLength seconds of game time (the client
// draws it; headless it only runs on the clock); the viewer may skip it after kSkippableAfter seconds,
// which closes it without paying. A video loads by the next pump.
//
// The handlers are called on the service's own thread, as a hosted service would; each pump hands that
// thread the events that fell due and returns once they have been delivered, so what a frame sees does
// not depend on the machine.
class InProcessRewardedVideo final : public RewardedVideoService {
public:
    // `gameClock` gives the device's game time in seconds.
    explicit InProcessRewardedVideo(std::function<double()> gameClock);
    ~InProcessRewardedVideo() override;
    InProcessRewardedVideo(const InProcessRewardedVideo&) = delete;
    InProcessRewardedVideo& operator=(const InProcessRewardedVideo&) = delete;

    // Tests: a finished clip closes without paying; videos never load.
    void setPaysReward(bool pays);
    void setLoads(bool loads);
    // Videos created so far.
    int32_t videosCreated() const { return created_; }

    // The clip playing now, if any.
    std::optional<VideoClip> playing() const;
    // Skips the clip playing now; refused (false) before kSkippableAfter seconds or with none playing.
    bool skip();

    void initialize(std::function<void()> onComplete) override;
    std::shared_ptr<RewardedAd> createRewardedAd(std::string unitId) override;
    size_t pump() override;

    // The id of the thread that calls the handlers.
    std::thread::id eventThread() const { return thread_.get_id(); }

private:
    class Video;
    enum class Event { Loaded, Earned, Closed };
    struct Pending {
        std::weak_ptr<Video> video;
        Event event;
    };
    // What the videos share with the service; a video that outlives the service queues nothing.
    struct Shared {
        std::mutex mutex;
        bool paysReward = true;
        bool loads = true;
        std::deque<Pending> pending;
        std::optional<VideoClip> clip;
        std::weak_ptr<Video> clipVideo;
        std::function<double()> clock;
    };

    void run();

    std::shared_ptr<Shared> shared_;
    int32_t created_ = 0;
    std::vector<std::function<void()>> initWaiting_;

    // The event thread's hand-over: one batch at a time.
    std::mutex threadMutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::function<void()>> batch_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace hv
