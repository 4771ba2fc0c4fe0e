#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "core/config/Reward.h"

// What a reward entry of the round-rewards popup was earned for.
enum class RewardSource : std::int32_t { CountCards = 0, Bingo = 1, Chest = 2, Puzzle = 3, SpecialPattern = 4 };

// One entry of the round-rewards popup: its rewards in display order.
class RewardData {
public:
    virtual ~RewardData() = default;
    std::deque<Reward> Rewards;
    virtual ::RewardSource RewardSource() const = 0;
};

using RewardDataPtr = std::shared_ptr<RewardData>;

// The cards played.
class CountCardsRewardData : public RewardData {
public:
    std::int32_t CountCards = 0;
    ::RewardSource RewardSource() const override { return RewardSource::CountCards; }
};

// One bingo place.
class BingoRewardData : public RewardData {
public:
    std::int32_t PlaceNumber = 0;
    ::RewardSource RewardSource() const override { return RewardSource::Bingo; }
};

class ChestRewardData : public RewardData {
public:
    ::RewardSource RewardSource() const override { return RewardSource::Chest; }
};

// A completed puzzle collection.
class CompletePuzzleRewardData : public RewardData {
public:
    ::RewardSource RewardSource() const override { return RewardSource::Puzzle; }
};

// A completed special-pattern collection.
class CompletePatternRewardData : public RewardData {
public:
    ::RewardSource RewardSource() const override { return RewardSource::SpecialPattern; }
};
