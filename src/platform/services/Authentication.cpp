#include "platform/services/Authentication.h"

namespace hv {

std::string_view dependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired:
            return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "Unknown";
}

InProcessAuthentication::InProcessAuthentication() : app_(std::make_shared<AuthApp>(AuthApp{"[DEFAULT]"})) {}

void InProcessAuthentication::checkAndFixDependencies(DependencyHandler onAnswer) {
    if (onAnswer) waiting_.push_back(std::move(onAnswer));
}

size_t InProcessAuthentication::pump() {
    std::vector<DependencyHandler> due;
    due.swap(waiting_);
    for (auto& handler : due)
        handler(status_);
    return due.size();
}

}  // namespace hv
