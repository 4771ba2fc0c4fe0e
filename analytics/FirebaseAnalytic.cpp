#include "analytics/FirebaseAnalytic.h"

#include "analytics/Analytic.h"
#include "core/config/BingoResourcesManager.h"
#include "core/Dispatcher.h"
#include "engine/Debug.h"
#include "engine/runtime/Format.h"

void FirebaseAnalytic::CheckDependencies() {
    services::FirebaseApp::CheckAndFixDependenciesAsync()->ContinueWith(
        [](const services::TaskPtr<services::DependencyStatus>& task) {
            services::DependencyStatus status = task->Status() == services::TaskStatus::RanToCompletion
                                                    ? task->Result()
                                                    : services::DependencyStatus::UnavailableOther;
            // Worker thread: only the hand-over happens here.
            Dispatcher::ExecuteInUpdate(
                [status] {
                    if (status != services::DependencyStatus::Available) {
                        std::string name = services::ToString(status);
                        engine::Debug::LogError(
                            engine::Format("Could not resolve all Firebase dependencies: {0}", name));
                        Analytic::SendError(engine::Format("error_fb_dep_{0}", name), nullptr);
                        return;
                    }
                    app = services::FirebaseApp::DefaultInstance();
                    isDependenciesChecked = true;
                },
                2);
        });
}

void FirebaseAnalytic::SetUserId(const std::string& /*userId*/, bool wasUserIdChanged) {
    BingoResourcesManager* resources = BingoResourcesManager::Instance();
    if (!resources) return;
    if (!resources->Started())
        resources->StartConfigUpdating();
    else if (wasUserIdChanged)
        resources->LoadConfig();
}

void FirebaseAnalytic::ResetForTests() {
    app.reset();
    isDependenciesChecked = false;
}
