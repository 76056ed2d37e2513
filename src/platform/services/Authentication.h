// The hosted e-mail and password authentication service as the game sees it: the check (and
// repair) of the libraries it depends on, the signed-in user (restored at the next start), sign-up,
// sign-in, sign-out, the display name, and the change-of-user event.
//
// Request answers come on the service's own threads: a handler must only store what it is given and
// leave the work to the main thread. The dependency check and the change-of-user event are delivered
// on the main thread, at the device's pump.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hv {

class AccountStore;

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

// A user as the service describes it; two records are the same user when their ids are equal.
struct AuthUser {
    std::string userId;
    std::string email;
    std::string displayName;
    bool operator==(const AuthUser& o) const { return userId == o.userId; }
};

enum class AuthError : int32_t {
    None,
    InvalidEmail,
    WeakPassword,
    EmailAlreadyInUse,
    UserNotFound,
    WrongPassword,
    TooManyRequests,
    NoSignedInUser,
    InvalidDisplayName,
    Storage,
};
std::string_view authErrorName(AuthError error);

// The answer to one request.
struct AuthResult {
    enum class Status { Completed, Failed, Cancelled };
    Status status = Status::Failed;
    AuthError error = AuthError::None;
    // A sentence for the log: what went wrong, never the password.
    std::string message;
    std::optional<AuthUser> user;

    bool isCompleted() const { return status == Status::Completed; }
    bool isFaulted() const { return status == Status::Failed; }
    bool isCanceled() const { return status == Status::Cancelled; }
};

class AuthenticationService {
public:
    using DependencyHandler = std::function<void(DependencyStatus)>;
    using ResultHandler = std::function<void(const AuthResult&)>;
    using StateHandler = std::function<void()>;

    virtual ~AuthenticationService() = default;

    // Checks and repairs the service's dependencies; the status reaches the handler once.
    virtual void checkAndFixDependencies(DependencyHandler onAnswer) = 0;
    // The default application instance (meaningful once a check answered Available).
    virtual std::shared_ptr<const AuthApp> defaultApp() const = 0;
    // Hands over what waits for the main thread (the dependency answers, the change-of-user events);
    // called at the start of the frame. Returns how many.
    virtual size_t pump() = 0;

    // The signed-in user, or none. A user signed in during an earlier run on this device is restored.
    virtual std::optional<AuthUser> currentUser() const = 0;
    // The handler runs on the main thread whenever the signed-in user changes. Returns a token for
    // unsubscribing.
    virtual int32_t subscribeStateChanged(StateHandler handler) = 0;
    virtual void unsubscribeStateChanged(int32_t token) = 0;

    // Asynchronous requests; the handler runs once, on a thread of the service.
    virtual void signInWithEmailAndPassword(std::string email, std::string password,
                                            ResultHandler onAnswer) = 0;
    // A created user is signed in.
    virtual void createUserWithEmailAndPassword(std::string email, std::string password,
                                                ResultHandler onAnswer) = 0;
    virtual void updateUserProfile(std::string displayName, ResultHandler onAnswer) = 0;
    // The current user becomes none at once; the change-of-user event follows at the next pump.
    virtual void signOut() = 0;
    // Problems met outside a request (an unreadable saved sign-in), for the device's log.
    virtual std::vector<std::string> takeNotes() { return {}; }
};

// An answer of the place where accounts are checked: the user, and the token of the session it began.
struct AccountAnswer {
    AuthError error = AuthError::None;
    std::string message;
    std::optional<AuthUser> user;
    std::string token;
};

// Where a device's sign-ins are checked and its sessions kept: the process's own account database, or
// halvicor-server over the network. Called on the authentication service's worker thread only.
class AccountAuthority {
public:
    virtual ~AccountAuthority() = default;
    // Both begin a session for the user they answer with.
    virtual AccountAnswer signUp(std::string_view email, std::string_view password) = 0;
    virtual AccountAnswer signIn(std::string_view email, std::string_view password) = 0;
    // The user of a session: NoSignedInUser when the token is unknown, expired or revoked; Storage (or
    // any other error) when it could not be asked.
    virtual AccountAnswer resume(std::string_view token) = 0;
    // Revokes the session; false with `error` when that could not be done.
    virtual bool end(std::string_view token, std::string& error) = 0;
    // Changes the display name of the session's user.
    virtual AccountAnswer rename(std::string_view token, std::string_view displayName) = 0;
};

