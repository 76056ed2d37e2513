/*
 * Runs the login screen as two halves joined by the shared Handoff. A click copies the inputs into
 * the fields and startRequest sends them from a thread; the service's callback leaves its answer
 * in the Handoff, and update() turns it into messages and stored preferences on the main thread. A
 * change of user takes a second path, through AuthStateChanged. Successes on both paths end in
 * PopUpOn_Display, which closes the panels, settles the identity in ProfileUpdate and then writes
 * the welcome line. awake() has to run first, because it notes the main thread's id.
 */
#include "online/LoginCtrl.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "data/PrefKeys.h"
#include "lobby/LobbyManager.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Services.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace game {

namespace {

// Also a switch: PopUpOn_Display compares its text with this one to decide whether the message box
// opens.
constexpr std::string_view kLoginSucceed = "Login Succeed";
constexpr std::string_view kLoginError = "Login error!\nPlease check your email or password";
constexpr std::string_view kSignUpError =
    "Sign Up error!\nThe email already exists or is in the wrong format.";
// Ten to the twelfth, so a number below it has at most twelve digits; the length limit in
// isGuestId relies on that.
constexpr uint64_t kGuestNumbers = 1'000'000'000'000ULL;  // Guest0 .. Guest999999999999

// Changes ASCII capitals only ('A' is 65, plus 32 gives 97, 'a'); other bytes, such as those of
// UTF-8 letters, stay as they are.
std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// "Guest" followed by a decimal number without leading zeros, below the guest space.
bool isGuestId(std::string_view id) {
    if (id.size() < 6 || id.size() > 5 + 12 || id.substr(0, 5) != "Guest") return false;
    std::string_view digits = id.substr(5);
    // A lone zero is fine, so "Guest0" passes while "Guest007" is refused; each number thus has a
    // single spelling.
    if (digits.size() > 1 && digits[0] == '0') return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string describe(const hv::AuthResult& r) {
    return std::string(hv::authErrorName(r.error)) + ": " + r.message;
}

}  // namespace

void HandoffQueue::enqueue(std::string marker) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(marker));
}

// Testing and clearing under one lock means that a marker put in meanwhile is either counted now
// or kept for the next call. The marker's text is dropped; only its presence counts.
bool HandoffQueue::takeAll() {
    std::lock_guard lock(mutex_);
    bool any = !items_.empty();
    items_.clear();
    return any;
}

size_t HandoffQueue::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

// Takes the mutex itself, so it must not be called while the caller holds it: std::mutex is not
// recursive.
void LoginCtrl::Handoff::addLog(hv::LogLevel level, std::string text) {
    std::lock_guard lock(mutex);
    log.push_back({level, std::move(text)});
}

LoginCtrl::LoginCtrl() : handoff_(std::make_shared<Handoff>()) {}

// A std::thread destroyed while still joinable ends the program, so the threads are joined here as
// well in case onDestroy has not run.
LoginCtrl::~LoginCtrl() {
    joinWorkThreads();
}

LoginCtrl* LoginCtrl::instance(hv::World& world) {
    return world.instance<LoginCtrl>().get();
}

std::string LoginCtrl::signedInId(hv::World& world) {
    if (auto* services = hv::Services::of(world))
        if (auto user = services->authentication().currentUser()) return user->email;
    const LoginCtrl* login = instance(world);
    // The email field also receives whatever is typed into the panel. It counts only if it has the
    // form of a guest id and equals the one stored on this device, so a typed "Guest5" gives an
    // empty result unless that is the stored id.
    if (!login || !isGuestId(login->email)) return {};
    return login->email == pref::GuestId.read(world.prefs()) ? login->email : std::string();
}

// Guards the fields that carry no lock, such as email and user. Before awake() has run,
// mainThread_ matches no running thread, so a call that early aborts too.
void LoginCtrl::assertMainThread(const char* where) const {
    if (std::this_thread::get_id() != mainThread_) {
        std::fprintf(stderr, "LoginCtrl::%s called off the main thread\n", where);
        std::abort();
    }
}

void LoginCtrl::awake() {
    mainThread_ = std::this_thread::get_id();
    if (LoginCtrl* live = instance(world()); live && live != this) {
        // The first component stays the live one. The flag turns this one's later callbacks into
        // no-ops and keeps onDestroy from clearing the live instance.
        duplicate_ = true;
        world().destroy(&gameObject());
        return;
    }
    world().setInstance(this);
}

