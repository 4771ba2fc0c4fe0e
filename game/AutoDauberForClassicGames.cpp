/*
 * Turns the controller's BingoIsReady event into the response of the current mode. The event
 * carries only a card index; both responses resolve it through ActiveCard, which gives null
 * outside play, and then leave locked cards alone.
 */
#include "game/AutoDauberForClassicGames.h"

#include "engine/ui/UIButton.h"

AutoDauberForClassicGames::AutoDauberForClassicGames(GameController& controller) : AutoDauberGeneric(controller) {
    bingoIsReady = controller.BingoIsReady.Add([this](std::uint8_t cardIndex) { Game_BingoIsReady(cardIndex); });
}

void AutoDauberForClassicGames::Game_BingoIsReady(std::uint8_t cardIndex) {
    switch (currentMode) {
        case Mode::Manually:
            return;
        case Mode::AutoDaub:
            DaubBingo(cardIndex);
            return;
        case Mode::DaubHint:
            DaubHintBingo(cardIndex, HintAnimator());
            return;
    }
    ModeOutOfRange();
}

BingoCardUIController* AutoDauberForClassicGames::ActiveCard(std::uint8_t cardIndex) const {
    GameController* controller = Controller();
    // The bound is tested before the subscript, so with two cards an index of 2 gives null instead
    // of reading past the end.
    if (!controller || !controller->InPlay || cardIndex >= controller->ActiveUserBingoCards.size()) return nullptr;
    return controller->ActiveUserBingoCards[cardIndex].Get();
}

void AutoDauberForClassicGames::DaubBingo(std::uint8_t cardIndex) {
    BingoCardUIController* card = ActiveCard(cardIndex);
    // Controller() needs no check of its own here, because ActiveCard returns a card only when the
    // controller exists.
    if (card && !card->IsLocked()) Controller()->GoodBingo(*card);
}

void AutoDauberForClassicGames::DaubHintBingo(std::uint8_t cardIndex, DaubHintAnimator& animator) {
    BingoCardUIController* card = ActiveCard(cardIndex);
    if (card && !card->IsLocked()) animator.Animate(card->bingoButton.Get());
}
