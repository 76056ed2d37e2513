// One device's client of the in-process game backend. Requests run against the shared database when
// they are made; their answers are queued and handed over by pump().
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/services/BackendAnswerQueue.h"
#include "platform/services/GameBackend.h"

namespace hv {

class LocalBackendService;

class LocalBackendClient final : public GameBackend {
public:
    explicit LocalBackendClient(std::shared_ptr<LocalBackendService> service);

    void setPlayer(std::string playerId, std::string nickname) override;
    void setSignedInIdentity(SignedInIdentity source) override { signedIn_ = std::move(source); }
    void setLanguage(std::string language) override;
    void recordScore(std::string_view board, int32_t score, std::string data,
                     BackendAnswerHandler onAnswer) override;
    void requestOwnRank(std::string_view board, BackendAnswerHandler onAnswer) override;
    void requestRankRange(std::string_view board, int32_t first, int32_t last,
                          BackendAnswerHandler onAnswer) override;
    size_t pump() override;

    const std::string& playerId() const { return playerId_; }
    const std::string& language() const { return language_; }
    size_t pendingAnswers() const;

private:
    // False (with the failure queued) when the request cannot be made.
    bool admit(std::string_view board, BackendAnswerHandler& handler);
    // The reason the player set may not record, or empty when it may.
    std::string refusedRecord() const;

    std::shared_ptr<LocalBackendService> service_;
    std::string playerId_;
    std::string nickname_;
    std::string language_ = "English";
    SignedInIdentity signedIn_;
    BackendAnswerQueue answers_;
};

}  // namespace hv
