#include "platform/services/LocalBackendClient.h"

#include "platform/services/LocalBackendService.h"

namespace hv {

namespace {

std::string rawText(const nlohmann::json& answer) {
    // Data texts come from the game and may not be valid UTF-8; the raw text must still be produced.
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

LocalBackendClient::LocalBackendClient(std::shared_ptr<LocalBackendService> service)
    : service_(std::move(service)) {}

void LocalBackendClient::setPlayer(std::string playerId, std::string nickname) {
    playerId_ = std::move(playerId);
    nickname_ = std::move(nickname);
}

void LocalBackendClient::setLanguage(std::string language) {
    language_ = std::move(language);
}

void LocalBackendClient::queue(BackendAnswerHandler handler, std::string_view state, std::string message,
                               nlohmann::json answer) {
    std::string raw = rawText(answer);
    std::lock_guard lock(queueMutex_);
    queue_.push_back(
        {std::move(handler), std::string(state), std::move(message), std::move(raw), std::move(answer)});
}

void LocalBackendClient::queueFailure(BackendAnswerHandler handler, std::string_view state,
                                      std::string message) {
    nlohmann::json answer = {{"error", message}};
    queue(std::move(handler), state, std::move(message), std::move(answer));
}

bool LocalBackendClient::admit(std::string_view board, BackendAnswerHandler& handler) {
    if (playerId_.empty()) {
        queueFailure(std::move(handler), BackendState::NoPlayer,
                     "No player is set: set the player (id and nickname) before using the backend.");
        return false;
    }
    if (board.empty()) {
        queueFailure(std::move(handler), BackendState::BadRequest, "The board code is empty.");
        return false;
    }
    return true;
}

std::string LocalBackendClient::refusedRecord() const {
    if (!signedIn_) return {};
    const std::optional<std::string> user = signedIn_();
    if (user) {
        if (*user == playerId_) return {};
        return "The player set (" + playerId_ + ") is not the signed-in user; scores are recorded for " +
               *user + " only.";
    }
    if (playerId_.find('@') == std::string::npos) return {};
    return "Nobody is signed in: a score for the account " + playerId_ + " needs its sign-in.";
}

void LocalBackendClient::recordScore(std::string_view board, int32_t score, std::string data,
                                     BackendAnswerHandler onAnswer) {
    if (!admit(board, onAnswer)) return;
    if (std::string refused = refusedRecord(); !refused.empty())
        return queueFailure(std::move(onAnswer), BackendState::NotSignedIn, std::move(refused));
    StoreStatus s = service_->withStore(
        [&](LeaderboardStore& store) { return store.record(board, playerId_, nickname_, score, data); });
    if (!s.ok) return queueFailure(std::move(onAnswer), BackendState::StorageError, s.message);
    queue(std::move(onAnswer), BackendState::Success, "The score was recorded.",
          {{"board", board}, {"score", score}, {"data", std::move(data)}});
}

void LocalBackendClient::requestOwnRank(std::string_view board, BackendAnswerHandler onAnswer) {
    if (!admit(board, onAnswer)) return;
    StoreResult<LeaderboardEntry> r =
        service_->withStore([&](LeaderboardStore& store) { return store.entryOf(board, playerId_); });
    if (!r.ok) return queueFailure(std::move(onAnswer), BackendState::StorageError, r.message);
    nlohmann::json answer = {{"board", board}};
    if (r.value.ranking > 0) {
        answer["ranking"] = r.value.ranking;
        answer["score"] = r.value.score;
        answer["data"] = r.value.data;
        queue(std::move(onAnswer), BackendState::Success, "The player's rank was found.", std::move(answer));
    } else {
        answer["ranking"] = -1;
        queue(std::move(onAnswer), BackendState::Success, "The player has no record on this board.",
              std::move(answer));
    }
}

void LocalBackendClient::requestRankRange(std::string_view board, int32_t first, int32_t last,
                                          BackendAnswerHandler onAnswer) {
    if (!admit(board, onAnswer)) return;
    if (first < 1 || last < first) {
        return queueFailure(std::move(onAnswer), BackendState::BadRequest,
                            "Places run from 1 and the last must not come before the first (asked for " +
                                std::to_string(first) + " to " + std::to_string(last) + ").");
    }
    int64_t wanted = int64_t{last} - first + 1;
    if (wanted > kMaxRangePlaces) {
        return queueFailure(std::move(onAnswer), BackendState::BadRequest,
                            "At most " + std::to_string(kMaxRangePlaces) +
                                " places can be asked for at once (asked for " + std::to_string(wanted) +
                                ").");
    }
    auto r = service_->withStore([&](LeaderboardStore& store) { return store.range(board, first, last); });
    if (!r.ok) return queueFailure(std::move(onAnswer), BackendState::StorageError, r.message);
    nlohmann::json items = nlohmann::json::array();
    for (auto& e : r.value) {
        items.push_back({{"ranking", e.ranking},
                         {"uuid", std::move(e.uuid)},
                         {"nickname", std::move(e.nickname)},
                         {"score", e.score},
                         {"data", std::move(e.data)}});
    }
    queue(std::move(onAnswer), BackendState::Success, "The places were read.",
          {{"board", board}, {"first", first}, {"last", last}, {"items", std::move(items)}});
}

size_t LocalBackendClient::pump() {
    std::deque<Pending> due;
    {
        std::lock_guard lock(queueMutex_);
        due.swap(queue_);
    }
    for (auto& p : due)
        if (p.handler) p.handler(p.state, p.message, p.raw, p.answer);
    return due.size();
}

size_t LocalBackendClient::pendingAnswers() const {
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}

}  // namespace hv
