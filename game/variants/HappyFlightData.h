#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/Event.h"
#include "game/variants/ProgressData.h"

// The flight game's card: every number carries a booster (a propeller +1 or a turbine +5); daubing a
// number adds its booster to the single flight progress; the card wins at 24.
class HappyFlightData : public IProgressData {
public:
    enum class HappyFlightBuster : std::uint8_t { Propeller = 0, Turbine = 1 };

    static constexpr std::uint8_t PROGRESS_COUNT = 1;
    static constexpr std::uint8_t PROGRESS_INDEX = 0;
    static constexpr std::uint8_t PROGRESS_COUNT_FOR_BINGO = 1;
    static constexpr std::uint8_t TURBINE_PROGRESS = 5;
    static constexpr std::uint8_t PROPELLER_PROGRESS = 1;
    static constexpr std::uint8_t TURBINE_COUNT = 2;
    static constexpr std::uint8_t PROPELLER_COUNT = 23;

    engine::Event<> ProgressChanged;

    HappyFlightData() = default;

    std::uint8_t StepsForProgress() const override { return stepsForProgress; }
    const std::vector<std::uint8_t>& Progress() const override { return progress; }
    void StartRound(const CardData& cardData) override;
    // bonusType is the booster kind of the number.
    bool DaubCell(std::uint8_t number, std::uint8_t& bonusType) override;
    int GetBingoProgressIndex() override { return progress_detail::FirstFullTrack(progress, stepsForProgress); }
    bool IsBingo() const override;
    bool IsBingo(int count) const override { return count > 0; }
    void Clear() override { bonusByNumber.clear(); }

    // Any value outside the enumeration throws std::out_of_range.
    static std::uint8_t GetBonusByType(HappyFlightBuster bonus);
    const std::map<std::uint8_t, HappyFlightBuster>& BonusByNumber() const { return bonusByNumber; }

private:
    void SelectCells(const CardData& card);

    std::uint8_t stepsForProgress = 24;
    std::vector<std::uint8_t> progress;
    std::map<std::uint8_t, HappyFlightBuster> bonusByNumber;
};
