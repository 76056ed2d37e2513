#include "platform/services/Authentication.h"

#include <sys/stat.h>

#include "platform/core/AtomicFile.h"
#include "platform/services/AccountStore.h"

namespace hv {

std::string_view dependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired:
            return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "Unknown";
}

std::string_view authErrorName(AuthError error) {
    switch (error) {
        case AuthError::None:
            return "None";
        case AuthError::InvalidEmail:
            return "InvalidEmail";
        case AuthError::WeakPassword:
            return "WeakPassword";
        case AuthError::EmailAlreadyInUse:
            return "EmailAlreadyInUse";
        case AuthError::UserNotFound:
            return "UserNotFound";
        case AuthError::WrongPassword:
            return "WrongPassword";
        case AuthError::TooManyRequests:
            return "TooManyRequests";
        case AuthError::NoSignedInUser:
            return "NoSignedInUser";
        case AuthError::InvalidDisplayName:
            return "InvalidDisplayName";
        case AuthError::Storage:
            return "Storage";
    }
    return "Unknown";
}

namespace {

AuthResult failed(AuthError error, std::string message) {
    AuthResult r;
    r.status = AuthResult::Status::Failed;
    r.error = error;
    r.message = std::move(message);
    return r;
}

AuthResult cancelled() {
    AuthResult r;
    r.status = AuthResult::Status::Cancelled;
    r.message = "the request was cancelled";
    return r;
}

AuthResult fromAnswer(const AccountStore::Answer& a) {
    if (a.error != AuthError::None) return failed(a.error, a.message);
    AuthResult r;
    r.status = AuthResult::Status::Completed;
    r.user = a.user;
    return r;
}

}  // namespace

InProcessAuthentication::InProcessAuthentication()
    : InProcessAuthentication(std::make_shared<AccountStore>(":memory:"), {}) {}

InProcessAuthentication::InProcessAuthentication(std::shared_ptr<AccountStore> store,
                                                 std::filesystem::path deviceFolder)
    : app_(std::make_shared<AuthApp>(AuthApp{"[DEFAULT]"})), store_(std::move(store)) {
    if (!deviceFolder.empty()) sessionPath_ = deviceFolder / kSessionFile;
    restoreSession();
    worker_ = std::thread([this] { workerLoop(); });
}

InProcessAuthentication::~InProcessAuthentication() {
    {
        std::lock_guard lock(jobsMutex_);
        stopping_ = true;
    }
    jobsCv_.notify_all();
    worker_.join();
}

void InProcessAuthentication::restoreSession() {
    if (sessionPath_.empty()) return;
    ReadFileResult file = readWholeFile(sessionPath_);
    if (file.missing) return;
    if (!file.ok()) {
        notes_.push_back("the saved sign-in could not be read: " + file.error);
        return;
    }
    std::string token = file.bytes;
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r'))
        token.pop_back();
    std::optional<AuthUser> user;
    try {
        user = store_->userForSession(token);
    } catch (const std::exception& e) {
        notes_.push_back(std::string("the saved sign-in could not be checked: ") + e.what());
        return;
    }
    if (!user) {
        // Ended elsewhere or not ours: forget it.
        std::error_code ec;
        std::filesystem::remove(sessionPath_, ec);
        return;
    }
    current_ = user;
    sessionToken_ = token;
}

void InProcessAuthentication::setCancelRequests(bool on) {
    std::lock_guard lock(mutex_);
    cancel_ = on;
}

void InProcessAuthentication::waitIdle() {
    std::unique_lock lock(jobsMutex_);
    jobsCv_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
}

std::vector<std::string> InProcessAuthentication::takeNotes() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.swap(notes_);
    return out;
}

void InProcessAuthentication::checkAndFixDependencies(DependencyHandler onAnswer) {
    if (onAnswer) waiting_.push_back(std::move(onAnswer));
}

size_t InProcessAuthentication::pump() {
    std::vector<DependencyHandler> due;
    due.swap(waiting_);
    for (auto& handler : due)
        handler(status_);
    uint64_t changes;
    {
        std::lock_guard lock(mutex_);
        changes = changes_;
        changes_ = 0;
    }
    // Several changes since the last frame make one event: the handlers read the current user.
    if (changes > 0) {
        auto handlers = stateHandlers_;
        for (auto& [token, handler] : handlers)
            if (stateHandlers_.count(token)) handler();
    }
    return due.size() + (changes > 0 ? 1 : 0);
}

