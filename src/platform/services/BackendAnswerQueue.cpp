/*
 * Serialises each answer as it is queued and moves it with its handler to the thread that calls
 * pump, which swaps the whole queue out under the lock.
 */
#include "platform/services/BackendAnswerQueue.h"

namespace hv {

void BackendAnswerQueue::push(BackendAnswerHandler handler, std::string_view state, std::string message,
                              nlohmann::json answer) {
    // Data texts come from the game and may not be valid UTF-8; the raw text must still be produced.
    std::string raw = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    queue_.push_back(
        {std::move(handler), std::string(state), std::move(message), std::move(raw), std::move(answer)});
}

void BackendAnswerQueue::pushFailure(BackendAnswerHandler handler, std::string_view state,
                                     std::string message) {
    // The text reaches the handler twice: message "timeout" also gives the raw text
    // {"error":"timeout"}.
    nlohmann::json answer = {{"error", message}};
    push(std::move(handler), state, std::move(message), std::move(answer));
}

size_t BackendAnswerQueue::pump() {
    std::deque<Pending> due;
    {
        std::lock_guard lock(mutex_);
        due.swap(queue_);
    }
    // Runs unlocked, so a handler may push; its answer waits for the next pump.
    for (auto& p : due)
        if (p.handler) p.handler(p.state, p.message, p.raw, p.answer);
    return due.size();
}

size_t BackendAnswerQueue::size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace hv
