/*
 * Runs a world's delayed calls and coroutines in phases: runDueCalls, resumeRoutines and
 * resumeFixedStep. Timers sit in reusable slots, and a heap ordered by due time refers to them by
 * index. Routines sit in a list sorted by id; a wait writes its kind into the promise, and a later
 * phase checks it. Cancelling or stopping only marks the timer or entry. The slot is given back
 * when runDueCalls meets it, and the frame is destroyed by compact once no routine is running,
 * since a routine may stop itself while it executes.
 */
#include "platform/time/Scheduler.h"

#include <algorithm>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/TypeInfo.h"

namespace hv {

namespace {
// Frame times are sums of single-precision frame lengths; a due time that a sum misses by rounding
// alone (five frames of 0.02 s against 0.1 s) still counts as reached.
constexpr double kTimeSlack = 1e-6;

// Equal due times fall back to seq, so calls due together run in the order they were scheduled.
bool heapLess(double dueA, uint64_t seqA, double dueB, uint64_t seqB) {
    return dueA != dueB ? dueA < dueB : seqA < seqB;
}
}  // namespace

RoutineFramePool* routineFramePoolOf(const Object& o) {
    return o.hasWorld() ? o.world().scheduler().framePool() : nullptr;
}

Scheduler::Scheduler(World& world) : world_(world), framePool_(RoutineFramePool::make()) {
    timers_.emplace_back();  // slot 0 unused
}

// The frames are destroyed while the pool is still there; retire may delete it at once, so
// framePool_ must not be used afterwards.
Scheduler::~Scheduler() {
    clear();
    framePool_->retire();
}

double Scheduler::now() const {
    return world_.time().time;
}
double Scheduler::realNow() const {
    return world_.time().unscaledTime;
}
uint64_t Scheduler::frame() const {
    return world_.time().frameCount;
}

// ---- delayed and repeating calls ----

uint32_t Scheduler::allocTimer() {
    // A reused slot still holds its old values, so invoke sets every field. Growing timers_ can
    // move it, so references to timers are taken only after this call.
    if (!freeTimers_.empty()) {
        uint32_t s = freeTimers_.back();
        freeTimers_.pop_back();
        return s;
    }
    timers_.emplace_back();
    return static_cast<uint32_t>(timers_.size() - 1);
}

void Scheduler::pushHeap(uint32_t slot) {
    const Timer& t = timers_[slot];
    heap_.push_back({t.due, t.seq, slot});
    // The standard heap keeps its largest item in front; swapping the arguments puts the earliest
    // one there. popHeap must use the same order.
    std::push_heap(heap_.begin(), heap_.end(),
                   [](const HeapItem& a, const HeapItem& b) { return heapLess(b.due, b.seq, a.due, a.seq); });
}

void Scheduler::popHeap() {
    std::pop_heap(heap_.begin(), heap_.end(),
                  [](const HeapItem& a, const HeapItem& b) { return heapLess(b.due, b.seq, a.due, a.seq); });
    heap_.pop_back();
}

void Scheduler::invoke(Behaviour& owner, std::string_view method, float delay, float period) {
    uint32_t slot = allocTimer();
    Timer& t = timers_[slot];
    t.owner = owner.id();
    // A method that isn't found is kept as null and reported when the call comes due.
    t.method = owner.typeInfo() ? owner.typeInfo()->findNullaryMethod(method) : nullptr;
    t.name.assign(method);
    t.due = now() + std::max(0.0f, delay);
    t.period = period > 0 ? period : -1;
    t.seq = ++timerSeq_;
    t.live = true;
    ++liveTimers_;
    pushHeap(slot);
}

void Scheduler::cancelInvoke(const Behaviour& owner, std::string_view method) {
    for (size_t i = 1; i < timers_.size(); ++i) {
        Timer& t = timers_[i];
        if (t.live && t.owner == owner.id() && (method.empty() || t.name == method)) {
            // The slot isn't freed here, because the heap or dueBuffer_ still refers to it and
            // runDueCalls would free it a second time.
            t.live = false;
            --liveTimers_;
        }
    }
}

bool Scheduler::isInvoking(const Behaviour& owner, std::string_view method) const {
    for (size_t i = 1; i < timers_.size(); ++i) {
        const Timer& t = timers_[i];
        if (t.live && t.owner == owner.id() && (method.empty() || t.name == method)) return true;
    }
    return false;
}

void Scheduler::runDueCalls() {
    // While paused, even calls that are already due wait.
    if (world_.time().timeScale == 0) return;
    const double current = now() + kTimeSlack;
    // Collect first so that calls scheduled by the calls themselves wait for a later frame.
    dueBuffer_.clear();
    while (!heap_.empty() && heap_.front().due <= current) {
        HeapItem top = heap_.front();
        popHeap();
        Timer& t = timers_[top.slot];
        if (!t.live || t.seq != top.seq) {
            if (!t.live && t.seq == top.seq) freeTimers_.push_back(top.slot);
            continue;
        }
        dueBuffer_.push_back(top.slot);
    }
    for (uint32_t slot : dueBuffer_) {
        Timer& t = timers_[slot];
        if (!t.live) {  // cancelled by an earlier call of this frame
            freeTimers_.push_back(slot);
            continue;
        }
        auto* owner = dynamic_cast<Behaviour*>(world_.resolve(t.owner));
        if (!owner) {
            t.live = false;
            --liveTimers_;
            freeTimers_.push_back(slot);
            continue;
        }
        const bool repeating = t.period > 0;
        // The next call is set before this one runs, so the method can cancel its own repetition.
        // It counts from the due time, not from now: due 1.0 with period 0.5, run at 2.2, is next
        // due at 1.5. Missed calls are thus made up one per frame.
        if (repeating) {
            t.due += t.period;
            t.seq = ++timerSeq_;
            pushHeap(slot);
        } else {
            // The slot is free before the call, so the method may schedule itself again, perhaps
            // in this same slot. Hence t isn't used after the call.
            t.live = false;
            --liveTimers_;
            freeTimers_.push_back(slot);
        }
        const MethodInfo* m = timers_[slot].method;
        if (!m) {
            world_.log().error("Trying to invoke method " +
                               (owner->typeInfo() ? owner->typeInfo()->name() : "?") + "." +
                               timers_[slot].name + " couldn't be called.");
            continue;
        }
        m->invoke(static_cast<Object*>(owner), {});
    }
}

// ---- routines ----

Scheduler::Entry* Scheduler::findEntry(uint64_t id) {
    // Ids only grow and compact keeps the order, so a binary search works. The pointer returned is
    // good only until routines_ changes.
    if (id == 0) return nullptr;
    auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                               [](const Entry& e, uint64_t v) { return e.id < v; });
    return it != routines_.end() && it->id == id ? &*it : nullptr;
}

