// The accounts of this process's own database as the authentication service's authority: the
// embedded default, and what halvicor-server answers network sign-ins with.
#pragma once

#include <memory>

#include "platform/services/AccountStore.h"
#include "platform/services/Authentication.h"

namespace hv {

class LocalAccounts final : public AccountAuthority {
public:
    explicit LocalAccounts(std::shared_ptr<AccountStore> store) : store_(std::move(store)) {}

    AccountAnswer signUp(std::string_view email, std::string_view password) override;
    AccountAnswer signIn(std::string_view email, std::string_view password) override;
    AccountAnswer resume(std::string_view token) override;
    bool end(std::string_view token, std::string& error) override;
    AccountAnswer rename(std::string_view token, std::string_view displayName) override;

    const std::shared_ptr<AccountStore>& store() const { return store_; }

private:
    // A session for the user of a good answer.
    AccountAnswer withSession(AccountStore::Answer answer);

    std::shared_ptr<AccountStore> store_;
};

}  // namespace hv
