// The hosted e-mail and password authentication service as the game sees it. For now it offers the
// check (and repair) of the libraries it depends on, which the lobby runs when it is created; the
// account operations arrive with the login screen.
//
// Answers may come on any thread: a handler must only store what it is given and leave the work to
// the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

enum class DependencyStatus : int32_t {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdating = 5,
    UnavailableUpdaterequired = 6,
    UnavailableOther = 7,
};
std::string_view dependencyStatusName(DependencyStatus status);

// The service's application instance, kept once the dependency check passed.
struct AuthApp {
    std::string name;
};

class AuthenticationService {
public:
    using DependencyHandler = std::function<void(DependencyStatus)>;

    virtual ~AuthenticationService() = default;

    // Checks and repairs the service's dependencies; the status reaches the handler once.
    virtual void checkAndFixDependencies(DependencyHandler onAnswer) = 0;
    // The default application instance (meaningful once a check answered Available).
    virtual std::shared_ptr<const AuthApp> defaultApp() const = 0;
    // Hands over the answers waiting so far (main thread, start of the frame); returns how many.
    virtual size_t pump() = 0;
};

// Runs inside the process: every dependency is present, so the check answers Available at the next
// pump; a status can be set for tests of the other answers.
class InProcessAuthentication final : public AuthenticationService {
public:
    InProcessAuthentication();

    void setDependencyStatus(DependencyStatus status) { status_ = status; }

    void checkAndFixDependencies(DependencyHandler onAnswer) override;
    std::shared_ptr<const AuthApp> defaultApp() const override { return app_; }
    size_t pump() override;

private:
    DependencyStatus status_ = DependencyStatus::Available;
    std::shared_ptr<const AuthApp> app_;
    std::vector<DependencyHandler> waiting_;
};

}  // namespace hv
