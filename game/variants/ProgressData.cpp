/*
 * Flattens a card's numbers into one list and finds or counts the progress tracks that have
 * reached the step limit.
 */
#include "game/variants/ProgressData.h"

#include <algorithm>

#include "game/CardData.h"

namespace progress_detail {

std::vector<std::uint8_t> NumbersByColumns(const CardData& card) {
    std::vector<std::uint8_t> numbers;
    numbers.reserve(CardData::SIZE * CardData::SIZE);
    for (const auto& column : card.Cells)
        for (const CellData& cell : column) numbers.push_back(cell.number);
    return numbers;
}

int FirstFullTrack(const std::vector<std::uint8_t>& progress, std::uint8_t steps) {
    for (std::size_t i = 0; i < progress.size(); ++i)
        if (progress[i] >= steps) return static_cast<int>(i);
    // Zero is also the answer when no track is full, so the index means a won track only once
    // FullTracks is above zero.
    return 0;
}

int FullTracks(const std::vector<std::uint8_t>& progress, std::uint8_t steps) {
    return static_cast<int>(std::count_if(progress.begin(), progress.end(), [steps](std::uint8_t v) { return v >= steps; }));
}

}  // namespace progress_detail
