/*
 * Holds one card's flight progress: StartRound zeroes the track and deals boosters to the card's
 * numbers, DaubCell adds a number's booster to the track, and IsBingo checks whether the track is
 * full. StartRound must come first, as DaubCell refuses every number while the track is empty.
 */
#include "game/variants/HappyFlightData.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/MathUtility.h"

void HappyFlightData::StartRound(const CardData& cardData) {
    progress.assign(PROGRESS_COUNT, 0);
    SelectCells(cardData);
}

void HappyFlightData::SelectCells(const CardData& card) {
    std::vector<std::uint8_t> numbers = progress_detail::NumbersByColumns(card);
    MathUtility::ShuffleNumbers(numbers);
    int turbines = 0, propellers = 0;
    // The shuffle makes the deal random: the first two nonzero numbers get turbines, the following
    // ones propellers. With 24 distinct numbers that is 2 * 5 + 22 = 32 steps.
    for (std::uint8_t number : numbers) {
        if (number == 0) continue;
        if (turbines < TURBINE_COUNT) {
            bonusByNumber[number] = HappyFlightBuster::Turbine;
            ++turbines;
        } else if (propellers < PROPELLER_COUNT) {
            bonusByNumber[number] = HappyFlightBuster::Propeller;
            ++propellers;
        }
    }
}

std::uint8_t HappyFlightData::GetBonusByType(HappyFlightBuster bonus) {
    switch (bonus) {
        case HappyFlightBuster::Propeller:
            return PROPELLER_PROGRESS;
        case HappyFlightBuster::Turbine:
            return TURBINE_PROGRESS;
    }
    throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'bonus')");
}

bool HappyFlightData::DaubCell(std::uint8_t number, std::uint8_t& bonusType) {
    auto found = bonusByNumber.find(number);
    if (found == bonusByNumber.end() || progress.empty()) {
        // 0 is also the propeller's value, so callers must go by the returned bool.
        bonusType = 0;
        return false;
    }
    // Summed as int so the cap works before narrowing: 253 + 5 is stored as 255 instead of
    // wrapping to 2.
    const int sum = progress[PROGRESS_INDEX] + GetBonusByType(found->second);
    progress[PROGRESS_INDEX] = static_cast<std::uint8_t>(std::min(sum, int{std::numeric_limits<std::uint8_t>::max()}));
    bonusType = static_cast<std::uint8_t>(found->second);
    ProgressChanged.Invoke();
    return true;
}

bool HappyFlightData::IsBingo() const {
    return progress_detail::FullTracks(progress, stepsForProgress) > 0;
}
