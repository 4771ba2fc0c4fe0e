/*
 * Reads the daily prize tags into locals, checks them, and assigns the members only at the end, so
 * a throw on the way leaves the earlier settings whole.
 */
#include "core/config/DailyPrizeConfig.h"

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"

void DailyPrizeConfig::Initialize(const ITagConfigProvider& provider) {
    const auto delay = ConfigCheck::NonNegative("daily_prize_delay",
                                                provider.GetRequiredObjectByTag<std::int32_t>("daily_prize_delay"));
    auto sectors = provider.GetRequiredObjectByTag<std::vector<std::int32_t>>("daily_prize_sectors");
    // Checked apart from the loop below, which would let an empty list pass without a single test.
    ConfigCheck::NotEmpty("daily_prize_sectors", sectors);
    // The index goes into the name given to the check, as "daily_prize_sectors[3]" for the fourth
    // sector.
    for (std::size_t i = 0; i < sectors.size(); ++i)
        ConfigCheck::NonNegative("daily_prize_sectors[" + std::to_string(i) + "]", sectors[i]);
    const auto rate = ConfigCheck::Time("daily_prize_chips_to_coins_rate",
                                        provider.GetRequiredObjectByTag<float>("daily_prize_chips_to_coins_rate"));
    const auto timeout = ConfigCheck::Time("daily_prize_time_request_timeout",
                                           provider.GetRequiredObjectByTag<float>("daily_prize_time_request_timeout"));
    DailyPrizeDelay = delay;
    Sectors = std::move(sectors);
    ChipsToCoinsRate = rate;
    TimeRequestTimeout = timeout;
}
