/*
 * Loads the rate-us settings into locals, passes them through the configuration checks and assigns
 * the fields last, so an exception on the way leaves the object as it was.
 */
#include "core/config/PopupsData.h"

#include <string>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"

void PopupsData::Initialize(const ITagConfigProvider& provider) {
    const auto level = ConfigCheck::NonNegative("popups_rate_us_level",
                                                provider.GetRequiredObjectByTag<std::int32_t>("popups_rate_us_level"));
    const auto frequency = ConfigCheck::NonNegative(
        "popups_rate_us_frequency", provider.GetRequiredObjectByTag<std::int32_t>("popups_rate_us_frequency"));
    auto stages =
        provider.GetRequiredObjectByTag<std::vector<std::int32_t>>("popups_ios_native_rate_us_level_stages");
    // Stages are checked and rewritten in the local copy, each under an indexed name such as
    // popups_ios_native_rate_us_level_stages[2] for the third. An empty list passes through
    // unchanged.
    for (std::size_t i = 0; i < stages.size(); ++i)
        stages[i] = ConfigCheck::AmountOr("popups_ios_native_rate_us_level_stages[" + std::to_string(i) + "]", stages[i], 0);
    rateUsLevel = level;
    rateUsLevelFrequency = frequency;
    iosNativeRateUsLevelStages = std::move(stages);
}