void LoginCtrl::onEnable() {
    if (duplicate_) return;
    Display_Login_UI(true);
}

void LoginCtrl::start() {
    if (duplicate_) return;
    auto* services = hv::Services::of(world());
    // With no secret service only the e-mail can be remembered, so the e-mail alone switches it on.
    if (toggle && services) {
        // Where passwords can be kept, both an e-mail and a password must be stored to switch the
        // toggle on. It is set without notifying, because a listener that ran RememberMe now would
        // store the password field before a login has filled it.
        bool keepsPasswords = services->secretStore().available();
        if (!pref::email_text.read(world().prefs()).empty() &&
            (!keepsPasswords || !rememberedPassword().empty()))
            toggle->setIsOnWithoutNotify(true);
    }
    if (!services) {
        world().log().warning("LoginCtrl: no authentication service on this device");
        return;
    }
    auth = &services->authentication();
    subscription_ = auth->subscribeStateChanged([this] { AuthStateChanged(); });
    // Picks up a user who was signed in before the subscription. If the event has already reported
    // the same user, the comparison in AuthStateChanged makes this call do nothing.
    AuthStateChanged();
}

void LoginCtrl::onDestroy() {
    // Unsubscribing comes first because the subscribed callback holds a bare pointer to this
    // component. An id of 0 means that there is no subscription.
    if (auth && subscription_) auth->unsubscribeStateChanged(subscription_);
    subscription_ = 0;
    auth = nullptr;
    joinWorkThreads();
    if (!duplicate_ && instance(world()) == this) world().setInstance<LoginCtrl>(nullptr);
}

// Blocks until each request thread has returned. A joined thread is no longer joinable, so calling
// this from both onDestroy and the destructor does no harm.
void LoginCtrl::joinWorkThreads() {
    if (thread.joinable()) thread.join();
    for (auto& t : earlier_)
        if (t.joinable()) t.join();
    earlier_.clear();
}

std::string LoginCtrl::rememberedPassword() {
    auto* services = hv::Services::of(world());
    if (!services) return {};
    return services->secretStore().lookup(kRememberedPassword).value_or("");
}

// ---- requests ----

void LoginCtrl::OnClickLogin() {
    email = inputEmail ? inputEmail->text() : std::string();
    password = inputPassword ? inputPassword->text() : std::string();
    LoginUser();
}

void LoginCtrl::OnClickJoin() {
    email = inputEmail_sign ? inputEmail_sign->text() : std::string();
    password = inputPassword_sign ? inputPassword_sign->text() : std::string();
    display_Name = inputDisplayName_sign ? inputDisplayName_sign->text() : std::string();
    CreateUser();
}

void LoginCtrl::LoginUser() {
    startRequest(false);
}

void LoginCtrl::CreateUser() {
    signUpName_ = display_Name;
    // Kept in lower case because AuthStateChanged compares it with the service's spelling of the
    // address, which may differ in capitals. The match keeps the typed name from going to another
    // account.
    signUpEmail_ = lowered(email);
    startRequest(true);
}

