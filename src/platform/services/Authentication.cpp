/*
 * Carries a device's account requests to an authority and keeps the signed-in user, the session
 * token and its file. The constructor restores a saved session and only then starts the worker;
 * requests are queued, run one at a time by that thread, and answered on it. A completed sign-up
 * or sign-in goes through beginSession before its handler runs, while signOut clears the local
 * state at once and queues the revocation. jobsMutex_ guards the queue, mutex_ the user, token,
 * change count and notes; where both are held, mutex_ is taken first. Changes are only counted
 * until pump turns them into an event.
 */
#include "platform/services/Authentication.h"

#include <sys/stat.h>

#include "platform/core/AtomicFile.h"
#include "platform/services/AccountStore.h"
#include "platform/services/LocalAccounts.h"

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

AuthResult fromAnswer(const AccountAnswer& a) {
    if (a.error != AuthError::None) return failed(a.error, a.message);
    // A completed result therefore holds a user, which postAccountRequest and updateUserProfile
    // rely on when they dereference it.
    if (!a.user) return failed(AuthError::Storage, "the answer named no user");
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
    : SessionAuthentication(std::make_shared<LocalAccounts>(std::move(store)), std::move(deviceFolder)) {}

SessionAuthentication::SessionAuthentication(std::shared_ptr<AccountAuthority> authority,
                                             std::filesystem::path deviceFolder)
    : app_(std::make_shared<AuthApp>(AuthApp{"[DEFAULT]"})), authority_(std::move(authority)) {
    if (!deviceFolder.empty()) sessionPath_ = deviceFolder / kSessionFile;
    restoreSession();
    // Started last: restoreSession touches current_, the token and notes_ without mutex_, which
    // holds only while no second thread runs.
    worker_ = std::thread([this] { workerLoop(); });
}

SessionAuthentication::~SessionAuthentication() {
    {
        std::lock_guard lock(jobsMutex_);
        stopping_ = true;
    }
    jobsCv_.notify_all();
    // Jobs still queued are run first, revocations included, so this can wait on the authority;
    // the jobs capture this and need the object until then.
    worker_.join();
}

void SessionAuthentication::restoreSession() {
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
    AccountAnswer answer = authority_->resume(token);
    if (answer.error == AuthError::NoSignedInUser) {
        // Ended elsewhere, expired or not ours: forget it.
        std::error_code ec;
        std::filesystem::remove(sessionPath_, ec);
        return;
    }
    // Here the session may still be good, as when the authority could not be asked, so the file
    // stays and the next start tries again.
    if (answer.error != AuthError::None || !answer.user) {
        notes_.push_back("the saved sign-in could not be checked: " + answer.message);
        return;
    }
    // No change is counted: a restored user raises no event, so a caller reads currentUser() after
    // construction.
    current_ = answer.user;
    setTokenLocked(token);
}

void SessionAuthentication::setCancelRequests(bool on) {
    std::lock_guard lock(mutex_);
    cancel_ = on;
}

void SessionAuthentication::waitIdle() {
    std::unique_lock lock(jobsMutex_);
    // A running job has already left jobs_, so the queue alone would look idle too early. Called
    // from a result handler this would never return, since that job still counts in busy_.
    jobsCv_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
}

std::vector<std::string> SessionAuthentication::takeNotes() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.swap(notes_);
    return out;
}

std::string SessionAuthentication::sessionToken() const {
    std::lock_guard lock(mutex_);
    return sessionToken_;
}

std::function<std::string()> SessionAuthentication::tokenSource() const {
    // Captures the shared cell and not this; after the service is gone the function keeps giving
    // the last token set.
    return [cell = tokenCell_] {
        std::lock_guard lock(cell->mutex);
        return cell->token;
    };
}

// Keeps both copies of the token equal. The caller holds mutex_, except during construction; the
// cell's own mutex is taken inside it.
void SessionAuthentication::setTokenLocked(std::string token) {
    sessionToken_ = token;
    std::lock_guard lock(tokenCell_->mutex);
    tokenCell_->token = std::move(token);
}

void SessionAuthentication::checkAndFixDependencies(DependencyHandler onAnswer) {
    if (onAnswer) waiting_.push_back(std::move(onAnswer));
}

size_t SessionAuthentication::pump() {
    std::vector<DependencyHandler> due;
    // Swapped out first, so a check asked for by a handler waits for the next pump.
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
        // A copy, because a handler may subscribe or unsubscribe while the loop runs. One removed
        // by an earlier handler is skipped by the lookup; one added now waits for the next change.
        auto handlers = stateHandlers_;
        for (auto& [token, handler] : handlers)
            if (stateHandlers_.count(token)) handler();
    }
    // Two dependency answers and three changes of user return 3: the changes count as one.
    return due.size() + (changes > 0 ? 1 : 0);
}

std::optional<AuthUser> SessionAuthentication::currentUser() const {
    std::lock_guard lock(mutex_);
    return current_;
}

int32_t SessionAuthentication::subscribeStateChanged(StateHandler handler) {
    int32_t token = nextToken_++;
    stateHandlers_[token] = std::move(handler);
    return token;
}

