/*
 * Fills fourteen starting amounts from configuration, each read as a required 32-bit integer and
 * passed through ConfigCheck::NonNegative. One table pairs a tag with the field it fills; the
 * first loop reads into a local array and the second copies that array into the object. Because
 * the two loops are separate, an exception while reading leaves every field untouched.
 */
#include "core/config/PlayerConfig.h"

#include <array>
#include <utility>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"

void PlayerConfig::Initialize(const ITagConfigProvider& provider) {
    // A new setting needs a row here and a larger array size. A size above the number of rows
    // compiles, but the extra entries hold a null tag and a null member pointer.
    const std::array<std::pair<const char*, std::int32_t PlayerConfig::*>, 14> tags = {{
        {"init_wild_cell_power_ups", &PlayerConfig::initWildCellPowerUps},
        {"init_money_cell_power_ups", &PlayerConfig::initMoneyCellPowerUps},
        {"init_chest_cell_power_ups", &PlayerConfig::initChestCellPowerUps},
        {"init_double_wild_cell_power_ups", &PlayerConfig::initDoubleWildCellPowerUps},
        {"init_double_xp_power_ups", &PlayerConfig::initDoubleXpPowerUps},
        {"init_double_money_power_ups", &PlayerConfig::initDoubleMoneyPowerUps},
        {"init_instant_bingo_power_ups", &PlayerConfig::initInstantBingoPowerUps},
        {"init_coins", &PlayerConfig::initCoins},
        {"init_bingos", &PlayerConfig::initBingos},
        {"init_spins", &PlayerConfig::initSpins},
        {"init_bonus_coins", &PlayerConfig::initBonusCoins},
        {"init_bonus_hints", &PlayerConfig::initBonusHints},
        {"init_keys", &PlayerConfig::initKeys},
        {"update_bonus", &PlayerConfig::updateBonus},
    }};
    // Read all first, so a missing tag leaves the section as it was.
    std::array<std::int32_t, tags.size()> values{};
    for (std::size_t i = 0; i < tags.size(); ++i)
        values[i] = ConfigCheck::NonNegative(tags[i].first, provider.GetRequiredObjectByTag<std::int32_t>(tags[i].first));
    for (std::size_t i = 0; i < tags.size(); ++i) this->*tags[i].second = values[i];
}
