#pragma once

// Whether the remote configuration service may be asked yet: its dependencies have been checked.
// Analytics, which brings that service up, registers the answer; the configuration updates wait for it.
class RemoteConfigReadiness {
public:
    static void Register(bool (*ready)());
    // False until a registered answer says otherwise.
    static bool IsReady();
};
