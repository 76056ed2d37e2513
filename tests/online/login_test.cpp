// The login screen of the lobby against the in-process accounts: requests through the work threads
// and the hand-off queues, the messages the per-frame step shows, the sign-in restored at the next
// start, the guest identity, remember-me with and without a secret service, and the start-up's
// version check and loading bar.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "lobby/LobbyManager.h"
#include "online/LoadingBarCtrl.h"
#include "online/LoginCtrl.h"
#include "online/VersionCheckCtrl.h"
#include "platform/core/AtomicFile.h"
#include "platform/services/Services.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "rules/GameNames.h"
#include "support/Devices.h"

namespace game {
namespace {

// The tests type into the login component, press its buttons and then step frames, because a
// request is answered on a service thread and shows on screen only once the per-frame step has
// taken it from the hand-off queue. A check on a request's result therefore waits for a message,
// preference or log line. Preferences and accounts live in a folder that outlasts a device's
// world, which is how a restart finds them again. The version check and the loading bar are driven
// through the same lobby scene. This text is the same for every failed sign-in; only the log tells
// the causes apart.
constexpr std::string_view kLoginError = "Login error!\nPlease check your email or password";
constexpr std::string_view kSignUpError =
    "Sign Up error!\nThe email already exists or is in the wrong format.";
// One frame at 30 frames per second, the step used everywhere but in the loading bar's test.
constexpr float kFrame = 1.0f / 30;

struct Login : hv::test::Devices {
    const std::filesystem::path assets = std::filesystem::path(HALVICOR_SOURCE_DIR) / "assets";

    // A device with the lobby open and its login screen started (the first lobby of the run).
    hv::World& open(const std::string& name) {
        // Uses the device's name for its data, so opening the same name again finds what was
        // stored before.
        hv::World& w = addDevice(gameRegistry(), name, assets);
        w.loadSceneNow(scene::Lobby);
        // Lets the scene's components start; the accessors below dereference the login component
        // and need it to exist.
        frames(20, kFrame);
        // An expectation and not an assertion, since gtest's fatal checks work only in functions
        // returning void.
        EXPECT_NE(LoginCtrl::instance(w), nullptr);
        return w;
    }
    // The device's next start: the app quits, and the same data folder opens the lobby again.
    hv::World& restart(const std::string& name) {
        for (auto it = worlds.begin(); it != worlds.end(); ++it)
            if ((*it)->deviceName() == name) {
                (*it)->quit();
                worlds.erase(it);
                // Leaves the loop at once, because erasing has made the iterator invalid.
                break;
            }
        return open(name);
    }
    static LoginCtrl& login(hv::World& w) { return *LoginCtrl::instance(w); }
    static std::string messageText(hv::World& w) { return login(w).message->text(); }
    static bool messageShown(hv::World& w) { return login(w).messageUI->activeSelf(); }
    static std::string welcome(hv::World& w) { return LobbyManager::find(w)->message_InfoText->text(); }
    static std::string pref(hv::World& w, std::string_view key) { return w.prefs().getString(key, "<none>"); }
    static bool logHas(hv::World& w, std::string_view text) { return w.log().contains(text); }

    // Frames (with real time passing for the service's threads) until `done` holds; bounded.
    template <class P>
    bool frameUntil(P done) {
        // At 2 ms a round the wait lasts at least 6 seconds of real time before it gives up, and
        // 100 seconds of game time.
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            // Stepping frames moves only the game's clock; the service's threads need real time to
            // finish.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            frames(1, kFrame);
        }
        // Asks once more, as the last frame may have brought the result after the last check.
        return done();
    }
    // A text left over from an earlier step matches at once, so a test that expects the same
    // message twice has to clear it in between.
    bool messageBecomes(hv::World& w, std::string_view text) {
        return frameUntil([&] { return messageText(w) == text; });
    }

