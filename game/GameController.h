#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/CardViews.h"
#include "game/GameControllerGeneric.h"
#include "game/UserData.h"

class RoundStatistic;

// The round controller of the classic rooms: daubing and undaubing, the BINGO button and its place,
// the bad call that locks a card, the instant-bingo cell, the bots and the round's bingo budget, and
// the round statistic.
class GameController : public GameControllerGeneric<BingoCardUIController, BingoCardCellUIController> {
public:
    static constexpr int BAD_CALL_LOCK_TIME = 15;

    // First thing of a round start, before the cards are dealt and the balls drawn (the tutorial puts
    // its own providers in place here).
    engine::Event<> GameInitialization;
    engine::Event<std::uint8_t> CardBlocked;
    engine::Event<std::uint8_t> CardUnblocked;
    engine::Event<std::uint8_t, std::uint8_t> NotCalledNumberWasMarked;
    engine::Event<std::uint8_t, std::uint8_t> NumberWasUnmarked;
    // An unlocked card of the player holds a bingo that may be claimed.
    engine::Event<std::uint8_t> BingoIsReady;

    std::vector<UserDataPtr> botsData;

    GameController();
    ~GameController() override;

    int UsersCount() const { return usersCount; }
    void SetUsersCount(int value) { usersCount = value; }
    RoundStatistic* CurrentRoundStatistic() const { return roundStatistic.get(); }

    void StartGame(std::shared_ptr<::Game> currentGame) override;
    void ProcessCellClick(BingoCardUIController& card, BingoCardCellUIController& cell) override;
    void MarkNumberAtUserCards(std::uint8_t currentNumber) override;
    void OnPowerUpFlyAnimationCompleted(BingoCardCellUIController* cell, engine::GameObject* flyingObject,
                                        engine::GameObject* formerParent, bool daub) override;
    void StartRound(std::uint8_t countCards) override;
    void FinishRound(bool showRoundOver) override;
    engine::Routine CheckBotsCards(std::uint8_t currentNumber) override;
    void GenerateBotsWithCards(std::uint8_t countCards) override;
    void StopBots() override;
    std::unique_ptr<IPowerUpsProvider> CreatePowerUpsProvider() override;

    // A line of the round's table is complete, or a called instant-bingo cell is daubed (or the card
    // is a bot's).
    bool HasBingo(const CardData& cardData, bool isBot) const;
    // Whether this room is the last one unlocked for the player's level on the active track.
    bool IsLastAvailableGame() const;
    void ProcessBotCardBingo(const UserDataPtr& user);
    // The ceiling of percent / 100 times the cards in play, in single precision.
    static int CalculateBingoBudget(int percent, std::int64_t totalCards);

    // The BINGO button of a card.
    void BingoClicked(BingoCardUIController& card);
    // The card's bingo is claimed for the player (the BINGO button with a bingo, or auto-daub).
    void GoodBingo(BingoCardUIController& card);
    std::unique_ptr<AutoDauber> CreateAutoDauber() override;

protected:
    void OnDestroy() override;

private:
    void CardUnlocked(BingoCardUIController& card);
    void RaiseBingoIsReadyIfClaimable(BingoCardUIController& card);

    std::unique_ptr<RoundStatistic> roundStatistic;
    std::vector<engine::Subscription> cardSubscriptions;
};

extern template class GameControllerGeneric<BingoCardUIController, BingoCardCellUIController>;
