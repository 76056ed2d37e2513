/*
 * Turns leaderboard requests into jobs for one worker thread, so the request methods return
 * without waiting for the server. A request passes admit(), then send() queues it with a shape
 * function that checks the reply and builds its JSON; the worker puts the result in answers_, and
 * pump() hands it on. jobsMutex_ guards jobs_, busy_ and stopping_. The player's id and nickname
 * lie outside that lock and are read while a request is being built, not on the worker.
 */
#include "platform/services/NetworkBackendClient.h"

#include <limits>

namespace hv {

using net::ServiceKind;
using net::ServiceMessage;

namespace {

// Wire numbers have 64 bits and scores 32: 2147483647 passes, 2147483648 does not.
bool isScore(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// With a state outside this set send() reports StorageError instead of passing the server's text
// on.
bool knownState(const std::string& s) {
    return s == BackendState::Success || s == BackendState::NoPlayer || s == BackendState::BadRequest ||
           s == BackendState::StorageError;
}

}  // namespace

// The thread starts in the body, when the connection, the token source and the queue it uses are
// already built.
NetworkBackendClient::NetworkBackendClient(std::shared_ptr<net::ServiceConnection> connection,
                                           TokenSource token)
    : connection_(std::move(connection)), token_(std::move(token)) {
    worker_ = std::thread([this] { workerLoop(); });
}

// Jobs still queued are run before the join returns, since the worker leaves only on an empty
// queue; destruction can therefore take as long as the calls that remain.
NetworkBackendClient::~NetworkBackendClient() {
    {
        // Set under the mutex, or the worker could test its condition, miss the change and then
        // sleep through the notification.
        std::lock_guard lock(jobsMutex_);
        stopping_ = true;
    }
    jobsCv_.notify_all();
    worker_.join();
}

void NetworkBackendClient::setPlayer(std::string playerId, std::string nickname) {
    playerId_ = std::move(playerId);
    nickname_ = std::move(nickname);
}

void NetworkBackendClient::setLanguage(std::string language) {
    language_ = std::move(language);
}

// On true the handler stays with the caller. On false it has been moved into a job that will
// answer it, so the caller must return without using it.
bool NetworkBackendClient::admit(std::string_view board, BackendAnswerHandler& handler) {
    // Answered in order with the requests sent before: through the worker, like every answer.
    auto refuse = [&](std::string_view state, std::string message) {
        std::lock_guard lock(jobsMutex_);
        // The job keeps only a view of the state, so refuse() must be given text that outlives the
        // job.
        jobs_.push_back([this, handler = std::move(handler), state, message = std::move(message)]() mutable {
            answers_.pushFailure(std::move(handler), state, std::move(message));
        });
        jobsCv_.notify_all();
        return false;
    };
    if (playerId_.empty())
        return refuse(BackendState::NoPlayer,
                      "No player is set: set the player (id and nickname) before using the backend.");
    if (board.empty()) return refuse(BackendState::BadRequest, "The board code is empty.");
    return true;
}

void NetworkBackendClient::send(
    ServiceMessage request, BackendAnswerHandler handler,
    std::function<bool(const ServiceMessage&, nlohmann::json&, std::string&)> shape) {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back([this, request = std::move(request), handler = std::move(handler),
                     shape = std::move(shape)]() mutable {
        // Every request leaves field 0 free for the token. It is fetched when the job runs, so a
        // request queued before a change of session goes out with the newer token, and the token
        // source must be callable from the worker thread.
        request.fields[0] = token_ ? token_() : std::string();
        net::ServiceCall call = connection_->call(std::move(request));
        if (!call.ok)
            return answers_.pushFailure(std::move(handler), BackendState::StorageError,
                                        "The leaderboard server cannot be reached: " + call.error);
        const ServiceMessage& a = call.answer;
        if (a.kind != ServiceKind::BackendAnswer || !knownState(a.text(0)))
            return answers_.pushFailure(std::move(handler), BackendState::StorageError,
                                        "The leaderboard server gave an answer of the wrong kind.");
        if (a.text(0) != BackendState::Success)
            return answers_.pushFailure(std::move(handler), a.text(0), a.text(1));
        nlohmann::json values;
        std::string fault;
        // shape runs on the worker after the request method has returned, which is why the lambdas
        // capture copies and no references.
        if (!shape(a, values, fault))
            return answers_.pushFailure(std::move(handler), BackendState::StorageError,
                                        "The leaderboard server's answer is out of range: " + fault);
        answers_.push(std::move(handler), BackendState::Success, a.text(1), std::move(values));
    });
    jobsCv_.notify_all();
}

void NetworkBackendClient::recordScore(std::string_view board, int32_t score, std::string data,
                                       BackendAnswerHandler onAnswer) {
    if (!admit(board, onAnswer)) return;
    ServiceMessage m;
    m.kind = ServiceKind::RecordScore;
    m.fields = {std::string(), nickname_, std::string(board), int64_t{score}, data};
    // The values handed back are the call's own arguments; the answer's fields are not consulted.
    send(std::move(m), std::move(onAnswer),
         [board = std::string(board), score, data](const ServiceMessage&, nlohmann::json& out, std::string&) {
             out = {{"board", board}, {"score", score}, {"data", data}};
             return true;
         });
}

void NetworkBackendClient::requestOwnRank(std::string_view board, BackendAnswerHandler onAnswer) {
    if (!admit(board, onAnswer)) return;
    ServiceMessage m;
    m.kind = ServiceKind::OwnRank;
    m.fields = {std::string(), std::string(board)};
    send(std::move(m), std::move(onAnswer),
         [](const ServiceMessage& a, nlohmann::json& out, std::string& fault) {
             const int64_t ranking = a.number(3);
             out = {{"board", a.text(2)}};
             // No rank: the handler gets -1 and no score or data keys, so it must test the ranking
             // first.
             if (ranking <= 0) {
                 out["ranking"] = -1;
                 return true;
             }
             if (!isScore(a.number(4))) {
                 fault = "a score outside the range of scores";
                 return false;
             }
             out["ranking"] = ranking;
             out["score"] = a.number(4);
             out["data"] = a.text(5);
             return true;
         });
}

void NetworkBackendClient::requestRankRange(std::string_view board, int32_t first, int32_t last,
                                            BackendAnswerHandler onAnswer) {
    if (!admit(board, onAnswer)) return;
    ServiceMessage m;
    m.kind = ServiceKind::RankRange;
    m.fields = {std::string(), std::string(board), int64_t{first}, int64_t{last}};
    send(std::move(m), std::move(onAnswer),
         [board = std::string(board), first, last](const ServiceMessage& a, nlohmann::json& out,
                                                   std::string& fault) {
             nlohmann::json items = nlohmann::json::array();
             const std::size_t base = a.fixedCount(), width = a.groupWidth();
             // Entries follow the fixed fields as groups of equal width. With 2 fixed fields and a
             // width of 5, entry 1 starts at field 7 and its score is field 10.
             for (std::size_t i = 0; i < a.groupCount(); ++i) {
                 const std::size_t at = base + i * width;
                 // One bad score fails the whole answer; the items gathered so far are dropped.
                 if (!isScore(a.number(at + 3))) {
                     fault = "a score outside the range of scores";
                     return false;
                 }
                 items.push_back({{"ranking", a.number(at)},
                                  {"uuid", a.text(at + 1)},
                                  {"nickname", a.text(at + 2)},
                                  {"score", a.number(at + 3)},
                                  {"data", a.text(at + 4)}});
             }
             out = {{"board", board}, {"first", first}, {"last", last}, {"items", std::move(items)}};
             return true;
         });
}

size_t NetworkBackendClient::pump() {
    return answers_.pump();
}

void NetworkBackendClient::waitIdle() {
    std::unique_lock lock(jobsMutex_);
    // An empty queue is not enough: the running job has already left jobs_, and busy_ stands for
    // it until its answer is queued.
    jobsCv_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
}

void NetworkBackendClient::workerLoop() {
    std::unique_lock lock(jobsMutex_);
    for (;;) {
        jobsCv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        // The wait ends on an empty queue only when stopping_ is set, so this exit comes after the
        // backlog has run.
        if (jobs_.empty()) return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        // Unlocked while the job waits for the server, so that callers can go on queuing.
        lock.unlock();
        job();
        lock.lock();
        --busy_;
        jobsCv_.notify_all();
    }
}

}  // namespace hv
