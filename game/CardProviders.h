#pragma once

#include <cstdint>
#include <vector>

#include "game/CardData.h"

// Where a round's cards come from (the tutorial deals fixed ones).
class ICardProvider {
public:
    virtual ~ICardProvider() = default;
    virtual CardDataPtr GetCard() = 0;
};

// Where a round's ball order comes from.
class IBallsSequenceProvider {
public:
    virtual ~IBallsSequenceProvider() = default;
    // A new list of the ball numbers in call order.
    virtual std::vector<std::uint8_t> GetSequence() = 0;
};

class BasicBallsSequenceProvider : public IBallsSequenceProvider {
public:
    // 1..75 in random order.
    std::vector<std::uint8_t> GetSequence() override;
    // 1..max ascending, then shuffled in place by the shared shuffle.
    static std::vector<std::uint8_t> ShuffleNumbers(std::uint8_t max);
};

// A classic card: each column a fresh shuffle of its 15 numbers, the free centre called and daubed.
class BasicCardProvider : public ICardProvider {
public:
    CardDataPtr GetCard() override;
};

// A card with 25 numbers and nothing called (the progress games).
class CardProviderWithoutCenter : public ICardProvider {
public:
    CardDataPtr GetCard() override;
};
