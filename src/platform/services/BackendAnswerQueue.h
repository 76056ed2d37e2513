// The answers of a game-backend client, queued from whichever thread produced them and handed to
// their handlers on the game's thread by pump(), in the order they were queued.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/services/GameBackend.h"

namespace hv {

class BackendAnswerQueue {
public:
    void push(BackendAnswerHandler handler, std::string_view state, std::string message,
              nlohmann::json answer);
    // An answer of the form {"error": message}.
    void pushFailure(BackendAnswerHandler handler, std::string_view state, std::string message);
    // Calls the handlers of every answer queued so far; returns how many there were.
    size_t pump();
    size_t size() const;

private:
    struct Pending {
        BackendAnswerHandler handler;
        std::string state;
        std::string message;
        std::string raw;
        nlohmann::json answer;
    };

    mutable std::mutex mutex_;
    std::deque<Pending> queue_;
};

}  // namespace hv
