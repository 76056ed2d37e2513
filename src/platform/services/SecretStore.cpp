/*
 * Stores named secrets through libsecret, or in a map for the in-memory kind. The desktop calls
 * pass the same schema and the same app and name attributes, which is how lookup and clear find
 * what store filed. They are the synchronous calls, so the caller blocks until the service
 * answers. Errors are freed and not reported, leaving the caller with false or an empty result.
 */
#include "platform/services/SecretStore.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace hv {

namespace {

// Lookups match the schema's name as well as the attributes, so renaming either would leave
// secrets already stored unfound. The entry with a null name ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema s = {"hv.SecretStore",
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"app", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

}  // namespace

DesktopSecretStore::DesktopSecretStore(std::string appId) : appId_(std::move(appId)) {
    // Without a session bus, asking would try to start one (and may need a display): don't.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An unset and an empty address are treated alike: available_ stays false and the later calls
    // return at once.
    if (!bus || !*bus) return;
    GError* error = nullptr;
    // Only a probe: the reference is given back, and the password calls below reach the service by
    // themselves.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (service) {
        available_ = true;
        g_object_unref(service);
    }
    if (error) g_error_free(error);
}

bool DesktopSecretStore::store(std::string_view name, std::string_view secret) {
    if (!available_) return false;
    // A string_view need not end in a zero byte, which the C calls rely on, so both are copied.
    // They read up to the first zero byte, so a secret must not contain one.
    std::string n(name), s(secret);
    GError* error = nullptr;
    // The closing nullptr ends the attribute list and must stay. The label is for people to read:
    // the name "token" is shown as "halvicor token". Storing a name again replaces its secret.
    gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, ("halvicor " + n).c_str(), s.c_str(),
                                   nullptr, &error, "app", appId_.c_str(), "name", n.c_str(), nullptr);
    if (error) g_error_free(error);
    return ok;
}

std::optional<std::string> DesktopSecretStore::lookup(std::string_view name) const {
    if (!available_) return std::nullopt;
    std::string n(name);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "app", appId_.c_str(), "name",
                                               n.c_str(), nullptr);
    if (error) g_error_free(error);
    // A missing secret and a failed call look the same to the caller.
    if (!found) return std::nullopt;
    std::string out(found);
    // The result belongs to libsecret's own allocator, so it is copied first and released with the
    // matching call.
    secret_password_free(found);
    return out;
}

void DesktopSecretStore::clear(std::string_view name) {
    if (!available_) return;
    std::string n(name);
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "app", appId_.c_str(), "name", n.c_str(), nullptr);
    if (error) g_error_free(error);
}

bool MemorySecretStore::store(std::string_view name, std::string_view secret) {
    if (!available_) return false;
    secrets_[std::string(name)] = std::string(secret);
    return true;
}

std::optional<std::string> MemorySecretStore::lookup(std::string_view name) const {
    if (!available_) return std::nullopt;
    // A stored empty secret is found and returned as an empty string, unlike a name that was never
    // stored.
    auto it = secrets_.find(std::string(name));
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
}

}  // namespace hv
