/*
 * Holds a set of 32-bit amounts behind read-only getters, with Initialize as the method that fills
 * them. Every field starts at 0, so a getter called before the first successful Initialize returns
 * 0 rather than an indeterminate value. The getters return copies, so a value taken earlier does
 * not follow a later Initialize.
 */
#pragma once

#include <cstdint>

#include "core/config/IBingoConfig.h"

// The start balances of a new player, the welcome daub hints and the update bonus.
class PlayerConfig : public IBingoConfig {
public:
    std::int32_t InitWildCellPowerUps() const { return initWildCellPowerUps; }
    std::int32_t InitMoneyCellPowerUps() const { return initMoneyCellPowerUps; }
    std::int32_t InitChestCellPowerUps() const { return initChestCellPowerUps; }
    std::int32_t InitDoubleWildCellPowerUps() const { return initDoubleWildCellPowerUps; }
    std::int32_t InitDoubleXpPowerUps() const { return initDoubleXpPowerUps; }
    std::int32_t InitDoubleMoneyPowerUps() const { return initDoubleMoneyPowerUps; }
    std::int32_t InitInstantBingoPowerUps() const { return initInstantBingoPowerUps; }
    std::int32_t InitCoins() const { return initCoins; }
    std::int32_t InitBingos() const { return initBingos; }
    std::int32_t InitSpins() const { return initSpins; }
    std::int32_t InitBonusCoins() const { return initBonusCoins; }
    std::int32_t InitBonusHints() const { return initBonusHints; }
    std::int32_t InitKeys() const { return initKeys; }
    std::int32_t UpdateBonus() const { return updateBonus; }

    // Can be called again on the same object: the new values replace the old ones as a set, or not
    // at all if reading throws.
    void Initialize(const ITagConfigProvider& provider) override;

private:
    // Initialize reaches these fields through pointers to std::int32_t members, so a field of
    // another type would not fit its table.
    std::int32_t initWildCellPowerUps = 0;
    std::int32_t initMoneyCellPowerUps = 0;
    std::int32_t initChestCellPowerUps = 0;
    std::int32_t initDoubleWildCellPowerUps = 0;
    std::int32_t initDoubleXpPowerUps = 0;
    std::int32_t initDoubleMoneyPowerUps = 0;
    std::int32_t initInstantBingoPowerUps = 0;
    std::int32_t initCoins = 0;
    std::int32_t initBingos = 0;
    std::int32_t initSpins = 0;
    std::int32_t initBonusCoins = 0;
    std::int32_t initBonusHints = 0;
    std::int32_t initKeys = 0;
    std::int32_t updateBonus = 0;
};
