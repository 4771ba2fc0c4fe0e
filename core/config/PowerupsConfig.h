#pragma once

#include <cstdint>

#include "core/config/IBingoConfig.h"

// The power-up settings of a round.
class PowerupsConfig : public IBingoConfig {
public:
    // The power-up button's cool-down.
    std::int32_t Cooldown = 0;
    // The charge steps of the power-up button.
    std::int32_t CountSteps = 0;
    // The player counts as having few power-ups while their total is at most this.
    std::int32_t LittleBoostersCount = 0;

    void Initialize(const ITagConfigProvider& provider) override;
};
