/*
 * Pairs an amount with its currency kind; a default-built price holds -1 and undefined, so it
 * differs from a price of 0.
 */
#pragma once

#include <cstdint>

#include "core/config/Reward.h"

// A price in one currency.
class Price {
public:
    std::int32_t entityCount = -1;
    EntityType entityType = EntityType::undefined;

    Price() = default;
    // The kind comes first here, while Reward's constructors start with the count.
    Price(EntityType type, std::int32_t count) : entityCount(count), entityType(type) {}

    Price GetClone() const { return Price(entityType, entityCount); }

    friend bool operator==(const Price&, const Price&) = default;
};
BINGO_JSON_RECORD(Price, entityCount, entityType)
