#pragma once

#include <cstdint>
#include <vector>

#include "core/config/IBingoConfig.h"

// When the lobby offers the rate-us popup: from RateUsLevel on, then every RateUsLevelFrequency levels.
class PopupsData : public IBingoConfig {
public:
    std::int32_t RateUsLevel() const { return rateUsLevel; }
    std::int32_t RateUsLevelFrequency() const { return rateUsLevelFrequency; }
    const std::vector<std::int32_t>& IOSNativeRateUsLevelStages() const { return iosNativeRateUsLevelStages; }

    void Initialize(const ITagConfigProvider& provider) override;

private:
    std::int32_t rateUsLevel = 0;
    std::int32_t rateUsLevelFrequency = 0;
    std::vector<std::int32_t> iosNativeRateUsLevelStages;
};
