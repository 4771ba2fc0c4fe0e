/*
 * Produces the random material of a round: the call order of the 75 balls and the cards. Both come
 * from ShuffleNumbers, and the two card providers differ only in the flag they pass to DealCard.
 */
#include "game/CardProviders.h"

#include <memory>

#include "core/MathUtility.h"

std::vector<std::uint8_t> BasicBallsSequenceProvider::GetSequence() {
    return ShuffleNumbers(75);
}

std::vector<std::uint8_t> BasicBallsSequenceProvider::ShuffleNumbers(std::uint8_t max) {
    std::vector<std::uint8_t> numbers;
    numbers.reserve(max);
    // The counter is an int because an 8-bit one would wrap at a max of 255 and never end the
    // loop.
    for (int i = 1; i <= max; ++i) numbers.push_back(static_cast<std::uint8_t>(i));
    MathUtility::ShuffleNumbers(numbers);
    return numbers;
}

namespace {

CardDataPtr DealCard(bool freeCentre) {
    auto card = std::make_shared<CardData>();
    for (int column = 0; column < CardData::SIZE; ++column) {
        const std::vector<std::uint8_t> shuffle = BasicBallsSequenceProvider::ShuffleNumbers(15);
        for (int row = 0; row < CardData::SIZE; ++row) {
            CellData& cell = card->Cells[column][row];
            if (freeCentre && column == 2 && row == 2) {
                // The shuffled value of the centre is drawn and left unused.
                cell.number = 0;
                // Both flags are set so that CheckBingoCombination accepts lines through the
                // centre from the start.
                cell.numberWasCalled = true;
                cell.clickedPosition = true;
            } else {
                // Column 3 with a shuffled 7 gives 45 + 7 = 52. The columns' ranges do not
                // overlap, so no number appears twice on a card.
                cell.number = static_cast<std::uint8_t>(15 * column + shuffle[row]);
            }
        }
    }
    return card;
}

}  // namespace

CardDataPtr BasicCardProvider::GetCard() {
    return DealCard(true);
}

CardDataPtr CardProviderWithoutCenter::GetCard() {
    return DealCard(false);
}
