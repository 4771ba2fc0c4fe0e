#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/Event.h"
#include "game/DaubHint.h"

// Carries out the round aid in force: every called number daubed for the player (auto-daub), every
// called number on a card pulsing until it is daubed (daub hints), or nothing (by hand).
class AutoDauber {
public:
    enum class Mode : std::int32_t { Manually = 0, AutoDaub = 1, DaubHint = 2 };

    virtual ~AutoDauber() = default;

    Mode CurrentMode() const { return currentMode; }
    // Leaving the hints clears their pulse first.
    void SetCurrentMode(Mode mode) {
        if (currentMode == Mode::DaubHint) StopDaubHintMode();
        currentMode = mode;
    }
    virtual void StopDaubHintMode() = 0;

protected:
    [[noreturn]] static void ModeOutOfRange() {
        throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'CurrentMode')");
    }

    Mode currentMode = Mode::Manually;
};

// The aids over a round controller of any kind: TController has the active cards of TCardView with
// cells of TCardCell, a tap handler, InPlay and the round's events.
template <class TController, class TCardView, class TCardCell>
class AutoDauberGeneric : public AutoDauber {
public:
    explicit AutoDauberGeneric(TController& controller)
        : game(&controller), hintAnimator(&controller.gameObject()) {
        subscriptions.push_back(controller.NumberWasCalled.Add([this](std::uint8_t n) { Game_NumberWasCalled(n); }));
        subscriptions.push_back(controller.RoundFinished.Add([this] { Game_RoundFinished(); }));
        subscriptions.push_back(controller.CalledNumberWasMarked.Add(
            [this](std::uint8_t card, std::uint8_t n) { Game_CalledNumberWasMarked(card, n); }));
        subscriptions.push_back(controller.CellDaubedByPowerup.Add(
            [this](std::uint8_t card, std::uint8_t n) { Game_CellDaubedByPowerup(card, n); }));
    }

    void StopDaubHintMode() override { hintAnimator.StopAnimations(); }
    DaubHintAnimator& HintAnimator() { return hintAnimator; }

    void Game_NumberWasCalled(std::uint8_t number) {
        switch (currentMode) {
            case Mode::Manually:
                return;
            case Mode::AutoDaub:
                Daub(number);
                return;
            case Mode::DaubHint:
                DaubHint(number);
                return;
        }
        ModeOutOfRange();
    }

    // Each unlocked active card holding the number gets the tap a player would give it.
    void Daub(std::uint8_t number) {
        TController* controller = game.Get();
        if (!controller || !controller->InPlay) return;
        // A tap may end the round or change the list: walk a copy.
        const std::vector<engine::Ref<TCardView>> cards = controller->ActiveUserBingoCards;
        for (const auto& ref : cards) {
            TCardView* card = ref.Get();
            if (!card || card->IsLocked()) continue;
            TCardCell* cell = nullptr;
            if (card->TryGetCellByNumber(number, cell) && cell) controller->ProcessCellClick(*card, *cell);
            if (!controller->InPlay) return;
        }
    }

    // A card in its bad-call lock still gets hints; a won card does not.
    void DaubHint(std::uint8_t number) {
        TController* controller = game.Get();
        if (!controller || !controller->InPlay) return;
        for (const auto& ref : controller->ActiveUserBingoCards) {
            TCardView* card = ref.Get();
            if (!card || card->IsBingo()) continue;
            TCardCell* cell = nullptr;
            if (card->TryGetCellByNumber(number, cell) && cell && !cell->IsDaubed())
                hintAnimator.Animate(cell->GetNotDaubedLabel());
        }
    }

    void Game_CalledNumberWasMarked(std::uint8_t cardIndex, std::uint8_t number) { StopHint(cardIndex, number); }
    void Game_CellDaubedByPowerup(std::uint8_t cardIndex, std::uint8_t number) { StopHint(cardIndex, number); }
    void Game_RoundFinished() { hintAnimator.StopAnimations(); }

protected:
    TController* Controller() const { return game.Get(); }

private:
    void StopHint(std::uint8_t cardIndex, std::uint8_t number) {
        if (currentMode != Mode::DaubHint) return;
        TController* controller = game.Get();
        if (!controller || cardIndex >= controller->ActiveUserBingoCards.size()) return;
        TCardView* card = controller->ActiveUserBingoCards[cardIndex].Get();
        TCardCell* cell = nullptr;
        if (card && card->TryGetCellByNumber(number, cell) && cell) hintAnimator.StopAnimation(cell->GetNotDaubedLabel());
    }

    engine::Ref<TController> game;
    DaubHintAnimator hintAnimator;
    std::vector<engine::Subscription> subscriptions;
};