bool Scheduler::isRunning(RoutineHandle handle) const {
    return const_cast<Scheduler*>(this)->findEntry(handle.id) != nullptr &&
           !const_cast<Scheduler*>(this)->findEntry(handle.id)->stopRequested;
}

void Scheduler::adjustOwnerCount(ObjectId owner, int delta) {
    if (auto* b = dynamic_cast<Behaviour*>(world_.resolve(owner))) b->routineCount_ += delta;
}

RoutineHandle Scheduler::start(Behaviour& owner, Routine routine, std::string name) {
    if (!routine.valid()) return {};
    if (!owner.gameObject().activeInHierarchy()) {
        world_.log().warning("Coroutine '" + name + "' couldn't be started because the game object '" +
                             owner.gameObject().name() + "' is inactive!");
        return {};
    }
    Entry e;
    // From here the entry owns the frame, which compact or clear destroys.
    e.handle = routine.release();
    e.owner = owner.id();
    e.id = nextRoutineId_++;
    e.name = std::move(name);
    e.handle.promise().scheduler = this;
    e.handle.promise().entry = e.id;
    routines_.push_back(std::move(e));
    ++liveRoutines_;
    ++owner.routineCount_;
    // The id is copied first, because the routine runs up to its first wait inside resume and may
    // start others, which can move the entries. It may even have ended by the time the handle is
    // returned.
    RoutineHandle h{routines_.back().id};
    resume(routines_.size() - 1);
    return h;
}

