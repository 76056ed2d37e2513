// The game-backend service as the game sees it: a player identity, leaderboards to record scores on,
// the player's own rank and ranges of places. Answers are queued and handed to their handlers only
// from pump(), which the world calls on its main thread during its tick.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hv {

// The state text every answer starts with. Only Success means the request was carried out.
namespace BackendState {
inline constexpr std::string_view Success = "success";
// A call made before setPlayer (or with an empty player id).
inline constexpr std::string_view NoPlayer = "no_player";
// An empty board code, a place range that is empty, starts below 1 or is wider than kMaxRangePlaces.
inline constexpr std::string_view BadRequest = "bad_request";
// The service's storage could not be opened, read or written.
inline constexpr std::string_view StorageError = "storage_error";
// A record for a player other than the one the device's authentication vouches for.
inline constexpr std::string_view NotSignedIn = "not_signed_in";
}  // namespace BackendState

// Handler arguments, in this order: state text, message, raw answer text (JSON), the answer as named
// values. On success the values are the request's result; on failure they hold "error" (the message).
using BackendAnswerHandler = std::function<void(const std::string& state, const std::string& message,
                                                const std::string& raw, const nlohmann::json& answer)>;

class GameBackend {
public:
    static constexpr int32_t kMaxRangePlaces = 1000;

    virtual ~GameBackend() = default;

    // The id of the user the device's authentication service has signed in (the e-mail), or none.
    using SignedInIdentity = std::function<std::optional<std::string>()>;

    // Later calls act for this player; the nickname is what other players see.
    virtual void setPlayer(std::string playerId, std::string nickname) = 0;
    // Binds the records to the signed-in user: while one is signed in, scores are recorded only
    // when the player set is that user's id; while nobody is, only for a player id that cannot be
    // an account's (an account's id is its e-mail; a guest id has no "@"). Others are refused with
    // NotSignedIn. Without a source every player id is taken as given.
    virtual void setSignedInIdentity(SignedInIdentity source) = 0;
    // Language of the service's messages (they are English whatever is set).
    virtual void setLanguage(std::string language) = 0;

    // Stores the score for the player on the board, replacing the player's previous score and data.
    // Answer: {"board", "score", "data"}.
    virtual void recordScore(std::string_view board, int32_t score, std::string data,
                             BackendAnswerHandler onAnswer) = 0;
    // Answer: {"board", "ranking"}; "ranking" is -1 when the player has no record on the board, and
    // "score" and "data" of the player's record are added when there is one.
    virtual void requestOwnRank(std::string_view board, BackendAnswerHandler onAnswer) = 0;
    // Places first..last (from 1, inclusive). Answer: {"board", "items": [{"ranking", "uuid", "nickname",
    // "score", "data"}...]} in rank order; fewer items than asked when the board holds fewer entries.
    virtual void requestRankRange(std::string_view board, int32_t first, int32_t last,
                                  BackendAnswerHandler onAnswer) = 0;

    // Delivers the answers queued so far, in the order the requests were made, and returns how many.
    // Answers to requests made by a handler during this pump wait for the next one.
    virtual size_t pump() = 0;
};

}  // namespace hv
