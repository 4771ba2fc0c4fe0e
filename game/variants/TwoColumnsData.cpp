/*
 * Measures a column's stack anew from the card's daubed flags at each daub, rather than counting
 * daubs. StartRound has to come first, as it zeroes the heights and keeps the card pointer that
 * DaubCell reads; the bingo check then works on the stored heights alone.
 */
#include "game/variants/TwoColumnsData.h"

#include "core/Logger.h"
#include "engine/runtime/Format.h"

TwoColumnsData::TwoColumnsData(std::uint8_t progressCount, std::uint8_t stepsForProgress,
                               std::uint8_t progressCountForBingo)
    : progressCount(progressCount), progressCountForBingo(progressCountForBingo), stepsForProgress(stepsForProgress) {
    // The parameter hides the member here, so this-> reaches the stored count while the log prints
    // the requested one.
    if (this->progressCount < CardData::SIZE) {
        Logger::LogError(engine::Format("Two-columns game: {0} tracks cannot hold the card's {1} columns, {1} used",
                                        progressCount, CardData::SIZE),
                         LoggerGroups::UNGROUPED);
        this->progressCount = CardData::SIZE;
    }
}

void TwoColumnsData::StartRound(const CardData& cardData) {
    progress.assign(progressCount, 0);
    card = &cardData;
}

bool TwoColumnsData::DaubCell(std::uint8_t number, std::uint8_t& progressIndex) {
    const int column = CardData::GetColumnByNumber(number);
    progressIndex = static_cast<std::uint8_t>(column);
    if (!card || column < 0 || column >= CardData::SIZE || static_cast<std::size_t>(column) >= progress.size())
        return false;
    std::uint8_t height = 0;
    // The number's own flag must already be set. Bottom two cells and the top one daubed give 2,
    // since the gap ends the scan.
    for (int row = CardData::SIZE - 1; row >= 0 && card->Cells[column][row].clickedPosition; --row) ++height;
    if (progress[column] >= height) return false;
    progress[column] = height;
    return true;
}

bool TwoColumnsData::IsBingo() const {
    return progress_detail::FullTracks(progress, stepsForProgress) >= progressCountForBingo;
}
