#include "core/config/PowerupsConfig.h"

#include "core/config/ITagConfigProvider.h"

void PowerupsConfig::Initialize(const ITagConfigProvider& provider) {
    const auto cooldown = provider.GetRequiredObjectByTag<std::int32_t>("powerup_manager_cooldown");
    const auto countSteps = provider.GetRequiredObjectByTag<std::int32_t>("powerup_manager_count_steps");
    const auto little =
        provider.GetRequiredObjectByTag<std::int32_t>("powerup_manager_little_boosters_count");
    Cooldown = cooldown;
    CountSteps = countSteps;
    LittleBoostersCount = little;
}
