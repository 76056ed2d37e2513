// The rewarded-video advertising service as the game sees it: initialise once, make a video for a
// unit id, load it, ask whether it has loaded, show it, and hear that it loaded, that the viewer
// earned the reward, and that it was closed.
//
// The events may come on any thread: a handler must only store what it is given and leave the work
// to the main thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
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

// Runs inside the process: a video loads by the next pump; showing it plays at once and, at the next
// pump, pays one "Reward" and closes. Tests can make videos close without paying, or never load.
class InProcessRewardedVideo final : public RewardedVideoService {
public:
    InProcessRewardedVideo();

    void setPaysReward(bool pays) { shared_->paysReward = pays; }
    void setLoads(bool loads) { shared_->loads = loads; }
    // Videos created so far.
    int32_t videosCreated() const { return created_; }

    void initialize(std::function<void()> onComplete) override;
    std::shared_ptr<RewardedAd> createRewardedAd(std::string unitId) override;
    size_t pump() override;

private:
    class Video;
    enum class Event { Loaded, Earned, Closed };
    struct Pending {
        std::weak_ptr<Video> video;
        Event event;
    };
    // What the videos share with the service; a video that outlives the service queues nothing.
    struct Shared {
        bool paysReward = true;
        bool loads = true;
        std::deque<Pending> pending;
    };

    std::shared_ptr<Shared> shared_;
    int32_t created_ = 0;
    std::vector<std::function<void()>> initWaiting_;
};

}  // namespace hv