void SessionAuthentication::unsubscribeStateChanged(int32_t token) {
    stateHandlers_.erase(token);
}

void SessionAuthentication::post(std::function<void()> job) {
    {
        std::lock_guard lock(jobsMutex_);
        jobs_.push_back(std::move(job));
    }
    // All are woken because waitIdle sleeps on the same condition; notify_one could pick it and
    // leave the worker asleep.
    jobsCv_.notify_all();
}

void SessionAuthentication::workerLoop() {
    std::unique_lock lock(jobsMutex_);
    for (;;) {
        jobsCv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping with nothing left
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        // Jobs run unlocked: they take mutex_, and signOut posts while holding mutex_, so keeping
        // jobsMutex_ here could deadlock. Handlers may also post further requests.
        lock.unlock();
        job();
        lock.lock();
        --busy_;
        jobsCv_.notify_all();
    }
}

void SessionAuthentication::noteChangeLocked() {
    ++changes_;
}

void SessionAuthentication::endSessionLocked() {
    if (!sessionToken_.empty()) {
        // Revoked on the worker: the device forgets the session at once, the authority may be remote.
        post([this, token = sessionToken_] {
            std::string error;
            if (!authority_->end(token, error)) {
                std::lock_guard lock(mutex_);
                notes_.push_back("the session could not be ended: " + error);
            }
        });
    }
    // Comes after the post above, which copied the token; cleared earlier, there would be nothing
    // left to revoke.
    setTokenLocked({});
    if (!sessionPath_.empty()) {
        std::error_code ec;
        std::filesystem::remove(sessionPath_, ec);
    }
    if (current_) {
        current_.reset();
        noteChangeLocked();
    }
}

void SessionAuthentication::beginSession(const AuthUser& user, const std::string& token) {
    std::lock_guard lock(mutex_);
    if (token.empty()) notes_.push_back("the session could not be kept");
    // Compares ids only, and before current_ is replaced: signing in again as the same user renews
    // the session without an event.
    bool changed = !current_ || !(*current_ == user);
    // The replaced session is revoked, unless the authority answered with the same token, where
    // this would end the session just begun. A failure is dropped.
    if (!sessionToken_.empty() && sessionToken_ != token) {
        std::string ignored;
        authority_->end(sessionToken_, ignored);
    }
    current_ = user;
    setTokenLocked(token);
    if (!sessionPath_.empty() && !token.empty()) {
        AtomicWriteOptions options;
        options.mode = S_IRUSR | S_IWUSR;
        IoStatus s = writeFileAtomically(sessionPath_, token, options);
        if (!s) notes_.push_back("the sign-in could not be kept on this device: " + s.error);
    }
    if (changed) noteChangeLocked();
}

void SessionAuthentication::postAccountRequest(std::function<AccountAnswer()> work, ResultHandler onAnswer) {
    post([this, work = std::move(work), onAnswer = std::move(onAnswer)] {
        bool cancel;
        {
            std::lock_guard lock(mutex_);
            cancel = cancel_;
        }
        AuthResult result;
        if (cancel) {
            result = cancelled();
        } else {
            AccountAnswer answer = work();
            result = fromAnswer(answer);
            // Done before the handler, so one that asks currentUser() finds the new user. mutex_
            // is free by then, as beginSession and such a call both lock it.
            if (result.isCompleted()) beginSession(*result.user, answer.token);
        }
        if (onAnswer) onAnswer(result);
    });
}

void SessionAuthentication::signInWithEmailAndPassword(std::string email, std::string password,
                                                       ResultHandler onAnswer) {
    postAccountRequest([this, email = std::move(email),
                        password = std::move(password)] { return authority_->signIn(email, password); },
                       std::move(onAnswer));
}

void SessionAuthentication::createUserWithEmailAndPassword(std::string email, std::string password,
                                                           ResultHandler onAnswer) {
    postAccountRequest([this, email = std::move(email),
                        password = std::move(password)] { return authority_->signUp(email, password); },
                       std::move(onAnswer));
}

void SessionAuthentication::updateUserProfile(std::string displayName, ResultHandler onAnswer) {
    // Taken at the call, so the rename goes to the user signed in now, even if a queued sign-in
    // changes the user before the job runs.
    std::optional<AuthUser> user = currentUser();
    std::string token = sessionToken();
    post([this, user, token, displayName = std::move(displayName), onAnswer = std::move(onAnswer)] {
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
            result = fromAnswer(authority_->rename(token, displayName));
            if (result.isCompleted()) {
                std::lock_guard lock(mutex_);
                // Another user may have signed in, or this one out, meanwhile. Equality means the
                // same id, so only the record with its new name is replaced; no change is counted,
                // so renaming raises no event.
                if (current_ && *current_ == *result.user) current_ = result.user;
            }
        }
        if (onAnswer) onAnswer(result);
    });
}

void SessionAuthentication::signOut() {
    std::lock_guard lock(mutex_);
    endSessionLocked();
}

}  // namespace hv