    static void signUpTyped(hv::World& w, const std::string& email, const std::string& password,
                            const std::string& name) {
        LoginCtrl& l = login(w);
        l.inputEmail_sign->setText(email);
        l.inputPassword_sign->setText(password);
        l.inputDisplayName_sign->setText(name);
        // Only starts the request; the caller has to step frames to see its outcome.
        l.OnClickJoin();
    }
    static void signInTyped(hv::World& w, const std::string& email, const std::string& password) {
        LoginCtrl& l = login(w);
        l.inputEmail->setText(email);
        l.inputPassword->setText(password);
        l.OnClickLogin();
    }
    // The default rank is what the line shows while no rank is stored. The colour tags and the
    // trailing spaces belong to the expected text.
    std::string welcomeFor(const std::string& id, const std::string& rank = "999th") {
        return "Welcome! " + id + "  Rank:<color=#ffff00>" + rank + "</color>   ";
    }
};

TEST_F(Login, SignUpThenSignInThroughTheQueues) {
    hv::World& a = open("A");
    ASSERT_TRUE(login(a).loginUP_UI->activeSelf());
    signUpTyped(a, "liu@example.com", "peach-garden", "Xuande");
    ASSERT_TRUE(messageBecomes(a, "Sign Up. Succeed!"));
    EXPECT_TRUE(messageShown(a));
    EXPECT_FALSE(login(a).signUP_UI->activeSelf());
    // Signing up also signs the user in, so the login panel closes without a second press.
    EXPECT_FALSE(login(a).loginUP_UI->activeSelf());
    EXPECT_EQ(welcome(a), welcomeFor("liu@example.com"));
    EXPECT_EQ(pref(a, pref::key::ID), "liu@example.com");
    // The name typed at sign-up is the one published, whichever came first: the change of user or
    // the sign-up's answer.
    EXPECT_EQ(pref(a, pref::key::NickName), "Xuande");
    EXPECT_EQ(pref(a, pref::key::AlreadyLogOn), "true");
    // The name is published by a further request that may end after the message has appeared, so
    // it gets its own wait.
    ASSERT_TRUE(frameUntil([&] { return logHas(a, "User profile updated successfully."); }));

    // Signing out changes nothing on the screen and keeps the identity in the fields.
    login(a).LogoutUser();
    frames(2, kFrame);
    EXPECT_TRUE(logHas(a, "Signed out "));
    EXPECT_EQ(welcome(a), welcomeFor("liu@example.com"));
    EXPECT_EQ(login(a).email, "liu@example.com");

    // Signing out did not reopen the panel, so the test opens it before typing.
    login(a).Display_Login_UI(true);
    signInTyped(a, "liu@example.com", "peach-garden");
    ASSERT_TRUE(messageBecomes(a, "Login Success"));
    EXPECT_TRUE(messageShown(a));
    EXPECT_EQ(pref(a, pref::key::email_text), "liu@example.com");
    // Only e-mail and password were typed this time; the name is the one given at sign-up.
    EXPECT_EQ(pref(a, pref::key::displayName_text), "Xuande");
    EXPECT_TRUE(logHas(a, "User signed in successfully: Xuande ("));
    EXPECT_FALSE(login(a).loginUP_UI->activeSelf());
}

TEST_F(Login, EveryFailureShowsOneMessageAndLogsItsOwnCause) {
    hv::World& a = open("A");
    signUpTyped(a, "taken@example.com", "secret-one", "Taken");
    ASSERT_TRUE(messageBecomes(a, "Sign Up. Succeed!"));
    // The account must exist for the wrong-password and existing-e-mail cases, yet nobody may be
    // signed in, as each case ends by checking that there is no current user.
    login(a).LogoutUser();
    struct Case {
        const char* what;
        bool signUp;
        const char* email;
        const char* password;
        std::string_view message;
        const char* logged;
    };
    // Three causes for each of the two forms: whatever went wrong, the player sees the form's
    // single text, and the cause's name is found in the log.
    const Case cases[] = {
        {"wrong password", false, "taken@example.com", "secret-two", kLoginError, "WrongPassword"},
        {"unknown e-mail", false, "nobody@example.com", "secret-one", kLoginError, "UserNotFound"},
        {"malformed e-mail", false, "taken.example.com", "secret-one", kLoginError, "InvalidEmail"},
        {"existing e-mail", true, "taken@example.com", "secret-one", kSignUpError, "EmailAlreadyInUse"},
        {"short password", true, "short@example.com", "12345", kSignUpError, "WeakPassword"},
        {"malformed e-mail at sign-up", true, "short@", "secret-one", kSignUpError, "InvalidEmail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        login(a).MessageUI(false);
        // Neighbouring cases expect the same text, so without clearing it the wait below would end
        // on the previous case's message.
        login(a).message->setText("");
        login(a).Display_Login_UI(true);
        if (c.signUp)
            signUpTyped(a, c.email, c.password, "Name");
        else
            signInTyped(a, c.email, c.password);
        ASSERT_TRUE(messageBecomes(a, c.message));
        EXPECT_TRUE(messageShown(a));
        // Holds for a failed sign-up too, so the player can correct the input and try again.
        EXPECT_TRUE(login(a).loginUP_UI->activeSelf()) << "the login panel stays open";
        EXPECT_TRUE(logHas(a, c.logged));
        EXPECT_FALSE(hv::Services::of(a)->authentication().currentUser());
    }
}

TEST_F(Login, SuccessAndFailureInOneStepEndOnTheFailure) {
    hv::World& a = open("A");
    auto& h = *login(a).handoff();
    {
        // The two strings are shared with the service's threads, so they are written under the
        // lock, which is released at the end of the block, before the frame that uses them.
        std::lock_guard lock(h.mutex);
        h.email = "both@example.com";
        h.display_Name = "Both";
    }
    // Two successes and one failure wait together, and a single frame has to empty both queues.
    h.queue.enqueue("test");
    h.queue.enqueue("test");
    h.queue_loginError.enqueue("test");
    frames(1, kFrame);
    // The failure is shown last and so replaces the success text, but the success has still been
    // handled: its e-mail is in the preferences.
    EXPECT_EQ(messageText(a), kLoginError);
    EXPECT_TRUE(messageShown(a));
    EXPECT_EQ(pref(a, pref::key::email_text), "both@example.com");
    EXPECT_EQ(h.queue.size(), 0u);
    EXPECT_EQ(h.queue_loginError.size(), 0u);
}

TEST_F(Login, TheNextStartRestoresTheUserSilentlyAndChangeUserAnnouncesAgain) {
    hv::World& first = open("A");
    signUpTyped(first, "cao@example.com", "wei-kingdom", "Mengde");
    ASSERT_TRUE(messageBecomes(first, "Sign Up. Succeed!"));
    // The app must not quit before the name has reached the account, or the next start could
    // restore the user without it.
    ASSERT_TRUE(frameUntil([&] { return logHas(first, "User profile updated successfully."); }));

    hv::World& a = restart("A");
    // Signed in with no press: the login panel hidden, the welcome line written, no message.
    EXPECT_TRUE(logHas(a, "Signed in "));
    EXPECT_EQ(login(a).email, "cao@example.com");
    EXPECT_EQ(login(a).display_Name, "Mengde");
    EXPECT_FALSE(login(a).loginUP_UI->activeSelf());
    EXPECT_EQ(welcome(a), welcomeFor("cao@example.com"));
    // The text is written although the message panel stays hidden, and it differs from the "Login
    // Success" of a typed sign-in.
    EXPECT_EQ(messageText(a), "Login Succeed");
    EXPECT_FALSE(messageShown(a));
    EXPECT_EQ(pref(a, pref::key::AlreadyLogOn), "true");

    // Signs out, brings the login panel back and resets the stored flag, so the next sign-in is
    // announced as a first one.
    login(a).ChangeUser();
    EXPECT_EQ(pref(a, pref::key::AlreadyLogOn), "false");
    EXPECT_TRUE(login(a).loginUP_UI->activeSelf());
    EXPECT_FALSE(login(a).loginOut_UI->activeSelf());
    EXPECT_FALSE(hv::Services::of(a)->authentication().currentUser());
    // Lets the change of user settle before the next sign-in is started.
    frames(2, kFrame);
    signInTyped(a, "cao@example.com", "wei-kingdom");
    // The change of user announces the sign-in again, then the login's own message follows.
    ASSERT_TRUE(frameUntil([&] { return pref(a, pref::key::AlreadyLogOn) == "true"; }));
    ASSERT_TRUE(messageBecomes(a, "Login Success"));
    EXPECT_TRUE(messageShown(a));
}

TEST_F(Login, AGuestIdIsDrawnOncePerDeviceFromALargeSpaceAndReused) {
    hv::World& a = open("A");
    hv::World& b = open("B");
    // Closing the panel with nobody signed in is what makes the device a guest.
    login(a).Display_Login_UI(false);
    login(b).Display_Login_UI(false);
    // Copied, because the field is cleared further down and the id is compared again after that.
    const std::string id = login(a).email;
    // Allows 0 or a number of up to twelve digits without a leading zero, so each id has just one
    // spelling.
    const std::regex guest("Guest(0|[1-9][0-9]{0,11})");
    EXPECT_TRUE(std::regex_match(id, guest)) << id;
    EXPECT_EQ(pref(a, pref::key::ID), id);
    EXPECT_EQ(pref(a, pref::key::NickName), "Guest");
    EXPECT_EQ(login(a).display_Name, "Guest");
    EXPECT_EQ(welcome(a), welcomeFor(id));
    EXPECT_NE(login(b).email, id) << "two devices draw apart";

    // Reused by later profile updates and by the next start.
    login(a).email.clear();
    login(a).ProfileUpdate();
    EXPECT_EQ(login(a).email, id);
    hv::World& again = restart("A");
    login(again).Display_Login_UI(false);
    EXPECT_EQ(login(again).email, id);

    // A stored id that is not one is replaced.
    for (const char* bad : {"Guest12x", "Guest", "Guest0123", "Guest1234567890123", "Player7"}) {
        again.prefs().setString(pref::key::GuestId, bad);
        login(again).email.clear();
        login(again).ProfileUpdate();
        EXPECT_TRUE(std::regex_match(login(again).email, guest)) << bad << " gave " << login(again).email;
    }
    // A rank stored by the leaderboard shows in the line.
    again.prefs().setString(pref::key::RakingNo, "12th");
    // Cleared again so that closing the panel builds the line from the guest id of the last round
    // and the rank stored above.
    login(again).email.clear();
    login(again).Display_Login_UI(false);
    EXPECT_EQ(welcome(again), welcomeFor(login(again).email, "12th"));
}

// Every file under `root` that holds `needle`.
std::vector<std::string> filesHolding(const std::filesystem::path& root, const std::string& needle) {
    std::vector<std::string> out;
    // Reads each file whole and searches its raw bytes, so databases are covered as well as text
    // files. The order of the results is unspecified; callers compare with an empty list.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file() && hv::readWholeFile(e.path()).bytes.find(needle) != std::string::npos)
            out.push_back(e.path().string());
    return out;
}

TEST_F(Login, RememberMeWithoutASecretServiceKeepsTheEmailOnly) {
    const std::string password = "never-on-disk-7";
    hv::World& a = open("A");
    // The test rests on this: with a usable store the password could be kept, and the empty field
    // checked below would prove nothing.
    ASSERT_FALSE(hv::Services::of(a)->secretStore().available());
    signUpTyped(a, "zhao@example.com", password, "Zilong");
    ASSERT_TRUE(messageBecomes(a, "Sign Up. Succeed!"));
    // Setting the toggle from code runs the same handler as a tap, which stores the e-mail and
    // logs that it did.
    login(a).toggle->setIsOn(true);
    EXPECT_TRUE(logHas(a, "이메일저장됨"));
    EXPECT_EQ(pref(a, pref::key::email_text), "zhao@example.com");
    frames(2, kFrame);

    hv::World& next = restart("A");
    frames(2, kFrame);
    EXPECT_TRUE(login(next).toggle->isOn());
    login(next).ChangeUser();
    EXPECT_EQ(login(next).inputEmail->text(), "zhao@example.com");
    EXPECT_EQ(login(next).inputPassword->text(), "");
    frames(2, kFrame);
    // The data and configuration folders of every device, and the services' databases.
    EXPECT_EQ(filesHolding(folder.path(), password), std::vector<std::string>{});

    login(next).toggle->setIsOn(false);
    EXPECT_TRUE(logHas(next, "이메일저장 해제됨"));
    EXPECT_EQ(pref(next, pref::key::email_text), "");
}

TEST_F(Login, RememberMeWithASecretServiceKeepsThePasswordThere) {
    hv::World& a = open("A");
    // Has to be in place before the toggle is set, which is when the password is handed over. This
    // store keeps it in memory, so the search of the folder must find nothing.
    hv::Services::of(a)->setSecretStore(std::make_unique<hv::MemorySecretStore>());
    signInTyped(a, "nobody@example.com", "remembered-1");
    // The sign-in fails, as there is no such account; remember-me keeps what was typed, whether or
    // not it was accepted.
    ASSERT_TRUE(messageBecomes(a, kLoginError));
    login(a).toggle->setIsOn(true);
    EXPECT_EQ(hv::Services::of(a)->secretStore().lookup(LoginCtrl::kRememberedPassword), "remembered-1");
    EXPECT_EQ(filesHolding(folder.path(), "remembered-1"), std::vector<std::string>{});
    login(a).Display_Login_UI(true);
    EXPECT_EQ(login(a).inputPassword->text(), "remembered-1");
    login(a).toggle->setIsOn(false);
    // Switching the toggle off removes the secret, so the lookup comes back without a value.
    EXPECT_FALSE(hv::Services::of(a)->secretStore().lookup(LoginCtrl::kRememberedPassword));
}

TEST_F(Login, OneLiveLoginComponent) {
    hv::World& a = open("A");
    LoginCtrl* live = LoginCtrl::instance(a);
    hv::Ref<hv::GameObject> copy(a.instantiate(live->gameObject()));
    // Shows that the copy did exist, so the empty reference after the frame means it was destroyed
    // and not that copying failed.
    ASSERT_TRUE(copy);
    frames(1, kFrame);
    EXPECT_FALSE(copy) << "the second login object is destroyed";
    EXPECT_EQ(LoginCtrl::instance(a), live);
    // Once the lobby that held it is gone, a new lobby's login component is the live one.
    hv::Ref<LoginCtrl> first(live);
    a.loadSceneNow(scene::Lobby);
    frames(1, kFrame);
    EXPECT_FALSE(first);
    ASSERT_NE(LoginCtrl::instance(a), nullptr);
    // A bare pointer could still name the destroyed component; wrapping it in a reference checks
    // that it is live.
    EXPECT_TRUE(hv::Ref<LoginCtrl>(LoginCtrl::instance(a)));
}

TEST_F(Login, TheVersionCheckKeepsTheRemoteValueAndNamesACachedOne) {
    ASSERT_TRUE(
        hv::writeFileAtomically(folder.path() / hv::FileRemoteConfig::kOperatorFile,
                                std::string(R"({")") + std::string(config::LatestVersion) + R"(":"1.7.0"})"));
    hv::World& a = open("A");
    auto* check = a.findObjectOfType<VersionCheckCtrl>(true);
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(frameUntil([&] { return check->isLoaded; }));
    EXPECT_EQ(check->latsetVersion, "1.7.0");
    EXPECT_TRUE(logHas(a, "원격데이터 로드"));
    EXPECT_TRUE(logHas(a, "Reomote Load Test:1.7.0"));
    EXPECT_EQ(hv::Services::of(a)->remoteConfig().getString(config::LatestVersion), "1.7.0");

    // With the file gone the next fetch has nothing to read, which leaves only the value the
    // device cached in its first run.
    std::filesystem::remove(folder.path() / hv::FileRemoteConfig::kOperatorFile);
    hv::World& next = restart("A");
    // The cached value is the one held before the fetch answers; the answer names the cache only.
    EXPECT_TRUE(logHas(next, "Awake Load Test:1.7.0"));
    auto* again = next.findObjectOfType<VersionCheckCtrl>(true);
    ASSERT_TRUE(frameUntil([&] { return logHas(next, "캐시된 데이터로드"); }));
    // A cached answer does not count as loaded, and the version field stays empty although the
    // cached value was logged at start.
    EXPECT_FALSE(again->isLoaded);
    EXPECT_EQ(again->latsetVersion, "");
}

TEST_F(Login, TheLoadingBarCountsInSinglePrecision) {
    hv::World& a = open("A");
    auto* bar = a.findObjectOfType<LoadingBarCtrl>(true);
    ASSERT_NE(bar, nullptr);
    // Each entry is the time counted so far as a share of 3 seconds, cut to a whole percent: step
    // 1 gives 0.1 / 3, shown as 3. At steps 24, 27 and 30 the single-precision sum falls just
    // short of 2.4, 2.7 and 3.0, so 79, 89 and 99 appear where exact sums would give 80, 90 and
    // 100.
    const int shown[] = {3,  6,  10, 13, 16, 20, 23, 26, 30, 33, 36, 40, 43, 46, 50,  53,
                         56, 60, 63, 66, 70, 73, 76, 79, 83, 86, 89, 93, 96, 99, 100, 100};
    bar->gameObject().setActive(true);
    for (size_t step = 0; step < std::size(shown); ++step) {
        // Read before the frame is stepped, so switching the bar on has already counted the first
        // tenth of a second.
        EXPECT_EQ(bar->textpercentile->text(), "Loading..." + std::to_string(shown[step]) + "%")
            << "step " << step + 1;
        frames(1, 0.1f);
    }
    // More than 3 seconds have been stepped by now, so this also shows that the count stops at the
    // slider's maximum.
    EXPECT_FLOAT_EQ(bar->startTime, 3.0f);
    EXPECT_FLOAT_EQ(bar->slider->value(), 3.0f);
    EXPECT_FLOAT_EQ(bar->slider->maxValue(), 3.0f);
    // Enabled again, it is full at once.
    bar->gameObject().setActive(false);
    // Switching off does not reset the count, so the bar resumes at its end.
    bar->gameObject().setActive(true);
    EXPECT_EQ(bar->textpercentile->text(), "Loading...100%");
}

}  // namespace
}  // namespace game
