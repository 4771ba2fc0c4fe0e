#pragma once

#include <optional>

#include "core/Singleton.h"
#include "engine/runtime/DateTime.h"
#include "player/XPMode.h"

// The VIP mode as far as reward granting and the start of the game need it so far: whether the game
// has a VIP lobby, the manual VIP time a reward grants, and the experience track of the first lobby.
// The club itself (status checks, the welcome popup, the tracks) builds on this class.
class VIPManager : public Singleton<VIPManager> {
public:
    // True when the room catalogue has the VIP lobby scene.
    static bool IsGameSupportVIP();

    // The VIP club time runs until expiry unless a manual VIP time that ends later is already held.
    virtual void AddManualSubscription(engine::DateTime expiry);
    const std::optional<engine::DateTime>& ManualSubscriptionExpiry() const { return manualExpiry; }

    // VIP when the game has the VIP lobby and the player is in the VIP club, else Classic.
    void CalculateMode();
    XPMode XpMode() const { return xpMode; }
    // Also sets the player's track.
    void SetXpMode(XPMode mode);

private:
    std::optional<engine::DateTime> manualExpiry;
    XPMode xpMode = XPMode::Classic;
};
