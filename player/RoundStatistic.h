#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/PowerUpType.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "player/MiddleValue.h"
#include "player/PatternsMode.h"
#include "player/PlayerField.h"

class BingoCardUIController;
class GameController;
class Player;

// How the player handled one classic round, as the play statistics fold it in. Made with the round
// controller when a round starts, it records from the round's events (times are the engine's game
// time in seconds) until it is disposed; the computed means below read its cards.
class RoundStatistic {
public:
    static constexpr std::int32_t MAX_CARDS_COUNT = 4;

    enum class UncalledMarkError : std::int32_t { None = 0, Temporary = 1, Permanently = 2 };

    // One number of one card. Times are game seconds; -1 until they happen.
    struct NumberInfo {
        float CalledTime = -1;
        bool CalledAndClicked = false;
        UncalledMarkError UncalledMarkErrorState = UncalledMarkError::None;
        float UncalledMarkErrorTime = -1;
    };

    struct Card {
        std::map<std::uint8_t, NumberInfo> InfoByNumber;
        // False while the card is blocked and after its bingo.
        bool Enabled = true;
        float AvailableBingoTime = -1;
        bool BingoClaimed = false;
    };

    // Delay from a call to its mark, by how many other cards already had the number marked.
    std::vector<MiddleValue> MarkNumberDelays = std::vector<MiddleValue>(MAX_CARDS_COUNT);
    MiddleValue FixUncalledNumberDelay;
    MiddleValue ClaimBingoDelay;
    MiddleValue BoosterActivationDelay;
    // Power-ups gained during the round.
    std::int32_t BoostersPurchasedInRound = 0;
    std::int32_t CardsCount = 0;
    bool IsLastAvailableGame = false;
    ::PatternsMode PatternsMode = ::PatternsMode::Standard;

    std::vector<Card> cards;
    std::int32_t badCallCount = 0;
    // The last moment a power-up became ready; the round's start until the first one.
    float lastPowerupIsReadyTime = 0;
    std::int32_t lastPowerupsCount = 0;

    // An empty record (nothing listens).
    RoundStatistic() = default;
    // Records the round of the controller on the player's cards, in the controller's order.
    RoundStatistic(GameController& game, Player* player, const std::vector<engine::Ref<BingoCardUIController>>& cardViews,
                   bool isLastAvailableGame);
    RoundStatistic(RoundStatistic&&) = default;
    RoundStatistic& operator=(RoundStatistic&&) = default;
    ~RoundStatistic();
    // Removes every handler creation added.
    void Dispose();

    // The share of called numbers (on enabled cards) that were marked.
    MiddleValue GetMarkedShare() const;
    // Marks placed on numbers not yet called among all marks counted.
    MiddleValue GetWrongMarkShare() const;
    // One sample per card that had a bingo: 1 when it was not claimed.
    MiddleValue GetMissedBingoRate() const;
    // Bad calls among claimed bingos and bad calls.
    MiddleValue GetCombinationError() const;

    // The round's events.
    void Game_NumberWasCalled(std::uint8_t number);
    void Game_BingoIsReady(std::uint8_t cardIndex);
    void Game_CalledNumberWasMarked(std::uint8_t cardIndex, std::uint8_t number);
    void Game_NotCalledNumberWasMarked(std::uint8_t cardIndex, std::uint8_t number);
    void Game_NumberWasUnmarked(std::uint8_t cardIndex, std::uint8_t number);
    void Game_CardBlocked(std::uint8_t cardIndex);
    void Game_CardUnblocked(std::uint8_t cardIndex);
    void Game_CardBingo(std::uint8_t cardIndex, int place);
    void Game_PowerUpIsReady();
    void Game_PowerUpWasUsed(PowerUpType type);
    void Player_EntitiesChanged(const std::vector<PlayerField>& fields);

private:
    static float Now();
    Card& CardAt(std::uint8_t cardIndex);
    NumberInfo& InfoAt(std::uint8_t cardIndex, std::uint8_t number);

    engine::Ref<Player> player;
    std::vector<engine::Subscription> subscriptions;
};
