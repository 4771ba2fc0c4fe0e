#pragma once

#include <cstdint>
#include <vector>

#include "core/config/IBingoConfig.h"

// The daily prize and the bonus wheel.
class DailyPrizeConfig : public IBingoConfig {
public:
    // Chips per coin of the bonus wheel's reward.
    float ChipsToCoinsRate = 0;
    // One multiplier per sector of the bonus wheel, in sector order.
    std::vector<std::int32_t> Sectors;
    // Seconds from one spin grant to the next.
    std::int32_t DailyPrizeDelay = 0;
    // Seconds the bonus wheel waits for the server time.
    float TimeRequestTimeout = 0;

    void Initialize(const ITagConfigProvider& provider) override;
};
