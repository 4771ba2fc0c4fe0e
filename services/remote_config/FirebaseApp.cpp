/*
 * Answers the dependency check from one process-wide status and holds the single default app. The
 * check copies the status on the calling thread and a detached worker completes the task with that
 * copy. A status set later therefore affects later checks but not one already started.
 */
#include "services/remote_config/FirebaseApp.h"

#include <atomic>
#include <thread>

namespace services {
namespace {
std::atomic<DependencyStatus> scriptedStatus{DependencyStatus::Available};
}

std::string ToString(DependencyStatus status) {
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
        case DependencyStatus::UnavailableUpdaterequired:
            return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a number outside the enumerators, which reads as the general failure.
    return "UnavailableOther";
}

std::shared_ptr<FirebaseApp> FirebaseApp::DefaultInstance() {
    // Created at the first call; new is used because make_shared cannot reach the private
    // constructor.
    static std::shared_ptr<FirebaseApp> app(new FirebaseApp("[DEFAULT]"));
    return app;
}

TaskPtr<DependencyStatus> FirebaseApp::CheckAndFixDependenciesAsync() {
    auto task = Task<DependencyStatus>::Create();
    DependencyStatus status = scriptedStatus.load();
    std::thread([task, status] { task->SetResult(status); }).detach();
    return task;
}

void FirebaseApp::SetDependencyStatusForTests(DependencyStatus status) {
    scriptedStatus.store(status);
}

}  // namespace services
