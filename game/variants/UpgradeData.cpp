/*
 * Deals the card's shuffled numbers out to tracks, then turns each daub into a map lookup and a
 * step on the track found. StartRound adds bindings without emptying the map, so Clear has to run
 * between rounds, or old bindings and the kept bingo track carry over.
 */
#include "game/variants/UpgradeData.h"

#include "core/Logger.h"
#include "core/MathUtility.h"
#include "engine/runtime/Format.h"
#include "game/CardData.h"

UpgradeData::UpgradeData(std::uint8_t progressCount, std::uint8_t stepsForProgress, std::uint8_t progressCountForBingo)
    : progressCount(progressCount), progressCountForBingo(progressCountForBingo), stepsForProgress(stepsForProgress) {}

void UpgradeData::StartRound(const CardData& cardData) {
    progress.assign(progressCount, 0);
    SelectCells(cardData);
}

void UpgradeData::SelectCells(const CardData& card) {
    std::vector<std::uint8_t> numbers = progress_detail::NumbersByColumns(card);
    MathUtility::ShuffleNumbers(numbers);
    std::size_t next = 0;
    for (std::uint8_t track = 0; track < progressCount; ++track)
        for (std::uint8_t step = 0; step < stepsForProgress; ++step) {
            while (next < numbers.size() && numbers[next] == 0) ++next;
            if (next == numbers.size()) {
                // More numbers asked for than the card holds: the rest of the tracks stay unbound.
                Logger::LogError(engine::Format("Upgrade game: {0} tracks of {1} numbers do not fit on a card",
                                                progressCount, stepsForProgress),
                                 LoggerGroups::UNGROUPED);
                return;
            }
            // Advancing next uses the number up, so no two slots share one: with 2 steps, the
            // first two non-zero numbers go to track 0, the next two to track 1.
            progressIndexByNumber[numbers[next++]] = track;
        }
}

bool UpgradeData::DaubCell(std::uint8_t number, std::uint8_t& progressIndex) {
    progressIndex = 0;
    auto found = progressIndexByNumber.find(number);
    // The track is checked as well because a map set from outside may name one beyond progress,
    // which is empty until StartRound.
    if (found == progressIndexByNumber.end() || found->second >= progress.size()) return false;
    progressIndex = found->second;
    // The binding stays in the map, so another call with the same number counts another step.
    ++progress[progressIndex];
    return true;
}

int UpgradeData::GetBingoProgressIndex() {
    if (bingoProgressIndex) return *bingoProgressIndex;
    std::vector<int> complete;
    for (std::size_t i = 0; i < progress.size(); ++i)
        if (progress[i] >= stepsForProgress) complete.push_back(static_cast<int>(i));
    if (complete.empty()) return 0;
    // With counts 3, 1, 3 and 3 steps, the draw is between tracks 0 and 2; storing it makes later
    // calls agree.
    bingoProgressIndex = MathUtility::SelectRandomValue(complete);
    return *bingoProgressIndex;
}

bool UpgradeData::IsBingo() const {
    return progress_detail::FullTracks(progress, stepsForProgress) >= progressCountForBingo;
}

// The step counts are left alone, so IsBingo keeps its answer until the next StartRound.
void UpgradeData::Clear() {
    bingoProgressIndex.reset();
    progressIndexByNumber.clear();
}
