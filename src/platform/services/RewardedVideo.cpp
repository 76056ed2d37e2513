#include "platform/services/RewardedVideo.h"

namespace hv {

class InProcessRewardedVideo::Video final : public RewardedAd, public std::enable_shared_from_this<Video> {
public:
    Video(std::weak_ptr<Shared> service, std::string unitId)
        : RewardedAd(std::move(unitId)), service_(std::move(service)) {}

    void load() override {
        auto s = service_.lock();
        if (s && s->loads) s->pending.push_back({weak_from_this(), Event::Loaded});
    }
    bool isLoaded() const override { return loaded_; }
    void show() override {
        auto s = service_.lock();
        if (!s || !loaded_) return;
        loaded_ = false;
        if (s->paysReward) s->pending.push_back({weak_from_this(), Event::Earned});
        s->pending.push_back({weak_from_this(), Event::Closed});
    }

    void deliver(Event event) {
        switch (event) {
            case Event::Loaded:
                loaded_ = true;
                if (onLoaded) onLoaded();
                break;
            case Event::Earned:
                if (onEarnedReward) onEarnedReward(AdReward{1, "Reward"});
                break;
            case Event::Closed:
                if (onClosed) onClosed();
                break;
        }
    }

private:
    std::weak_ptr<Shared> service_;
    bool loaded_ = false;
};

InProcessRewardedVideo::InProcessRewardedVideo() : shared_(std::make_shared<Shared>()) {}

void InProcessRewardedVideo::initialize(std::function<void()> onComplete) {
    if (onComplete) initWaiting_.push_back(std::move(onComplete));
}

std::shared_ptr<RewardedAd> InProcessRewardedVideo::createRewardedAd(std::string unitId) {
    ++created_;
    return std::make_shared<Video>(shared_, std::move(unitId));
}

size_t InProcessRewardedVideo::pump() {
    std::vector<std::function<void()>> init;
    init.swap(initWaiting_);
    for (auto& done : init)
        done();
    // Events caused by a handler wait for the next pump.
    std::deque<Pending> due;
    due.swap(shared_->pending);
    size_t delivered = init.size();
    for (auto& p : due) {
        if (auto video = p.video.lock()) {
            video->deliver(p.event);
            ++delivered;
        }
    }
    return delivered;
}

}  // namespace hv
