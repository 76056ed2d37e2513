// Delayed calls, repeating calls and timed routines of one world. Everything runs on the world's
// scaled game time (real-time waits say so), on the main thread, during the world's tick.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/time/Routine.h"

namespace hv {

class World;
class Behaviour;
struct MethodInfo;

class Scheduler {
public:
    explicit Scheduler(World& world);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Calls `method` (a reflected method without arguments) after `delay` seconds, then every
    // `period` seconds when period > 0.
    void invoke(Behaviour& owner, std::string_view method, float delay, float period);
    // Cancels the owner's pending calls of `method`, or all of them when `method` is empty.
    void cancelInvoke(const Behaviour& owner, std::string_view method);
    bool isInvoking(const Behaviour& owner, std::string_view method) const;
    size_t pendingCalls() const { return liveTimers_; }

    RoutineHandle start(Behaviour& owner, Routine routine, std::string name = {});
    void stop(RoutineHandle handle);
    // Stops the owner's routines started under `name`, or all of them when `name` is empty.
    void stopOwned(const Behaviour& owner, std::string_view name);
    size_t activeRoutines() const { return liveRoutines_; }
    bool isRunning(RoutineHandle handle) const;

    // Frame phases, called by the world.
    void runDueCalls();
    void resumeRoutines();
    void resumeFixedStep();
    // Ends every routine and call (the world is going away).
    void clear();

    // Where the frames of this world's routines live.
    RoutineFramePool* framePool() const { return framePool_; }

    // Used by the waits of running routines.
    double now() const;
    double realNow() const;
    uint64_t frame() const;
    void suspendOnChild(Routine::Handle parent, Routine child, bool& finishedAtOnce);

private:
    struct Timer {
        ObjectId owner;
        const MethodInfo* method = nullptr;
        std::string name;
        double due = 0;
        double period = -1;
        uint64_t seq = 0;
        bool live = false;
    };
    struct HeapItem {
        double due;
        uint64_t seq;
        uint32_t slot;
    };
    struct Entry {
        Routine::Handle handle;
        ObjectId owner;
        uint64_t id = 0;
        uint64_t parent = 0;  // routine waiting for this one, if any
        std::string name;
        bool stopRequested = false;
    };

    void pushHeap(uint32_t slot);
    void popHeap();
    uint32_t allocTimer();
    Entry* findEntry(uint64_t id);
    bool ready(const Entry& e) const;
    // Resumes one entry; returns false when it has ended (and was released).
    void resume(size_t index);
    void finish(size_t index);
    void requestStop(Entry& e);
    void compact();
    void adjustOwnerCount(ObjectId owner, int delta);

    World& world_;
    RoutineFramePool* framePool_;  // retired, not deleted, with the scheduler
    std::vector<Timer> timers_;
    std::vector<uint32_t> freeTimers_;
    std::vector<HeapItem> heap_;
    std::vector<uint32_t> dueBuffer_;
    size_t liveTimers_ = 0;
    uint64_t timerSeq_ = 0;

    std::vector<Entry> routines_;
    size_t liveRoutines_ = 0;
    uint64_t nextRoutineId_ = 1;
    uint64_t running_ = 0;
    bool needsCompact_ = false;
};

}  // namespace hv
