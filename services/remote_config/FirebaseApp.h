#pragma once

#include <memory>
#include <string>

#include "services/remote_config/Task.h"

namespace services {

// What the platform check of Firebase's dependencies answers.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdaterequired,
    UnavailableUpdating,
    UnavailableOther,
};
std::string ToString(DependencyStatus status);

// The Firebase application that the Firebase services of this stand-in hang off.
class FirebaseApp {
public:
    static std::shared_ptr<FirebaseApp> DefaultInstance();
    const std::string& Name() const { return name_; }

    // Checks (and would fix) the platform dependencies; completes on a worker thread with the
    // status. The stand-in answers Available unless a test scripted another status.
    static TaskPtr<DependencyStatus> CheckAndFixDependenciesAsync();
    static void SetDependencyStatusForTests(DependencyStatus status);

private:
    explicit FirebaseApp(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

}  // namespace services
