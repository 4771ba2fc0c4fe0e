#pragma once

#include <cstdint>
#include <memory>

#include "core/config/PowerUpType.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "game/AutoDauber.h"
#include "game/DaubStyle.h"
#include "player/PatternsMode.h"

namespace engine {
class UIScrollView;
}
class Game;

// The round controller of a loaded room scene: the static Instance and the events every other part of
// the game listens to. Handlers are added and removed in pairs; every event is raised on the main loop.
class GameControllerBase : public engine::Component {
public:
    // Raised when a controller wakes, right after Instance is set.
    static engine::Event<>& Initialized();
    // The controller of the loaded room scene, or none.
    static GameControllerBase* Instance();
    // Rounds finished since the application started; never stored.
    static int rounds;

    // Each called ball, after it is marked on the player's cards.
    engine::Event<std::uint8_t> NumberWasCalled;
    // At the end of the round start, after the cards are dealt and the bots made.
    engine::Event<> RoundStarted;
    // When the round finishes, before the round-rewards popup.
    engine::Event<> RoundFinished;
    // Each good bingo of the player: the card's index among the active cards and the place.
    engine::Event<std::uint8_t, int> CardBingo;
    // After the player's power-up was applied and taken from the stock.
    engine::Event<PowerUpType> PowerUpWasUsed;
    // A daubed chest cell added a chest to the round's rewards.
    engine::Event<> ChestCollected;

    engine::Ref<engine::UIScrollView> userCardsScrollView;
    // The player's cards this round (1 to 4).
    std::uint8_t SelectedAmountOfCards = 0;
    bool InPlay = false;
    ::PatternsMode SelectedMode = ::PatternsMode::Standard;
    std::shared_ptr<::Game> Game;

    // Called once by the scene loader with the room.
    virtual void StartGame(std::shared_ptr<::Game> currentGame) { Game = std::move(currentGame); }
    virtual void ApplyDaubStyle(const DaubStyle& style) = 0;
    virtual DaubStyle GetDaubStyle() = 0;
    // A round in play, or cards bought in the open round setup.
    virtual bool HasBoughtCards() const = 0;
    // What carries out the round aids over this controller's cards; none for a controller without cards.
    virtual std::unique_ptr<AutoDauber> CreateAutoDauber() { return nullptr; }

    static void ResetForTests() { rounds = 0; }

protected:
    void Awake() override;
    void OnDestroy() override;
};
