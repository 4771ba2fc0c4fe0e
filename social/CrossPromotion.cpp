/*
 * Builds a store link that carries a snapshot of the player's progress to a sister app. Download
 * reports the click, lets ReferrerParamsFor read the player, and hands the generated address to
 * the platform. No state is kept between calls, so each click carries the values of that moment.
 */
#include "social/CrossPromotion.h"

#include <algorithm>

#include "analytics/Analytic.h"
#include "core/config/Configuration.h"
#include "core/config/PowerUpType.h"
#include "engine/Application.h"
#include "player/Player.h"

std::string CrossPromotion::ReferrerAppId(const std::string& bundleIdentifier) {
    std::string id = bundleIdentifier;
    // Distinct ids can meet in one result: "a.b_c" and "a_b.c" both become "a_b_c".
    std::replace(id.begin(), id.end(), '.', '_');
    return id;
}

InstallReferrerParams CrossPromotion::ReferrerParamsFor(Player& player, std::int64_t coinsReward,
                                                        const std::string& bundleIdentifier) {
    InstallReferrerParams params;
    params.Level = player.Level();
    params.Coins = player.Coins();
    params.BingoChips = player.Bingo();
    params.CoinsReward = coinsReward;
    params.InstantBingoPowerups = player.GetPowerupsCount(PowerUpType::InstantBingo);
    params.ChestCellPowerups = player.GetPowerupsCount(PowerUpType::ChestCell);
    params.DoubleMoneyPowerups = player.GetPowerupsCount(PowerUpType::DoubleMoney);
    params.DoubleWildCellPowerups = player.GetPowerupsCount(PowerUpType::DoubleWildCell);
    params.DoubleXpPowerups = player.GetPowerupsCount(PowerUpType::DoubleXp);
    params.MoneyCellPowerups = player.GetPowerupsCount(PowerUpType::MoneyCell);
    params.WildCellPowerups = player.GetPowerupsCount(PowerUpType::WildCell);
    params.AppId = ReferrerAppId(bundleIdentifier);
    return params;
}

bool CrossPromotion::Download(Player& player, const std::string& sisterBundleId, std::int64_t coinsReward) {
    // Sent before the link is tried, so the event counts clicks, including those where the
    // platform refuses the address.
    Analytic::SendEvent("click_on_install_popup");
    InstallReferrerParams params =
        ReferrerParamsFor(player, coinsReward, Configuration::Instance().bundleIdentifier);
    return engine::Application::OpenURL(InstallReferrerHandler::GenerateUrl(params, sisterBundleId));
}
