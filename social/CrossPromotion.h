#pragma once

#include <cstdint>
#include <string>

#include "social/InstallReferrerHandler.h"

class Player;

// The download of a sister app from its cross-promotion popup: its store page opens with an install
// referrer carrying the player's level, balances and power-ups and the promised bonus coins. The
// balances are copied, not moved. The popup itself is `CrossPromotionPopup`.
class CrossPromotion {
public:
    // This app's id as the referrer carries it: every '.' written as '_'.
    static std::string ReferrerAppId(const std::string& bundleIdentifier);
    static InstallReferrerParams ReferrerParamsFor(Player& player, std::int64_t coinsReward,
                                                   const std::string& bundleIdentifier);
    // Sends "click_on_install_popup" and opens the sister app's store page; false when the platform
    // refused the link.
    static bool Download(Player& player, const std::string& sisterBundleId, std::int64_t coinsReward);
};
