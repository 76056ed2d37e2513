/*
 * Keeps the platform sign-in button in one of three states: hidden, shown but disabled, or shown
 * and clickable. Each Setup method picks a state and setButton applies it. start() chooses by
 * hasPlatformAccountManager, and a press of the button passes through the disabled state into the
 * sign-in.
 */
#include "online/MainMenu.h"

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Button.h"

namespace game {

void MainMenu::start() {
    InitializeLoginMenu();
}

void MainMenu::setButton(bool shown, bool enabled) {
    // Without a button assigned, every state change is a no-op, so the callers need no check of
    // their own.
    if (!LoginMenu) return;
    LoginMenu->gameObject().setActive(shown);
    LoginMenu->setInteractable(enabled);
}

void MainMenu::InitializeLoginMenu() {
    if (!hasPlatformAccountManager) {
        SetupLoginMenuForUnsupportedPlatform();
        return;
    }
    SetupLoginMenuForPlatformSignIn();
}

void MainMenu::PlatformSignInButtonPressed() {
    // Must come before the sign-in: SignInWithPlatform may hide the button, and setting this state
    // afterwards would show it again.
    SetupLoginMenuForSignInUnderWay();
    SignInWithPlatform();
}

void MainMenu::SignInWithPlatform() {
    if (!hasPlatformAccountManager) {
        world().log().warning("this platform has no account sign-in of its own");
        SetupLoginMenuForUnsupportedPlatform();
    }
}

void MainMenu::SetupLoginMenuForSignInUnderWay() {
    setButton(true, false);
}
void MainMenu::SetupLoginMenuForCheckingCredentials() {
    setButton(true, false);
}
void MainMenu::SetupLoginMenuForQuickLoginAttempt() {
    setButton(true, false);
}
void MainMenu::SetupLoginMenuForPlatformSignIn() {
    setButton(true, true);
}
void MainMenu::SetupLoginMenuForUnsupportedPlatform() {
    // Disabled as well as hidden, so activating the object alone does not make it clickable.
    setButton(false, false);
}

void MainMenu::reflect(hv::ClassBuilder<MainMenu>& c) {
    c.field("LoginMenu", &MainMenu::LoginMenu)
        .field("IsLoginSuccess", &MainMenu::IsLoginSuccess)
        .field("IsLoginDone", &MainMenu::IsLoginDone)
        .method("PlatformSignInButtonPressed", &MainMenu::PlatformSignInButtonPressed)
        .method("InitializeLoginMenu", &MainMenu::InitializeLoginMenu)
        .method("SetupLoginMenuForSignInUnderWay", &MainMenu::SetupLoginMenuForSignInUnderWay)
        .method("SetupLoginMenuForCheckingCredentials", &MainMenu::SetupLoginMenuForCheckingCredentials)
        .method("SetupLoginMenuForQuickLoginAttempt", &MainMenu::SetupLoginMenuForQuickLoginAttempt)
        .method("SetupLoginMenuForPlatformSignIn", &MainMenu::SetupLoginMenuForPlatformSignIn)
        .method("SetupLoginMenuForUnsupportedPlatform", &MainMenu::SetupLoginMenuForUnsupportedPlatform);
}

}  // namespace game