void LoginCtrl::startRequest(bool signUp) {
    // Assigning to a std::thread that is still joinable ends the program, so the previous one is
    // moved aside. Joining it here instead would make the screen wait for the older request.
    if (thread.joinable()) earlier_.push_back(std::move(thread));
    // The work thread gets copies: the fields stay the main thread's.
    thread = std::thread([service = auth, h = handoff_, e = email, p = password, signUp] {
        if (!service) return;
        if (!signUp) {
            // The callback holds the Handoff by shared pointer and not the component, so it may
            // outlive the component.
            service->signInWithEmailAndPassword(e, p, [h](const hv::AuthResult& r) {
                // No exception may travel up into the service's thread, so one raised while the
                // answer is handled becomes a log line.
                try {
                    if (r.error != hv::AuthError::None || r.isFaulted()) {
                        h->addLog(hv::LogLevel::Error,
                                  "SignInWithEmailAndPasswordAsync encountered an error: " + describe(r));
                        h->queue_loginError.enqueue(std::string(kMarker));
                    } else if (r.isCanceled()) {
                        // A cancelled request queues no marker, so it leaves a log line and no
                        // change on the screen.
                        h->addLog(hv::LogLevel::Error, "SignInWithEmailAndPasswordAsync was canceled.");
                    } else if (r.isCompleted() && r.user) {
                        {
                            std::lock_guard lock(h->mutex);
                            // Pushed directly, since addLog would lock the mutex already held
                            // here.
                            h->log.push_back(
                                {hv::LogLevel::Info, "User signed in successfully: " + r.user->displayName +
                                                         " (" + r.user->userId + ")"});
                            h->email = r.user->email;
                            h->display_Name = r.user->displayName;
                        }
                        // The marker goes in after the fields are written and the lock is
                        // released. update() looks for the marker first, so once it sees one, the
                        // fields are already there.
                        h->queue.enqueue(std::string(kMarker));
                    }
                } catch (const std::exception& ex) {
                    h->addLog(hv::LogLevel::Error, std::string("sign-in answer: ") + ex.what());
                }
            });
        } else {
            service->createUserWithEmailAndPassword(e, p, [h](const hv::AuthResult& r) {
                try {
                    if (r.error != hv::AuthError::None || r.isFaulted()) {
                        h->addLog(hv::LogLevel::Error,
                                  "CreateUserWithEmailAndPasswordAsync encountered an error: " + describe(r));
                        h->queue_signError.enqueue(std::string(kMarker));
                    } else if (r.isCanceled()) {
                        h->addLog(hv::LogLevel::Info, "만들기 취소");
                    } else if (r.user) {
                        {
                            std::lock_guard lock(h->mutex);
                            h->user = r.user;
                        }
                        h->queue_sign.enqueue(std::string(kMarker));
                    }
                } catch (const std::exception& ex) {
                    h->addLog(hv::LogLevel::Error, std::string("sign-up answer: ") + ex.what());
                }
            });
        }
    });
}

// ---- the per-frame step ----

void LoginCtrl::update() {
    if (duplicate_) return;
    assertMainThread("update");
    std::vector<hv::LogLine> lines;
    {
        std::lock_guard lock(handoff_->mutex);
        // Swapping empties the shared list in one short step, and the lines are then written
        // without holding up the service's threads.
        lines.swap(handoff_->log);
    }
    for (auto& l : lines)
        world().log().write(l.level, l.text);

    // Several markers found in one frame are handled once, with the fields of the latest answer.
    // The four blocks run in a fixed order, so when more than one kind of answer is waiting, the
    // last block to run decides the message shown.
    if (handoff_->queue_sign.takeAll()) {
        {
            std::lock_guard lock(handoff_->mutex);
            if (handoff_->user) user = std::exchange(handoff_->user, std::nullopt);
        }
        if (user) email = user->email;
        // Has to be set before PopUpOn_Display, whose ProfileUpdate sends display_Name to the
        // service. The typed name is then cleared so that it serves this one account only.
        if (!signUpName_.empty()) display_Name = signUpName_;
        signUpName_.clear();
        signUpEmail_.clear();
        PopUpOn_Display("Sign Up. Succeed!");
    }
    if (handoff_->queue_signError.takeAll()) {
        if (message) message->setText(std::string(kSignUpError));
        if (messageUI) messageUI->setActive(true);
    }
    if (handoff_->queue.takeAll()) {
        {
            std::lock_guard lock(handoff_->mutex);
            // An answer arriving between takeAll and this lock has its fields taken now, and its
            // own marker finds them empty in the next frame. Empty fields therefore leave the
            // current values alone.
            if (handoff_->email) email = *std::exchange(handoff_->email, std::nullopt);
            if (handoff_->display_Name) display_Name = *std::exchange(handoff_->display_Name, std::nullopt);
        }
        pref::email_text.write(world().prefs(), email);
        pref::displayName_text.write(world().prefs(), display_Name);
        PopUpOn_Display("Login Success");
    }
    if (handoff_->queue_loginError.takeAll()) {
        if (message) message->setText(std::string(kLoginError));
        if (messageUI) messageUI->setActive(true);
    }
}

// ---- the change of user ----

void LoginCtrl::AuthStateChanged() {
    assertMainThread("AuthStateChanged");
    if (!auth) return;
    std::optional<hv::AuthUser> current = auth->currentUser();
    // Returning on an unchanged user keeps a repeated event from showing the pop-up and sending
    // the profile again.
    if (current == user) return;
    bool signedIn = current.has_value();
    // Logged before user is overwritten, because the id comes from the user who has just left.
    if (!signedIn && user) world().log().info("Signed out " + user->userId);
    user = current;
    if (signedIn) {
        world().log().info("Signed in " + user->userId);
        display_Name = user->displayName;
        email = user->email;
        // The account just made here: its name is the one typed, which the service does not know yet.
        if (display_Name.empty() && !signUpName_.empty() && lowered(email) == signUpEmail_)
            display_Name = signUpName_;
        world().log().info(email);
        PopUpOn_Display(std::string(kLoginSucceed));
    }
}

