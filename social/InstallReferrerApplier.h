#pragma once

#include "social/InstallReferrerHandler.h"

class Player;

// Raises a new profile to the balances a sister app handed over and pays the promised coins.
// An installation is paid once; negative amounts are ignored, and an app id that is not a short
// name of letters, digits, '.', '_' or '-' is neither reported nor stored.
class InstallReferrerApplier {
public:
    static constexpr const char* APPLIED_KEY = "InstallReferrerApplied";
    static constexpr const char* SOURCE = "install_referrer";

    explicit InstallReferrerApplier(Player* player) : player(player) {}
    // False when nothing was applied (applied before, or no profile).
    bool Apply(const InstallReferrerParams& referrerParams);
    static bool IsValidAppId(const std::string& appId);

private:
    Player* player;
};
