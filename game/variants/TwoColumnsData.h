#pragma once

#include <cstdint>
#include <vector>

#include "game/CardData.h"
#include "game/variants/ProgressData.h"

// The two-columns game's card: each column is a track whose value is the height of the unbroken stack
// of daubed cells counted from the bottom row; the card wins when enough columns are high enough.
class TwoColumnsData : public IProgressData {
public:
    // The track index is the column, so fewer than five tracks cannot hold every daub: a smaller count
    // is logged and raised to five.
    TwoColumnsData(std::uint8_t progressCount, std::uint8_t stepsForProgress, std::uint8_t progressCountForBingo);

    std::uint8_t StepsForProgress() const override { return stepsForProgress; }
    const std::vector<std::uint8_t>& Progress() const override { return progress; }
    void StartRound(const CardData& cardData) override;
    bool DaubCell(std::uint8_t number, std::uint8_t& progressIndex) override;
    int GetBingoProgressIndex() override { return progress_detail::FirstFullTrack(progress, stepsForProgress); }
    bool IsBingo() const override;
    bool IsBingo(int count) const override { return count >= progressCountForBingo; }
    void Clear() override {}

    std::uint8_t ProgressCount() const { return progressCount; }

private:
    std::uint8_t progressCount;
    std::uint8_t progressCountForBingo;
    std::uint8_t stepsForProgress;
    std::vector<std::uint8_t> progress;
    // The round's card, whose cells carry the daubed flags; its owner keeps it for the round.
    const CardData* card = nullptr;
};
