#pragma once

#include <optional>

#include "core/Singleton.h"
#include "engine/runtime/DateTime.h"

// The VIP mode as far as reward granting needs it so far: whether the game has a VIP lobby, and the
// manual VIP time a reward grants. The club itself (status checks, the welcome popup, the tracks)
// builds on this class.
class VIPManager : public Singleton<VIPManager> {
public:
    // True when the room catalogue has the VIP lobby scene.
    static bool IsGameSupportVIP();

    // The VIP club time runs until expiry unless a manual VIP time that ends later is already held.
    virtual void AddManualSubscription(engine::DateTime expiry);
    const std::optional<engine::DateTime>& ManualSubscriptionExpiry() const { return manualExpiry; }

private:
    std::optional<engine::DateTime> manualExpiry;
};
