#pragma once

#include <memory>
#include <string>

#include "services/remote_config/FirebaseApp.h"

// The Firebase side of analytics and the place where the game starts Firebase. This first cut runs
// the dependency check and publishes its outcome (the Firebase app the remote configuration uses),
// and carries the configuration-refresh hook of a new user id; the analytics service itself
// (events, queue, user properties) arrives with the analytics subsystem.
class FirebaseAnalytic {
public:
    static bool IsFirebaseAvailable() { return true; }
    // The default Firebase app, set when the dependency check succeeded; null before.
    static const std::shared_ptr<services::FirebaseApp>& App() { return app; }
    static bool IsDependenciesChecked() { return isDependenciesChecked; }

    // Starts Firebase's asynchronous dependency check. Its completion arrives on a worker thread and
    // is handed to the main thread to run two dispatcher frames later: Available sets App and
    // IsDependenciesChecked; anything else writes "Could not resolve all Firebase dependencies: {0}"
    // to the error log and reports the error "error_fb_dep_{0}" (the status's name).
    static void CheckDependencies();

    // The refresh hook that ends taking a user id: starts the tag configuration's refresh routine the
    // first time, and later reloads the configuration when the id changed.
    static void SetUserId(const std::string& userId, bool wasUserIdChanged);

    // Back to "not checked" (tests).
    static void ResetForTests();

private:
    static inline std::shared_ptr<services::FirebaseApp> app;
    static inline bool isDependenciesChecked = false;
};
