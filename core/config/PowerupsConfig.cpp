/*
 * Reads three required integers through one helper, which uses the same tag for the lookup and the
 * check, and assigns the fields after the last read so that a throw changes none.
 */
#include "core/config/PowerupsConfig.h"

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"

void PowerupsConfig::Initialize(const ITagConfigProvider& provider) {
    auto count = [&](const char* tag) {
        return ConfigCheck::NonNegative(tag, provider.GetRequiredObjectByTag<std::int32_t>(tag));
    };
    const auto cooldown = count("powerup_manager_cooldown");
    const auto countSteps = count("powerup_manager_count_steps");
    const auto little = count("powerup_manager_little_boosters_count");
    Cooldown = cooldown;
    CountSteps = countSteps;
    LittleBoostersCount = little;
}
