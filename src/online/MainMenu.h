// The sign-in with the platform's own account. The desktop has no such account, so the component
// takes its unsupported-platform path when it starts: the platform sign-in button is hidden and
// disabled, and the sign-in operations leave it so.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class Button;
}

namespace game {

class MainMenu : public hv::Behaviour {
public:
    // The platform's account manager; the desktop has none.
    bool hasPlatformAccountManager = false;
    std::string IdToken;
    std::string AuthCode;
    std::string RawNonce;
    std::string Nonce;
    bool IsLoginSuccess = false;
    bool IsLoginDone = false;
    // The holder of the platform sign-in button: shown is its object's state, enabled its
    // interactable flag.
    hv::Ref<hv::Button> LoginMenu;

    void start() override;

    void PlatformSignInButtonPressed();
    void SignInWithPlatform();
    void InitializeLoginMenu();
    void SetupLoginMenuForSignInUnderWay();
    void SetupLoginMenuForCheckingCredentials();
    void SetupLoginMenuForQuickLoginAttempt();
    void SetupLoginMenuForPlatformSignIn();
    void SetupLoginMenuForUnsupportedPlatform();

    static void reflect(hv::ClassBuilder<MainMenu>& c);

private:
    void setButton(bool shown, bool enabled);
};

}  // namespace game