void Scheduler::suspendOnChild(Routine::Handle parent, Routine child, bool& finishedAtOnce) {
    finishedAtOnce = false;
    Entry* pe = findEntry(parent.promise().entry);
    if (!pe) {
        finishedAtOnce = true;
        return;
    }
    auto* owner = dynamic_cast<Behaviour*>(world_.resolve(pe->owner));
    if (!owner) {
        finishedAtOnce = true;
        return;
    }
    const uint64_t parentId = pe->id;
    RoutineHandle ch = start(*owner, std::move(child));  // may reallocate routines_
    Entry* ce = findEntry(ch.id);
    // A child that was refused or has already ended leaves nothing to wait for, so the parent goes
    // on without suspending.
    if (!ce || ce->handle.done() || ce->stopRequested) {
        finishedAtOnce = true;
        return;
    }
    // The link is kept on both sides: requestStop goes from child to parent to release it, and
    // from parent to child to stop it.
    ce->parent = parentId;
    parent.promise().wait = WaitKind::Child;
    parent.promise().child = ch.id;
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    bool atOnce = false;
    parent.promise().scheduler->suspendOnChild(parent, std::move(child), atOnce);
    // Returning false from await_suspend makes the parent continue at once.
    return !atOnce;
}

namespace wait {
void Seconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Seconds;
    // Counted in game time, so the wait stands still while the game is paused. The frame number
    // makes even a wait of 0 seconds last until a later frame.
    p.until = p.scheduler->now() + seconds;
    p.frame = p.scheduler->frame();
}
void Realtime::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Realtime;
    p.until = p.scheduler->realNow() + seconds;
    p.frame = p.scheduler->frame();
}
void NextFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::NextFrame;
    p.frame = p.scheduler->frame();
}
void FixedStep::await_suspend(Routine::Handle h) const {
    // No frame number is needed: resumeFixedStep goes by the wait kind alone, so each run of it
    // can resume the routine again, even within one frame.
    h.promise().wait = WaitKind::FixedStep;
}
void Until::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.wait = WaitKind::Until;
    p.predicate = std::move(predicate);
    p.frame = p.scheduler->frame();
}
}  // namespace wait

bool Scheduler::ready(const Entry& e) const {
    const auto& p = e.handle.promise();
    switch (p.wait) {
        case WaitKind::None:
            // This is how a parent looks once its child has ended: requestStop turned its Child
            // wait into None.
            return true;
        // A routine never resumes twice in the frame it suspended in.
        case WaitKind::Seconds:
            return frame() > p.frame && now() >= p.until;
        case WaitKind::Realtime:
            return frame() > p.frame && realNow() >= p.until;
        case WaitKind::NextFrame:
            return frame() > p.frame;
        case WaitKind::FixedStep:
            return false;
        case WaitKind::Until:
            return frame() > p.frame && p.predicate && p.predicate();
        case WaitKind::Child:
            return false;
    }
    return false;
}

