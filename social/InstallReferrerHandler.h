#pragma once

#include "core/Persistence.h"

// The install referrer's hand-over to the player, as far as start-up reaches it: whether this
// installation's referrer was checked already (the preference "InstallReferrerCheck" above 0). The
// handler itself arrives with the social features.
class InstallReferrerHandler {
public:
    static constexpr const char* INSTALL_REFERRER_CHECK_KEY = "InstallReferrerCheck";
    static bool WasInstallReferrerChecked() { return PersistenceManager::GetInt(INSTALL_REFERRER_CHECK_KEY, 0) > 0; }
};
