/*
 * Passes account requests to the account store and shapes the results into the answers an
 * authority gives. A sign-up or sign-in goes through withSession, which starts a session for the
 * user; the token in that answer is what resume, end and rename take afterwards. Exceptions from
 * the store's session calls are caught here and come back as answers or error text.
 */
#include "platform/services/LocalAccounts.h"

namespace hv {

// A good answer may still carry an empty token: when newSession throws, error stays None and only
// the message tells of it.
AccountAnswer LocalAccounts::withSession(AccountStore::Answer answer) {
    AccountAnswer out{answer.error, std::move(answer.message), std::move(answer.user), {}};
    if (out.error != AuthError::None || !out.user) return out;
    try {
        out.token = store_->newSession(out.user->userId);
    } catch (const std::exception& e) {
        // Signed in for this run; the next start asks again.
        out.message = std::string("the session could not be kept: ") + e.what();
    }
    return out;
}

AccountAnswer LocalAccounts::signUp(std::string_view email, std::string_view password) {
    return withSession(store_->createAccount(email, password));
}

AccountAnswer LocalAccounts::signIn(std::string_view email, std::string_view password) {
    return withSession(store_->verify(email, password));
}

AccountAnswer LocalAccounts::resume(std::string_view token) {
    try {
        std::optional<AuthUser> user = store_->userForSession(token);
        if (!user) return {AuthError::NoSignedInUser, "the session is unknown, expired or ended", {}, {}};
        return {AuthError::None, {}, std::move(user), std::string(token)};
    } catch (const std::exception& e) {
        return {AuthError::Storage, e.what(), {}, {}};
    }
}

bool LocalAccounts::end(std::string_view token, std::string& error) {
    try {
        store_->endSession(token);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// The token is resolved first, so a token that resume refuses changes no name. The session goes
// on, and the caller gets the same token back.
AccountAnswer LocalAccounts::rename(std::string_view token, std::string_view displayName) {
    AccountAnswer who = resume(token);
    if (who.error != AuthError::None) return who;
    AccountStore::Answer a = store_->setDisplayName(who.user->userId, displayName);
    return {a.error, std::move(a.message), std::move(a.user), std::string(token)};
}

}  // namespace hv
