#include "core/config/DailyPrizeConfig.h"

#include "core/config/ITagConfigProvider.h"

void DailyPrizeConfig::Initialize(const ITagConfigProvider& provider) {
    const auto delay = provider.GetRequiredObjectByTag<std::int32_t>("daily_prize_delay");
    auto sectors = provider.GetRequiredObjectByTag<std::vector<std::int32_t>>("daily_prize_sectors");
    const auto rate = provider.GetRequiredObjectByTag<float>("daily_prize_chips_to_coins_rate");
    const auto timeout = provider.GetRequiredObjectByTag<float>("daily_prize_time_request_timeout");
    DailyPrizeDelay = delay;
    Sectors = std::move(sectors);
    ChipsToCoinsRate = rate;
    TimeRequestTimeout = timeout;
}
