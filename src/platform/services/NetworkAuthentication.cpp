/*
 * Carries out each account operation as one request and one reply on the shared connection. The
 * public methods choose only the request kind and the order of its fields; ask() makes the round
 * trip, checks the reply and turns it into an AccountAnswer. A failed call and a malformed reply
 * both come back as AuthError::Storage, so callers have a single result to examine.
 */
#include "platform/services/NetworkAuthentication.h"

namespace hv {

using net::ServiceKind;

namespace {

// The errors a server may answer with; anything else from the wire is refused.
bool knownError(int64_t code) {
    return code >= static_cast<int64_t>(AuthError::None) && code <= static_cast<int64_t>(AuthError::Storage);
}

}  // namespace

AccountAnswer NetworkAccounts::ask(ServiceKind kind, std::vector<net::ServiceField> fields) {
    net::ServiceMessage request;
    request.kind = kind;
    request.fields = std::move(fields);
    net::ServiceCall call = connection_->call(std::move(request));
    if (!call.ok) return {AuthError::Storage, "the account server cannot be reached: " + call.error, {}, {}};
    const net::ServiceMessage& a = call.answer;
    // The code is a raw number from the wire, so its range is checked before it is cast to
    // AuthError below.
    if (a.kind != ServiceKind::AuthAnswer || !knownError(a.number(0)))
        return {AuthError::Storage, "the account server gave an answer of the wrong kind", {}, {}};
    AccountAnswer out;
    out.error = static_cast<AuthError>(a.number(0));
    out.message = a.text(1);
    if (out.error == AuthError::None) {
        // A success must name a user in field 2; empty fields 3 to 5 are passed on as they are.
        if (a.text(2).empty())
            return {AuthError::Storage, "the account server answered without a user", {}, {}};
        out.user = AuthUser{a.text(2), a.text(3), a.text(4)};
        out.token = a.text(5);
    }
    return out;
}

AccountAnswer NetworkAccounts::signUp(std::string_view email, std::string_view password) {
    return ask(ServiceKind::SignUp, {std::string(email), std::string(password)});
}

AccountAnswer NetworkAccounts::signIn(std::string_view email, std::string_view password) {
    return ask(ServiceKind::SignIn, {std::string(email), std::string(password)});
}

AccountAnswer NetworkAccounts::resume(std::string_view token) {
    return ask(ServiceKind::Resume, {std::string(token)});
}

bool NetworkAccounts::end(std::string_view token, std::string& error) {
    AccountAnswer a = ask(ServiceKind::SignOut, {std::string(token)});
    // Storage also stands for an unreachable server or a malformed reply, where nothing shows that
    // the session ended. Every other code counts as ended and leaves error untouched.
    if (a.error == AuthError::Storage) {
        error = a.message;
        return false;
    }
    return true;
}

AccountAnswer NetworkAccounts::rename(std::string_view token, std::string_view displayName) {
    return ask(ServiceKind::UpdateProfile, {std::string(token), std::string(displayName)});
}

}  // namespace hv
