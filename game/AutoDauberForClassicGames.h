#pragma once

#include <cstdint>

#include "game/AutoDauber.h"
#include "game/GameController.h"

// The aids of the classic rooms add the BINGO button: a ready bingo is claimed at once in auto-daub,
// and the button pulses in daub hints.
class AutoDauberForClassicGames
    : public AutoDauberGeneric<GameController, BingoCardUIController, BingoCardCellUIController> {
public:
    explicit AutoDauberForClassicGames(GameController& controller);

    void Game_BingoIsReady(std::uint8_t cardIndex);
    void DaubBingo(std::uint8_t cardIndex);
    void DaubHintBingo(std::uint8_t cardIndex, DaubHintAnimator& animator);

private:
    BingoCardUIController* ActiveCard(std::uint8_t cardIndex) const;

    engine::Subscription bingoIsReady;
};
