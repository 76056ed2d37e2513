// A store of named secret strings per app: the desktop's secret service where one runs. Where none
// runs the store says so and keeps nothing: a secret is never written to a plain file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hv {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual bool available() const = 0;
    // False when nothing was stored (no service, or it refused).
    virtual bool store(std::string_view name, std::string_view secret) = 0;
    virtual std::optional<std::string> lookup(std::string_view name) const = 0;
    virtual void clear(std::string_view name) = 0;
};

// The desktop's secret service over the session bus. It is available only when the session bus is
// there and the service answers; the answer is asked once, when the store is made.
class DesktopSecretStore final : public SecretStore {
public:
    // Secrets are filed under the attribute app = `appId`.
    explicit DesktopSecretStore(std::string appId);

    bool available() const override { return available_; }
    bool store(std::string_view name, std::string_view secret) override;
    std::optional<std::string> lookup(std::string_view name) const override;
    void clear(std::string_view name) override;

private:
    std::string appId_;
    bool available_ = false;
};

// Keeps secrets in the memory of the process only (tests, and devices of one process that share no
// desktop session). `available` can be switched off to act as a machine without a secret service.
class MemorySecretStore final : public SecretStore {
public:
    explicit MemorySecretStore(bool available = true) : available_(available) {}

    bool available() const override { return available_; }
    bool store(std::string_view name, std::string_view secret) override;
    std::optional<std::string> lookup(std::string_view name) const override;
    void clear(std::string_view name) override { secrets_.erase(std::string(name)); }

private:
    bool available_;
    std::map<std::string, std::string> secrets_;
};

}  // namespace hv
