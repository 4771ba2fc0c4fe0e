#pragma once

#include <cstdint>

#include "core/config/IBingoConfig.h"

// Housekeeping values of the offers engine and its history database.
class OffersConfiguration : public IBingoConfig {
public:
    float SaleButtonOfferCheckTimeout = 5;
    std::int32_t DatabaseMinItemsToCleanup = 200;
    std::int32_t DatabaseMaxItemsAfterCleanup = 100;

    void Initialize(const ITagConfigProvider& provider) override;
};