void Scheduler::resume(size_t index) {
    Entry& e = routines_[index];
    if (e.stopRequested) return;
    if (!world_.resolve(e.owner)) {
        requestStop(e);
        return;
    }
    // The id and handle are copied because e may dangle once the routine has run and started
    // others.
    const uint64_t id = e.id;
    Routine::Handle h = e.handle;
    h.promise().wait = WaitKind::None;
    h.promise().predicate = nullptr;
    // Resumes nest when a routine starts another, so the outer id is put back afterwards. running_
    // returns to 0 only when the outermost one is left, and until then compact does nothing.
    const uint64_t outer = running_;
    running_ = id;
    h.resume();
    running_ = outer;
    Entry* again = findEntry(id);  // the routine may have started others
    if (!again) return;
    if (h.promise().failed) {
        world_.log().error("A timed routine '" + again->name + "' stopped with an exception.");
        requestStop(*again);
        return;
    }
    // A normal end takes the same path as a stop, which also releases a waiting parent.
    if (h.done()) requestStop(*again);
}

void Scheduler::requestStop(Entry& e) {
    // Makes a second stop harmless, so the owner's count drops once per routine. It also ends the
    // recursion below: if A waits for B and B for C, stopping A marks A, B and C in turn, and none
    // of them is released to run again.
    if (e.stopRequested) return;
    e.stopRequested = true;
    --liveRoutines_;
    adjustOwnerCount(e.owner, -1);
    needsCompact_ = true;
    const uint64_t parent = e.parent;
    const uint64_t self = e.id;
    // A stopped child releases the routine waiting for it.
    if (parent) {
        if (Entry* pe = findEntry(parent); pe && !pe->stopRequested) {
            auto& pp = pe->handle.promise();
            if (pp.wait == WaitKind::Child && pp.child == self) pp.wait = WaitKind::None;
        }
    }
    // Stopping a parent stops the child it waits for.
    auto& p = e.handle.promise();
    if (!e.handle.done() && p.wait == WaitKind::Child) {
        if (Entry* ce = findEntry(p.child)) requestStop(*ce);
    }
}

void Scheduler::stop(RoutineHandle handle) {
    if (Entry* e = findEntry(handle.id)) requestStop(*e);
}

void Scheduler::stopOwned(const Behaviour& owner, std::string_view name) {
    // The count on the owner spares a scan of the whole list.
    if (owner.routineCount_ == 0) return;
    for (Entry& e : routines_)
        if (!e.stopRequested && e.owner == owner.id() && (name.empty() || e.name == name)) requestStop(e);
}

void Scheduler::compact() {
    // needsCompact_ stays set when a routine is running, so a later call does the work.
    if (!needsCompact_ || running_ != 0) return;
    needsCompact_ = false;
    size_t out = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].stopRequested) {
            routines_[i].handle.destroy();
            continue;
        }
        // Entries move down in order, which findEntry relies on: ids 4, 5, 6 with 5 stopped become
        // 4, 6.
        if (out != i) routines_[out] = std::move(routines_[i]);
        ++out;
    }
    routines_.resize(out);
}

void Scheduler::resumeRoutines() {
    // Routines started during the passes lie beyond n; start has already run them up to their
    // first wait.
    const size_t n = routines_.size();
    // Children can release parents that come earlier in the list; a second pass picks those up.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < n && i < routines_.size(); ++i) {
            Entry& e = routines_[i];
            if (e.stopRequested) continue;
            // Only released parents run here. With A, B, C in list order, each waiting for the
            // next, C ending in the first pass lets B run in the second; if B then ends, A has
            // been passed already and waits for the next call.
            if (pass == 1 && e.handle.promise().wait != WaitKind::None) continue;
            if (ready(e)) resume(i);
        }
    }
    compact();
}

void Scheduler::resumeFixedStep() {
    const size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        Entry& e = routines_[i];
        if (!e.stopRequested && e.handle.promise().wait == WaitKind::FixedStep) resume(i);
    }
    // Entries are removed only after the loop, so its indexes stay valid.
    compact();
}

void Scheduler::clear() {
    for (Entry& e : routines_)
        if (e.handle) e.handle.destroy();
    routines_.clear();
    liveRoutines_ = 0;
    // Slot 0 stays, as the searches through timers_ start at 1.
    timers_.resize(1);
    freeTimers_.clear();
    heap_.clear();
    liveTimers_ = 0;
}

}  // namespace hv
