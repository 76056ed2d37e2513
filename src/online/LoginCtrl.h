// The e-mail and password login screen on the scene object "LoginObj": its panels, the requests to
// the authentication service, the hand-over of the service's answers to the screen, the guest
// identity and the lobby's welcome line.
//
// Requests are sent from a work thread each and answered on the service's threads. Those answers
// never touch the screen: they write the answer's fields under a lock and then put a marker into
// one of four hand-off queues, which the per-frame step on the main thread empties in a fixed order.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/services/Authentication.h"

namespace hv {
class GameObject;
class InputField;
class Text;
class Toggle;
}  // namespace hv

namespace game {

// A queue of marker strings used from two threads, guarded by its own lock.
class HandoffQueue {
public:
    void enqueue(std::string marker);
    // Empties the queue; true when it held anything.
    bool takeAll();
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::string> items_;
};

class LoginCtrl : public hv::Behaviour {
public:
    // The name of the remembered password in the secret store.
    static constexpr std::string_view kRememberedPassword = "password_text";
    static constexpr std::string_view kMarker = "test";

    LoginCtrl();
    ~LoginCtrl() override;

    // The single live login component of the world (`_instance`).
    static LoginCtrl* instance(hv::World& world);
    // The id the chat and the ranking view speak for: the e-mail of the user the authentication
    // service has signed in; with nobody signed in, the device's guest id once the login has made
    // it; else empty. An e-mail typed into the login panel is never it until the service vouches.
    static std::string signedInId(hv::World& world);

    hv::Ref<hv::InputField> inputEmail;
    hv::Ref<hv::InputField> inputPassword;
    hv::Ref<hv::Text> message;
    hv::Ref<hv::GameObject> messageUI;
    hv::Ref<hv::InputField> inputEmail_sign;
    hv::Ref<hv::InputField> inputPassword_sign;
    hv::Ref<hv::InputField> inputDisplayName_sign;
    std::string email;
    std::string password;
    std::string display_Name;
    hv::AuthenticationService* auth = nullptr;
    std::optional<hv::AuthUser> user;
    hv::Ref<hv::Toggle> toggle;
    hv::Ref<hv::GameObject> signUP_UI;
    hv::Ref<hv::GameObject> loginUP_UI;
    hv::Ref<hv::GameObject> loginOut_UI;

    // What the service's threads hand to the main thread: the four queues, and the answer's fields
    // with the log lines, written before a marker is put. Shared with the pending answers, so an
    // answer that arrives after the component is gone writes into this and nothing else.
    struct Handoff {
        HandoffQueue queue;             // login succeeded
        HandoffQueue queue_loginError;  // login failed
        HandoffQueue queue_sign;        // sign-up succeeded
        HandoffQueue queue_signError;   // sign-up failed

        std::mutex mutex;  // guards the fields below
        std::optional<std::string> email;
        std::optional<std::string> display_Name;
        std::optional<hv::AuthUser> user;
        std::vector<hv::LogLine> log;

        void addLog(hv::LogLevel level, std::string text);
    };
    const std::shared_ptr<Handoff>& handoff() const { return handoff_; }

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void OnClickLogin();
    void OnClickJoin();
    void LoginUser();
    void CreateUser();
    void RememberMe(bool isactive);
    void ChangeUser();
    void LogoutUser();
    void Display_Login_UI(bool isactive);
    void Display_SignUP_UI(bool isactive);
    void Display_LoginOut_UI(bool isactive);
    void MessageUI(bool isactive);
    void PopUpOn_Display(std::string messageText);
    void PopUpOn_Display_Fail(std::string messageText);
    void GetErrorMessage(std::string error);
    void ProfileUpdate();
    void AuthStateChanged();

    // Waits for the work threads started so far (tests; the destroy step does it too).
    void joinWorkThreads();

    static void reflect(hv::ClassBuilder<LoginCtrl>& c);

private:
    void startRequest(bool signUp);
    void assertMainThread(const char* where) const;
    std::string rememberedPassword();
    void welcomeLine();
    std::string guestId();

    std::shared_ptr<Handoff> handoff_;
    std::thread thread;                 // the work thread of the latest request
    std::vector<std::thread> earlier_;  // those of earlier requests, joined when the component goes
    std::thread::id mainThread_;
    int32_t subscription_ = 0;
    bool duplicate_ = false;
    // The display name typed in the sign-up panel, published for the account it creates even when
    // the change-of-user event (with the service's still empty name) comes first.
    std::string signUpName_;
    std::string signUpEmail_;
};

}  // namespace game
