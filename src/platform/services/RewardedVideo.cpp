/*
 * Plays pretend adverts against the game clock and reports them from a separate thread. The videos
 * and the service meet in Shared, where load() queues an event and show() sets the clip. pump()
 * ends a finished clip, takes the queue and hands it to run() as one batch, then blocks until the
 * batch is done. Shared's mutex and threadMutex_ are never held together, and neither is held
 * while a handler runs.
 */
#include "platform/services/RewardedVideo.h"

#include <atomic>

namespace hv {

// Must be owned by a shared_ptr, because the queue refers to it through weak_from_this(). The
// video and the service's state hold each other weakly, so neither keeps the other alive.
class InProcessRewardedVideo::Video final : public RewardedAd, public std::enable_shared_from_this<Video> {
public:
    Video(std::weak_ptr<Shared> service, std::string unitId)
        : RewardedAd(std::move(unitId)), service_(std::move(service)) {}

    void load() override {
        auto s = service_.lock();
        if (!s) return;
        std::lock_guard lock(s->mutex);
        if (s->loads) s->pending.push_back({weak_from_this(), Event::Loaded});
    }
    bool isLoaded() const override { return loaded_; }
    void show() override {
        auto s = service_.lock();
        if (!s || !loaded_) return;
        std::lock_guard lock(s->mutex);
        // A refused show() leaves loaded_ set, so the same video can be shown later without
        // another load.
        if (s->clip) return;  // one clip at a time
        loaded_ = false;
        s->clip = VideoClip{"Halvicor: the battle of the ford", s->clock()};
        s->clipVideo = weak_from_this();
    }

    // Called by pump() before the batch is handed over, so isLoaded() is already true inside
    // onLoaded.
    void markLoaded() { loaded_ = true; }
    // On the event thread.
    void deliver(Event event) {
        switch (event) {
            case Event::Loaded:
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
    // Atomic because pump() sets it on its caller's thread while a handler may read or clear it on
    // the event thread.
    std::atomic<bool> loaded_{false};
};

InProcessRewardedVideo::InProcessRewardedVideo(std::function<double()> gameClock)
    : shared_(std::make_shared<Shared>()) {
    shared_->clock = std::move(gameClock);
    // Started last, once the clock and the members that run() uses are in place.
    thread_ = std::thread([this] { run(); });
}

InProcessRewardedVideo::~InProcessRewardedVideo() {
    {
        std::lock_guard lock(threadMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// busy_ stays true until the last call returns, which is what pump() waits for. The lock is
// released during the calls, and stopping_ is checked after them, so a batch already handed over
// is still delivered.
void InProcessRewardedVideo::run() {
    std::unique_lock lock(threadMutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || busy_; });
        if (busy_) {
            std::vector<std::function<void()>> work;
            work.swap(batch_);
            lock.unlock();
            for (auto& call : work)
                call();
            lock.lock();
            busy_ = false;
            done_.notify_all();
        }
        if (stopping_) return;
    }
}

// Read when the clip ends, so a change during a clip applies to that clip.
void InProcessRewardedVideo::setPaysReward(bool pays) {
    std::lock_guard lock(shared_->mutex);
    shared_->paysReward = pays;
}

void InProcessRewardedVideo::setLoads(bool loads) {
    std::lock_guard lock(shared_->mutex);
    shared_->loads = loads;
}

std::optional<VideoClip> InProcessRewardedVideo::playing() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->clip;
}

// A clip started at 100 is refused at 104.9 and can be skipped from 105. The Closed event goes out
// at the next pump.
bool InProcessRewardedVideo::skip() {
    std::lock_guard lock(shared_->mutex);
    auto& s = *shared_;
    if (!s.clip || s.clock() - s.clip->startedAt < VideoClip::kSkippableAfter) return false;
    s.pending.push_back({s.clipVideo, Event::Closed});
    s.clip.reset();
    s.clipVideo.reset();
    return true;
}

void InProcessRewardedVideo::initialize(std::function<void()> onComplete) {
    if (onComplete) initWaiting_.push_back(std::move(onComplete));
}

std::shared_ptr<RewardedAd> InProcessRewardedVideo::createRewardedAd(std::string unitId) {
    ++created_;
    return std::make_shared<Video>(shared_, std::move(unitId));
}

size_t InProcessRewardedVideo::pump() {
    std::deque<Pending> due;
    {
        std::lock_guard lock(shared_->mutex);
        auto& s = *shared_;
        // A clip started at 100 ends at the first pump at or after 115. Earned is queued before
        // Closed, so the reward is heard first.
        if (s.clip && s.clock() - s.clip->startedAt >= VideoClip::kLength) {
            if (s.paysReward) s.pending.push_back({s.clipVideo, Event::Earned});
            s.pending.push_back({s.clipVideo, Event::Closed});
            s.clip.reset();
            s.clipVideo.reset();
        }
        // Events caused by a handler wait for the next pump.
        due.swap(s.pending);
    }
    std::vector<std::function<void()>> work;
    work.reserve(due.size() + initWaiting_.size());
    // Completions of initialize() go ahead of the video events in the same batch.
    for (auto& done : initWaiting_)
        work.push_back(std::move(done));
    initWaiting_.clear();
    for (auto& p : due) {
        auto video = p.video.lock();
        // Events of a video the game has let go are dropped and not counted.
        if (!video) continue;
        if (p.event == Event::Loaded) video->markLoaded();
        // The captured shared_ptr keeps the video alive until its handler has returned.
        work.push_back([video, event = p.event] { video->deliver(event); });
    }
    const size_t delivered = work.size();
    if (work.empty()) return 0;
    // A handler must not pump: with events due, it would wait here for the very thread it is
    // running on.
    std::unique_lock lock(threadMutex_);
    batch_ = std::move(work);
    busy_ = true;
    wake_.notify_all();
    done_.wait(lock, [this] { return !busy_; });
    return delivered;
}

}  // namespace hv
