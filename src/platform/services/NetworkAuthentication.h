// The authentication service of a game connected to halvicor-server: sign-ups, sign-ins, sessions and
// display names are checked by the server over TLS; the device keeps only the session token.
#pragma once

#include <memory>

#include "platform/services/Authentication.h"
#include "platform/services/net/ServiceConnection.h"

namespace hv {

// The server as an account authority: every request carries the session token, never a user id.
class NetworkAccounts final : public AccountAuthority {
public:
    explicit NetworkAccounts(std::shared_ptr<net::ServiceConnection> connection)
        : connection_(std::move(connection)) {}

    AccountAnswer signUp(std::string_view email, std::string_view password) override;
    AccountAnswer signIn(std::string_view email, std::string_view password) override;
    AccountAnswer resume(std::string_view token) override;
    bool end(std::string_view token, std::string& error) override;
    AccountAnswer rename(std::string_view token, std::string_view displayName) override;

private:
    AccountAnswer ask(net::ServiceKind kind, std::vector<net::ServiceField> fields);

    std::shared_ptr<net::ServiceConnection> connection_;
};

class NetworkAuthentication final : public SessionAuthentication {
public:
    NetworkAuthentication(std::shared_ptr<net::ServiceConnection> connection,
                          std::filesystem::path deviceFolder)
        : SessionAuthentication(std::make_shared<NetworkAccounts>(std::move(connection)),
                                std::move(deviceFolder)) {}
};

}  // namespace hv