// ---- panels ----

void LoginCtrl::Display_Login_UI(bool isactive) {
    if (loginUP_UI) loginUP_UI->setActive(isactive);
    if (isactive) {
        if (toggle && toggle->isOn()) {
            if (inputEmail) inputEmail->setText(pref::email_text.read(world().prefs()));
            if (inputPassword) inputPassword->setText(rememberedPassword());
        }
    } else if (email.empty()) {
        ProfileUpdate();
        welcomeLine();
    }
}

void LoginCtrl::Display_SignUP_UI(bool isactive) {
    if (signUP_UI) signUP_UI->setActive(isactive);
}

void LoginCtrl::Display_LoginOut_UI(bool isactive) {
    if (gameObject().activeSelf()) {
        if (loginOut_UI) loginOut_UI->setActive(isactive);
    } else {
        gameObject().setActive(true);
    }
}

void LoginCtrl::MessageUI(bool isactive) {
    if (messageUI) messageUI->setActive(isactive);
}

void LoginCtrl::PopUpOn_Display(std::string messageText) {
    assertMainThread("PopUpOn_Display");
    try {
        // The text from AuthStateChanged opens the box only while AlreadyLogOn is false: the first
        // sign-in shows it and sets the flag, and the next one hides it. Other texts open it every
        // time, among them the similar "Login Success" from update().
        if (messageText != kLoginSucceed) {
            if (messageUI) messageUI->setActive(true);
        } else if (pref::AlreadyLogOn.read(world().prefs())) {
            if (messageUI) messageUI->setActive(false);
        } else {
            if (messageUI) messageUI->setActive(true);
            pref::AlreadyLogOn.write(world().prefs(), true);
        }
        if (message) message->setText(messageText);
        Display_Login_UI(false);
        if (signUP_UI) signUP_UI->setActive(false);
        // Runs before the welcome line because it may replace email with the guest id, which that
        // line then shows.
        ProfileUpdate();
        welcomeLine();
    } catch (const std::exception& ex) {
        world().log().error(std::string("일단 에러") + ex.what());
    }
}

void LoginCtrl::welcomeLine() {
    LobbyManager* lobby = LobbyManager::find(world());
    if (!lobby || !lobby->message_InfoText) return;
    // The rank is the text last stored under RakingNo; nothing is requested here.
    lobby->message_InfoText->setText("Welcome! " + email + "  Rank:<color=#ffff00>" +
                                     pref::RakingNo.read(world().prefs()) + "</color>   ");
}

void LoginCtrl::PopUpOn_Display_Fail(std::string) {
    world().log().info("로그인에러발생");
}

void LoginCtrl::GetErrorMessage(std::string) {
    world().log().info("로그인에러 OK ");
}

// ---- identity ----

std::string LoginCtrl::guestId() {
    std::string stored = pref::GuestId.read(world().prefs());
    // A well-formed stored id is reused, so the device keeps its guest identity between runs. A
    // missing or malformed one is replaced and stored below.
    if (isGuestId(stored)) return stored;
    if (!stored.empty()) world().log().warning("the stored guest id is malformed; a new one is drawn");
    // Drawn from the system's entropy, not the world's seeded generator: devices must not agree.
    std::random_device entropy;
    // Two draws fill the upper and lower halves of the 64-bit seed.
    std::mt19937_64 draw((static_cast<uint64_t>(entropy()) << 32) ^ entropy());
    // Both bounds are inclusive, hence the minus one. The largest result, "Guest999999999999", has
    // 17 characters and still passes isGuestId on the next run.
    std::uniform_int_distribution<uint64_t> number(0, kGuestNumbers - 1);
    std::string id = "Guest" + std::to_string(number(draw));
    pref::GuestId.write(world().prefs(), id);
    return id;
}

