#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "game/variants/ProgressData.h"

// The upgrade game's card: a few hidden tracks, each bound at the round start to a fixed number of
// randomly chosen numbers of the card; daubing one of them moves its track one step.
class UpgradeData : public IProgressData {
public:
    UpgradeData(std::uint8_t progressCount, std::uint8_t stepsForProgress, std::uint8_t progressCountForBingo);

    std::uint8_t StepsForProgress() const override { return stepsForProgress; }
    const std::vector<std::uint8_t>& Progress() const override { return progress; }
    // Replaces the number-to-track map (the previews bind chosen cells this way).
    void SetProgressIndexByNumber(std::map<std::uint8_t, std::uint8_t> map) { progressIndexByNumber = std::move(map); }
    const std::map<std::uint8_t, std::uint8_t>& ProgressIndexByNumber() const { return progressIndexByNumber; }

    void StartRound(const CardData& cardData) override;
    bool DaubCell(std::uint8_t number, std::uint8_t& progressIndex) override;
    // The chosen track once there is one; otherwise a random complete track, kept from then on (0 and
    // nothing chosen while none is complete).
    int GetBingoProgressIndex() override;
    bool IsBingo() const override;
    bool IsBingo(int count) const override { return count >= progressCountForBingo; }
    void Clear() override;

    std::uint8_t ProgressCount() const { return progressCount; }

private:
    // Binds the next StepsForProgress non-zero numbers of the shuffled card to each track in turn.
    void SelectCells(const CardData& card);

    std::uint8_t progressCount;
    std::uint8_t progressCountForBingo;
    std::optional<int> bingoProgressIndex;
    std::uint8_t stepsForProgress;
    std::vector<std::uint8_t> progress;
    std::map<std::uint8_t, std::uint8_t> progressIndexByNumber;
};
