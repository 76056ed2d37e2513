/*
 * Turns a device's score and rank requests into calls on the shared leaderboard store and queues
 * one answer for each. A request first passes admit, then its own checks, then runs in the store
 * under the service's lock before the method returns. Only the answer waits: success or failure,
 * it goes into answers_ and is handed over by pump. The player set by setPlayer is used for later
 * requests, so it must be set before the first one.
 */
#include "platform/services/LocalBackendClient.h"

#include "platform/services/LocalBackendService.h"

namespace hv {

LocalBackendClient::LocalBackendClient(std::shared_ptr<LocalBackendService> service)
    : service_(std::move(service)) {}

void LocalBackendClient::setPlayer(std::string playerId, std::string nickname) {
    playerId_ = std::move(playerId);
    nickname_ = std::move(nickname);
}

void LocalBackendClient::setLanguage(std::string language) {
    language_ = std::move(language);
}

// The handler is moved from only when the request is refused. After true the caller still owns it
// and must queue its own answer; after false it must return at once, since the failure is already
// queued.
bool LocalBackendClient::admit(std::string_view board, BackendAnswerHandler& handler) {
    if (playerId_.empty()) {
        answers_.pushFailure(std::move(handler), BackendState::NoPlayer,
                             "No player is set: set the player (id and nickname) before using the backend.");
        return false;
    }
    if (board.empty()) {
        answers_.pushFailure(std::move(handler), BackendState::BadRequest, "The board code is empty.");
        return false;
    }
    return true;
}

// The identity source is asked again for every score, so a sign-in or sign-out counts from the
// next record on. Without a source nothing is refused.
std::string LocalBackendClient::refusedRecord() const {
    if (!signedIn_) return {};
    const std::optional<std::string> user = signedIn_();
    if (user) {
        if (*user == playerId_) return {};
        return "The player set (" + playerId_ + ") is not the signed-in user; scores are recorded for " +
               *user + " only.";
    }
    // With nobody signed in, an '@' marks the id as an account. An id such as guest7 has none and
    // may record.
    if (playerId_.find('@') == std::string::npos) return {};
    return "Nobody is signed in: a score for the account " + playerId_ + " needs its sign-in.";
}

void LocalBackendClient::recordScore(std::string_view board, int32_t score, std::string data,
                                     BackendAnswerHandler onAnswer) {
    if (!admit(board, onAnswer)) return;
    if (std::string refused = refusedRecord(); !refused.empty())
        return answers_.pushFailure(std::move(onAnswer), BackendState::NotSignedIn, std::move(refused));
    // The store reads data by reference here because the success answer below still needs the
    // string; it is moved only there, once the record is made.
    StoreStatus s = service_->withStore(
        [&](LeaderboardStore& store) { return store.record(board, playerId_, nickname_, score, data); });
    if (!s.ok) return answers_.pushFailure(std::move(onAnswer), BackendState::StorageError, s.message);
    answers_.push(std::move(onAnswer), BackendState::Success, "The score was recorded.",
                  {{"board", board}, {"score", score}, {"data", std::move(data)}});
}

void LocalBackendClient::requestOwnRank(std::string_view board, BackendAnswerHandler onAnswer) {
    if (!admit(board, onAnswer)) return;
    StoreResult<LeaderboardEntry> r =
        service_->withStore([&](LeaderboardStore& store) { return store.entryOf(board, playerId_); });
    if (!r.ok) return answers_.pushFailure(std::move(onAnswer), BackendState::StorageError, r.message);
    nlohmann::json answer = {{"board", board}};
    // The store reports a missing entry as ranking 0, which is told to the caller as -1. That is
    // still a Success answer, without score or data, so callers must check the ranking before
    // reading those.
    if (r.value.ranking > 0) {
        answer["ranking"] = r.value.ranking;
        answer["score"] = r.value.score;
        answer["data"] = r.value.data;
        answers_.push(std::move(onAnswer), BackendState::Success, "The player's rank was found.",
                      std::move(answer));
    } else {
        answer["ranking"] = -1;
        answers_.push(std::move(onAnswer), BackendState::Success, "The player has no record on this board.",
                      std::move(answer));
    }
}

void LocalBackendClient::requestRankRange(std::string_view board, int32_t first, int32_t last,
                                          BackendAnswerHandler onAnswer) {
    if (!admit(board, onAnswer)) return;
    if (first < 1 || last < first) {
        return answers_.pushFailure(
            std::move(onAnswer), BackendState::BadRequest,
            "Places run from 1 and the last must not come before the first (asked for " +
                std::to_string(first) + " to " + std::to_string(last) + ").");
    }
    // Both ends count, so places 5 to 7 are 7 - 5 + 1 = 3.
    int64_t wanted = int64_t{last} - first + 1;
    if (wanted > kMaxRangePlaces) {
        return answers_.pushFailure(std::move(onAnswer), BackendState::BadRequest,
                                    "At most " + std::to_string(kMaxRangePlaces) +
                                        " places can be asked for at once (asked for " +
                                        std::to_string(wanted) + ").");
    }
    auto r = service_->withStore([&](LeaderboardStore& store) { return store.range(board, first, last); });
    if (!r.ok) return answers_.pushFailure(std::move(onAnswer), BackendState::StorageError, r.message);
    nlohmann::json items = nlohmann::json::array();
    // The strings are moved out of the result, which is not read again. A board shorter than the
    // range gives fewer items, even none, while first and last in the answer repeat what was
    // asked.
    for (auto& e : r.value) {
        items.push_back({{"ranking", e.ranking},
                         {"uuid", std::move(e.uuid)},
                         {"nickname", std::move(e.nickname)},
                         {"score", e.score},
                         {"data", std::move(e.data)}});
    }
    answers_.push(std::move(onAnswer), BackendState::Success, "The places were read.",
                  {{"board", board}, {"first", first}, {"last", last}, {"items", std::move(items)}});
}

size_t LocalBackendClient::pump() {
    return answers_.pump();
}

size_t LocalBackendClient::pendingAnswers() const {
    return answers_.size();
}

}  // namespace hv