void LoginCtrl::ProfileUpdate() {
    assertMainThread("ProfileUpdate");
    if (auth && auth->currentUser()) {
        // The answer may come on another thread, so it only adds log lines to the Handoff. The
        // preferences below are written without waiting for it.
        auth->updateUserProfile(display_Name, [h = handoff_](const hv::AuthResult& r) {
            if (r.isCanceled())
                h->addLog(hv::LogLevel::Error, "UpdateUserProfileAsync was canceled.");
            else if (r.isFaulted())
                h->addLog(hv::LogLevel::Error, "UpdateUserProfileAsync encountered an error: " + describe(r));
            else
                h->addLog(hv::LogLevel::Info, "User profile updated successfully.");
        });
        pref::ID.write(world().prefs(), email);
        pref::NickName.write(world().prefs(), display_Name);
        return;
    }
    // With nobody signed in, the guest identity overwrites both fields, including an e-mail that
    // was typed but never accepted.
    email = guestId();
    display_Name = "Guest";
    pref::ID.write(world().prefs(), email);
    pref::NickName.write(world().prefs(), display_Name);
}

// ---- remember-me and the account panel ----

void LoginCtrl::RememberMe(bool) {
    auto* services = hv::Services::of(world());
    hv::SecretStore* secrets = services ? &services->secretStore() : nullptr;
    if (toggle && toggle->isOn()) {
        pref::email_text.write(world().prefs(), email);
        if (secrets && secrets->available()) {
            if (!secrets->store(kRememberedPassword, password))
                world().log().warning(
                    "the secret service refused the password; only the e-mail is remembered");
        } else {
            world().log().info("no secret service: only the e-mail is remembered");
        }
        world().log().info("이메일저장됨");
    } else {
        // The empty e-mail is what makes start() leave the toggle off next time.
        pref::email_text.write(world().prefs(), "");
        if (secrets) secrets->clear(kRememberedPassword);
        world().log().info("이메일저장 해제됨");
    }
}

void LoginCtrl::ChangeUser() {
    if (auth && auth->currentUser()) auth->signOut();
    Display_LoginOut_UI(false);
    Display_Login_UI(true);
    // Lets the next "Login Succeed" open the message box again. LogoutUser leaves this flag as it
    // is.
    pref::AlreadyLogOn.write(world().prefs(), false);
}

void LoginCtrl::LogoutUser() {
    if (auth) auth->signOut();
}

void LoginCtrl::reflect(hv::ClassBuilder<LoginCtrl>& c) {
    // The strings are the registered names and do not follow a renamed C++ member. The password
    // field is not registered.
    c.field("inputEmail", &LoginCtrl::inputEmail)
        .field("inputPassword", &LoginCtrl::inputPassword)
        .field("message", &LoginCtrl::message)
        .field("messageUI", &LoginCtrl::messageUI)
        .field("inputEmail_sign", &LoginCtrl::inputEmail_sign)
        .field("inputPassword_sign", &LoginCtrl::inputPassword_sign)
        .field("inputDisplayName_sign", &LoginCtrl::inputDisplayName_sign)
        .field("email", &LoginCtrl::email)
        .field("display_Name", &LoginCtrl::display_Name)
        .field("toggle", &LoginCtrl::toggle)
        .field("signUP_UI", &LoginCtrl::signUP_UI)
        .field("loginUP_UI", &LoginCtrl::loginUP_UI)
        .field("loginOut_UI", &LoginCtrl::loginOut_UI)
        .method("OnClickLogin", &LoginCtrl::OnClickLogin)
        .method("OnClickJoin", &LoginCtrl::OnClickJoin)
        .method("LoginUser", &LoginCtrl::LoginUser)
        .method("CreateUser", &LoginCtrl::CreateUser)
        .method("RememberMe", &LoginCtrl::RememberMe)
        .method("ChangeUser", &LoginCtrl::ChangeUser)
        .method("LogoutUser", &LoginCtrl::LogoutUser)
        .method("Display_Login_UI", &LoginCtrl::Display_Login_UI)
        .method("Display_SignUP_UI", &LoginCtrl::Display_SignUP_UI)
        .method("Display_LoginOut_UI", &LoginCtrl::Display_LoginOut_UI)
        .method("MessageUI", &LoginCtrl::MessageUI)
        .method("PopUpOn_Display", &LoginCtrl::PopUpOn_Display)
        .method("ProfileUpdate", &LoginCtrl::ProfileUpdate)
        .method("AuthStateChanged", &LoginCtrl::AuthStateChanged);
}

}  // namespace game