std::optional<AuthUser> InProcessAuthentication::currentUser() const {
    std::lock_guard lock(mutex_);
    return current_;
}

int32_t InProcessAuthentication::subscribeStateChanged(StateHandler handler) {
    int32_t token = nextToken_++;
    stateHandlers_[token] = std::move(handler);
    return token;
}

void InProcessAuthentication::unsubscribeStateChanged(int32_t token) {
    stateHandlers_.erase(token);
}

void InProcessAuthentication::post(std::function<void()> job) {
    {
        std::lock_guard lock(jobsMutex_);
        jobs_.push_back(std::move(job));
    }
    jobsCv_.notify_all();
}

void InProcessAuthentication::workerLoop() {
    std::unique_lock lock(jobsMutex_);
    for (;;) {
        jobsCv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping with nothing left
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        lock.unlock();
        job();
        lock.lock();
        --busy_;
        jobsCv_.notify_all();
    }
}

void InProcessAuthentication::noteChangeLocked() {
    ++changes_;
}

void InProcessAuthentication::endSessionLocked() {
    if (!sessionToken_.empty()) {
        try {
            store_->endSession(sessionToken_);
        } catch (const std::exception& e) {
            notes_.push_back(std::string("the session could not be ended in the database: ") + e.what());
        }
    }
    sessionToken_.clear();
    if (!sessionPath_.empty()) {
        std::error_code ec;
        std::filesystem::remove(sessionPath_, ec);
    }
    if (current_) {
        current_.reset();
        noteChangeLocked();
    }
}

void InProcessAuthentication::beginSession(const AuthUser& user) {
    std::string token;
    try {
        token = store_->newSession(user.userId);
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        notes_.push_back(std::string("the session could not be kept: ") + e.what());
    }
    std::lock_guard lock(mutex_);
    bool changed = !current_ || !(*current_ == user);
    if (!sessionToken_.empty() && sessionToken_ != token) {
        try {
            store_->endSession(sessionToken_);
        } catch (const std::exception&) {
        }
    }
    current_ = user;
    sessionToken_ = token;
    if (!sessionPath_.empty() && !token.empty()) {
        AtomicWriteOptions options;
        options.mode = S_IRUSR | S_IWUSR;
        IoStatus s = writeFileAtomically(sessionPath_, token, options);
        if (!s) notes_.push_back("the sign-in could not be kept on this device: " + s.error);
    }
    if (changed) noteChangeLocked();
}

void InProcessAuthentication::postAccountRequest(std::function<AuthResult()> work, ResultHandler onAnswer) {
    post([this, work = std::move(work), onAnswer = std::move(onAnswer)] {
        bool cancel;
        {
            std::lock_guard lock(mutex_);
            cancel = cancel_;
        }
        AuthResult result = cancel ? cancelled() : work();
        if (!cancel && result.isCompleted()) beginSession(*result.user);
        if (onAnswer) onAnswer(result);
    });
}

void InProcessAuthentication::signInWithEmailAndPassword(std::string email, std::string password,
                                                         ResultHandler onAnswer) {
    postAccountRequest(
        [this, email = std::move(email), password = std::move(password)] {
            return fromAnswer(store_->verify(email, password));
        },
        std::move(onAnswer));
}

void InProcessAuthentication::createUserWithEmailAndPassword(std::string email, std::string password,
                                                             ResultHandler onAnswer) {
    postAccountRequest(
        [this, email = std::move(email), password = std::move(password)] {
            return fromAnswer(store_->createAccount(email, password));
        },
        std::move(onAnswer));
}

void InProcessAuthentication::updateUserProfile(std::string displayName, ResultHandler onAnswer) {
    std::optional<AuthUser> user = currentUser();
    post([this, user, displayName = std::move(displayName), onAnswer = std::move(onAnswer)] {
        AuthResult result;
        bool cancel;
        {
            std::lock_guard lock(mutex_);
            cancel = cancel_;
        }
        if (cancel) {
            result = cancelled();
        } else if (!user) {
            result = failed(AuthError::NoSignedInUser, "nobody is signed in");
        } else {
            result = fromAnswer(store_->setDisplayName(user->userId, displayName));
            if (result.isCompleted()) {
                std::lock_guard lock(mutex_);
                if (current_ && *current_ == *result.user) current_ = result.user;
            }
        }
        if (onAnswer) onAnswer(result);
    });
}

void InProcessAuthentication::signOut() {
    std::lock_guard lock(mutex_);
    endSessionLocked();
}

}  // namespace hv