// The device's side of the authentication service over any authority: the session token is kept in a
// file of the device's data folder (readable by the owner only), so the next start signs the same user
// in again. Requests are answered in order on one worker thread of the service.
class SessionAuthentication : public AuthenticationService {
public:
    static constexpr std::string_view kSessionFile = "auth_session";

    // `deviceFolder` empty: no session kept on the device.
    SessionAuthentication(std::shared_ptr<AccountAuthority> authority, std::filesystem::path deviceFolder);
    ~SessionAuthentication() override;

    void setDependencyStatus(DependencyStatus status) { status_ = status; }
    // Requests made afterwards are answered as cancelled (tests of the cancelled paths).
    void setCancelRequests(bool on);
    // Waits until every request made so far has been answered (tests).
    void waitIdle();
    std::vector<std::string> takeNotes() override;

    void checkAndFixDependencies(DependencyHandler onAnswer) override;
    std::shared_ptr<const AuthApp> defaultApp() const override { return app_; }
    size_t pump() override;

    std::optional<AuthUser> currentUser() const override;
    int32_t subscribeStateChanged(StateHandler handler) override;
    void unsubscribeStateChanged(int32_t token) override;
    void signInWithEmailAndPassword(std::string email, std::string password, ResultHandler onAnswer) override;
    void createUserWithEmailAndPassword(std::string email, std::string password,
                                        ResultHandler onAnswer) override;
    void updateUserProfile(std::string displayName, ResultHandler onAnswer) override;
    void signOut() override;

    // The token of the signed-in session (for the device's other network services).
    std::string sessionToken() const;
    // The same, readable from any thread for as long as the reader holds it, even after this goes.
    std::function<std::string()> tokenSource() const;

private:
    void post(std::function<void()> job);
    // Runs an account operation on the worker (unless cancelled) and begins the session it answers with.
    void postAccountRequest(std::function<AccountAnswer()> work, ResultHandler onAnswer);
    void workerLoop();
    void restoreSession();
    // Worker thread: makes `user` the signed-in user with the session `token`.
    void beginSession(const AuthUser& user, const std::string& token);
    void endSessionLocked();
    void noteChangeLocked();
    void setTokenLocked(std::string token);

    struct TokenCell {
        std::mutex mutex;
        std::string token;
    };

    DependencyStatus status_ = DependencyStatus::Available;
    std::shared_ptr<const AuthApp> app_;
    std::vector<DependencyHandler> waiting_;

    std::shared_ptr<AccountAuthority> authority_;
    std::filesystem::path sessionPath_;

    mutable std::mutex mutex_;  // guards everything below
    std::optional<AuthUser> current_;
    std::string sessionToken_;
    std::shared_ptr<TokenCell> tokenCell_ = std::make_shared<TokenCell>();
    uint64_t changes_ = 0;  // change-of-user events not yet delivered
    bool cancel_ = false;
    std::vector<std::string> notes_;

    std::map<int32_t, StateHandler> stateHandlers_;  // main thread only
    int32_t nextToken_ = 1;

    std::mutex jobsMutex_;
    std::condition_variable jobsCv_;
    std::deque<std::function<void()>> jobs_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

// Runs inside the process. Accounts live in an `AccountStore` (shared by the devices of the process).
class InProcessAuthentication final : public SessionAuthentication {
public:
    // Without a store: accounts in memory, nothing kept between runs.
    InProcessAuthentication();
    InProcessAuthentication(std::shared_ptr<AccountStore> store, std::filesystem::path deviceFolder);
};

}  // namespace hv
