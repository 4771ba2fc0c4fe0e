#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameLoader.h"
#include "core/config/PowerUpType.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "game/GameControllerBase.h"
#include "game/variants/ProgressData.h"
#include "player/PlayerField.h"

class BingoScenesProvider;
class DownloadManager;
class GameFlow;
class OffersManager;
class Player;
class PopupController;
class PopupsManager;
class ScenesManager;

// Where a daily task stands.
enum class TaskState : std::int32_t { Locked = 0, InProgress = 1, Reward = 2, Completed = 3 };

// A daily task at run time: it watches the game and counts its progress while it is the day's
// current task.
class IDailyTask {
public:
    virtual ~IDailyTask() = default;

    // Raised when the progress changes or the task completes.
    virtual engine::Event<IDailyTask&>& Changed() = 0;
    virtual const std::string& Description() const = 0;
    virtual std::int32_t CurrentValue() const = 0;
    virtual std::int32_t NeededValue() const = 0;
    virtual bool IsBigReward() const = 0;
    virtual void SetIsBigReward(bool value) = 0;
    virtual bool RewardWasCollected() const = 0;
    virtual void SetRewardWasCollected(bool value) = 0;
    virtual bool IsCompleted() const = 0;
    virtual const std::string& Name() const = 0;
    virtual const std::string& IconAssetBundleUrl() const = 0;
    virtual const std::string& IconPrefabName() const = 0;
    virtual float IconScale() const = 0;
    virtual engine::Vector3 IconPosition() const = 0;
    virtual const std::string& Scene() const = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual TaskState GetState() const = 0;
    virtual void LoadNeededScene(bool showPopup) = 0;
};

// What every task is built with (handed on by the factory).
struct DailyTaskServices {
    Player* player = nullptr;
    ScenesManager* scenesManager = nullptr;
    std::shared_ptr<BingoScenesProvider> bingoScenesProvider;
    PopupsManager* popupsManager = nullptr;
    std::shared_ptr<::GameFlow> gameFlow;
    GamePreviewMode taskMode = GamePreviewMode::DailyTask;
    DownloadManager* downloadManager = nullptr;
    std::shared_ptr<::GameLoader> gameLoader;
    OffersManager* offersManager = nullptr;
};

// The common base: the stored values, the life cycle and the scene tracking.
class DailyTask : public IDailyTask {
public:
    explicit DailyTask(DailyTaskServices services);
    ~DailyTask() override;
    DailyTask(const DailyTask&) = delete;
    DailyTask& operator=(const DailyTask&) = delete;

    engine::Event<IDailyTask&>& Changed() override { return changed; }
    const std::string& Description() const override { return description; }
    void SetDescription(std::string value) { description = std::move(value); }
    std::int32_t CurrentValue() const override { return currentValue; }
    // Raises Changed only when the value differs.
    void SetCurrentValue(std::int32_t value);
    std::int32_t NeededValue() const override { return neededValue; }
    void SetNeededValue(std::int32_t value) { neededValue = value; }
    bool IsBigReward() const override { return isBigReward; }
    void SetIsBigReward(bool value) override { isBigReward = value; }
    bool RewardWasCollected() const override { return rewardWasCollected; }
    void SetRewardWasCollected(bool value) override { rewardWasCollected = value; }
    bool IsCompleted() const override { return isCompleted; }
    void SetIsCompleted(bool value) { isCompleted = value; }
    const std::string& Name() const override { return name; }
    void SetName(std::string value) { name = std::move(value); }
    const std::string& IconAssetBundleUrl() const override { return iconAssetBundleUrl; }
    void SetIconAssetBundleUrl(std::string value) { iconAssetBundleUrl = std::move(value); }
    const std::string& IconPrefabName() const override { return iconPrefabName; }
    void SetIconPrefabName(std::string value) { iconPrefabName = std::move(value); }
    float IconScale() const override { return iconScale; }
    void SetIconScale(float value) { iconScale = value; }
    engine::Vector3 IconPosition() const override { return iconPosition; }
    void SetIconPosition(engine::Vector3 value) { iconPosition = value; }
    const std::string& Scene() const override { return scene; }
    void SetScene(std::string value) { scene = std::move(value); }

    TaskState GetState() const override;
    void LoadNeededScene(bool showPopup) override;
    void Start() override;
    void Stop() override;
    // Kinds that watch balances keep counting in the gift shop.
    virtual bool IsNeededStopOnKittyShop() const { return true; }

    bool IsMonitoring() const { return monitoring; }
    bool IsStarted() const { return isStarted; }
    // The task's room, or one chosen now for a task tied to no room; empty when none suits.
    std::string GetScene() const;
    bool HasNeededValue() const { return currentValue >= neededValue; }

protected:
    virtual void StartMonitoring() { monitoring = true; }
    virtual void StopMonitoring() { monitoring = false; }
    void Complete();
    // A room scene is loaded, and it is the task's room (or the task has none).
    bool IsNeededSceneLoaded() const;
    bool IsGameSceneLoaded() const;
    void AddValue(std::int64_t value);

    Player* player;
    ScenesManager* scenesManager;
    PopupsManager* popupsManager;
    DailyTaskServices services;

private:
    void OnLevelLoaded();

    engine::Event<IDailyTask&> changed;
    std::string description;
    bool isBigReward = false;
    bool isCompleted = false;
    std::string name;
    std::string iconAssetBundleUrl;
    std::string iconPrefabName;
    float iconScale = 0;
    engine::Vector3 iconPosition{};
    std::string scene;
    std::int32_t neededValue = 0;
    bool rewardWasCollected = false;
    bool monitoring = false;
    bool isStarted = false;
    std::int32_t currentValue = 0;
    engine::Subscription levelLoaded;
};

// A task counting the events of a room's round controller of kind TGameController.
template <class TGameController>
class GameTask : public DailyTask {
public:
    using DailyTask::DailyTask;

    // The bound controller, or none (also once its room is gone).
    TGameController* GameController() const {
        return dynamic_cast<TGameController*>(controller.Get());
    }

protected:
    void StartMonitoring() override {
        DailyTask::StartMonitoring();
        TryBind();
        // A room's controller may come later, or anew when the room reloads.
        initialized = GameControllerBase::Initialized().Add([this] { TryBind(); });
        popupHidden = SubscribePopupHidden();
    }
    void StopMonitoring() override {
        DailyTask::StopMonitoring();
        popupHidden.Reset();
        initialized.Reset();
        UnsubscribeFromGameController();
        controller = nullptr;
    }
    // Subscribing is only called with a bound controller; unsubscribing also without one.
    virtual void SubscribeOnGameController() = 0;
    virtual void UnsubscribeFromGameController() = 0;
    // Completes once the round-rewards popup closes with the goal reached.
    void OnPopupHidden(PopupController& popup);

private:
    void TryBind() {
        GameControllerBase* current = GameControllerBase::Instance();
        if (!dynamic_cast<TGameController*>(current) || controller.Get() == current) return;
        UnsubscribeFromGameController();
        controller = current;
        SubscribeOnGameController();
    }
    engine::Subscription SubscribePopupHidden();

    engine::Ref<GameControllerBase> controller;
    engine::Subscription initialized;
    engine::Subscription popupHidden;
};

// Whether a hidden popup is the round-rewards popup (or a subclass of it).
bool IsRoundRewardsPopup(PopupController& popup);
engine::Subscription AddPopupHidden(PopupsManager* popupsManager, std::function<void(PopupController&)> handler);

template <class TGameController>
void GameTask<TGameController>::OnPopupHidden(PopupController& popup) {
    if (IsRoundRewardsPopup(popup) && HasNeededValue() && !IsCompleted()) Complete();
}

template <class TGameController>
engine::Subscription GameTask<TGameController>::SubscribePopupHidden() {
    return AddPopupHidden(popupsManager, [this](PopupController& popup) { OnPopupHidden(popup); });
}

// Counts the player's bingos; with requirePatternMode only in rounds of the room's special pattern.
class ClaimBingoXTimes : public GameTask<GameControllerBase> {
public:
    ClaimBingoXTimes(DailyTaskServices services, bool requirePatternMode)
        : GameTask(std::move(services)), requirePatternMode(requirePatternMode) {}
    bool RequirePatternMode() const { return requirePatternMode; }

protected:
    void SubscribeOnGameController() override;
    void UnsubscribeFromGameController() override { cardBingo.Reset(); }

private:
    bool requirePatternMode;
    engine::Subscription cardBingo;
};

// Counts rounds in which the player claimed at least bingoTimes bingos.
class ClaimBingoXTimesInOneRoundYTimes : public GameTask<GameControllerBase> {
public:
    ClaimBingoXTimesInOneRoundYTimes(DailyTaskServices services, std::int32_t bingoTimes)
        : GameTask(std::move(services)), bingoTimes(bingoTimes) {}
    std::int32_t BingoTimes() const { return bingoTimes; }

protected:
    void SubscribeOnGameController() override;
    void UnsubscribeFromGameController() override;

private:
    std::int32_t bingoTimes;
    std::int32_t bingo = 0;
    engine::Subscription roundStarted, cardBingo, roundFinished;
};

// Counts bingos claimed at the given place or better.
class ClaimNPlaceOrBetterBingoXTimes : public GameTask<GameControllerBase> {
public:
    ClaimNPlaceOrBetterBingoXTimes(DailyTaskServices services, std::int32_t place)
        : GameTask(std::move(services)), place(place) {}
    std::int32_t Place() const { return place; }

protected:
    void SubscribeOnGameController() override;
    void UnsubscribeFromGameController() override { cardBingo.Reset(); }

private:
    std::int32_t place;
    engine::Subscription cardBingo;
};

// Adds a round's bingos at its end when no power-up was used in it.
class ClaimBingoWithoutBoostersInRound : public GameTask<GameControllerBase> {
public:
    using GameTask::GameTask;

protected:
    void SubscribeOnGameController() override;
    void UnsubscribeFromGameController() override;

private:
    std::int32_t bingo = 0;
    bool powerUpWasUsed = false;
    engine::Subscription roundStarted, powerUp, cardBingo, roundFinished;
};

// Counts power-ups used of one kind (Undefined: any kind).
class UseXBoosters : public GameTask<GameControllerBase> {
public:
    UseXBoosters(DailyTaskServices services, PowerUpType neededPowerUpType)
        : GameTask(std::move(services)), neededPowerUpType(neededPowerUpType) {}
    PowerUpType NeededPowerUpType() const { return neededPowerUpType; }

protected:
    void SubscribeOnGameController() override;
    void UnsubscribeFromGameController() override { powerUp.Reset(); }

private:
    PowerUpType neededPowerUpType;
    engine::Subscription powerUp;
};

class CollectXChests : public GameTask<GameControllerBase> {
public:
    using GameTask::GameTask;

protected:
    void SubscribeOnGameController() override;
    void UnsubscribeFromGameController() override { chest.Reset(); }

private:
    engine::Subscription chest;
};

// What a multi-bingo round controller tells the tasks: the bingos on one of the player's cards.
class IMultiBingoGame {
public:
    virtual ~IMultiBingoGame() = default;
    virtual std::int32_t BingoCountOnCard(std::uint8_t card) const = 0;
};

// Counts bingos after which a card holds exactly bingoCountOnCard bingos (double, triple, mega), in the
// multi-bingo room (or a controller that tells its cards' counts).
class MultiBingoTask : public GameTask<GameControllerBase> {
public:
    MultiBingoTask(DailyTaskServices services, std::int32_t bingoCountOnCard)
        : GameTask(std::move(services)), bingoCountOnCard(bingoCountOnCard) {}
    std::int32_t BingoCountOnCard() const { return bingoCountOnCard; }

protected:
    void SubscribeOnGameController() override;
    void UnsubscribeFromGameController() override { cardBingo.Reset(); }

private:
    std::int32_t bingoCountOnCard;
    engine::Subscription cardBingo;
};

// The exotic games whose card progress the tasks count.
enum class ExoticProgressGame { AI, Upgrade, TwoColumns, HappyFlight };

// One card of a progress game as the tasks see it.
class IExoticProgressCard {
public:
    virtual ~IExoticProgressCard() = default;
    // Raised when the card's progress animation ends.
    virtual engine::Event<>& AnimationFinished() = 0;
    virtual const ProgressDataPtr& ProgressData() const = 0;
};

// What a progress game's round controller tells the tasks.
class IExoticProgressGameController {
public:
    virtual ~IExoticProgressGameController() = default;
    virtual ExoticProgressGame ProgressGame() const = 0;
    // The player's cards of the round.
    virtual std::vector<IExoticProgressCard*> ProgressCards() = 0;
};

// Counts the growth of the cards' progress in one slot (or all slots) of one exotic game: the rooms of
// that game, or a controller that tells its progress cards.
class ExoticGameProgress : public GameTask<GameControllerBase> {
public:
    static constexpr std::int32_t ANY_PROGRESS_INDEX = -1;

    ExoticGameProgress(DailyTaskServices services, ExoticProgressGame game, std::int32_t progressIndex,
                       bool onlyFullSteps)
        : GameTask(std::move(services)), game(game), progressIndex(progressIndex), onlyFullSteps(onlyFullSteps) {}
    ~ExoticGameProgress() override;

    ExoticProgressGame Game() const { return game; }
    std::int32_t ProgressIndex() const { return progressIndex; }
    bool OnlyFullSteps() const { return onlyFullSteps; }
    // Counts a card's progress as it stands now.
    void CountProgress(const IProgressData& data);

protected:
    void StartMonitoring() override;
    void StopMonitoring() override;
    void SubscribeOnGameController() override;
    void UnsubscribeFromGameController() override {
        roundStarted.Reset();
        ForgetCards();
    }
    virtual void SubscribeOnCards();
    virtual std::uint8_t GetProgress(const IProgressData& data, std::size_t slot) const;
    // The round's progress cards of the bound controller.
    std::vector<IExoticProgressCard*> ProgressCards();

private:
    void ForgetCards();

    ExoticProgressGame game;
    std::int32_t progressIndex;
    bool onlyFullSteps;
    std::map<const IProgressData*, std::vector<std::uint8_t>> lastProgresses;

protected:
    // The listeners on the kept cards.
    std::vector<engine::Subscription> cards;
    // The cards of a room's controller, seen through the tasks' card interface.
    std::vector<std::unique_ptr<IExoticProgressCard>> roomCards;

private:
    bool cardsKept = false;
    engine::Subscription roundStarted;
};

// The character-walk games (Baby Boom, My Little Chameleon, Dwarfs Kingdom).
class ExoticAIGameProgress : public ExoticGameProgress {
public:
    ExoticAIGameProgress(DailyTaskServices services, std::int32_t progressIndex, bool onlyFullSteps)
        : ExoticGameProgress(std::move(services), ExoticProgressGame::AI, progressIndex, onlyFullSteps) {}
};

// The upgrade games (Cat Show, Coffee Break, Mysterious Japan ...).
class ExoticUpgradeGameProgress : public ExoticGameProgress {
public:
    ExoticUpgradeGameProgress(DailyTaskServices services, std::int32_t progressIndex, bool onlyFullSteps)
        : ExoticGameProgress(std::move(services), ExoticProgressGame::Upgrade, progressIndex, onlyFullSteps) {}
};

// The two-columns game (Giraffe Family).
class ExoticTwoColumnsGameProgress : public ExoticGameProgress {
public:
    ExoticTwoColumnsGameProgress(DailyTaskServices services, std::int32_t progressIndex, bool onlyFullSteps)
        : ExoticGameProgress(std::move(services), ExoticProgressGame::TwoColumns, progressIndex, onlyFullSteps) {}
};

// The flight game: the flight data's own progress event, in whole eighths.
class ExoticHappyFlightGameProgress : public ExoticGameProgress {
public:
    explicit ExoticHappyFlightGameProgress(DailyTaskServices services)
        : ExoticGameProgress(std::move(services), ExoticProgressGame::HappyFlight, 0, false) {}

protected:
    void SubscribeOnCards() override;
    std::uint8_t GetProgress(const IProgressData& data, std::size_t slot) const override;
};

// A task that counts a balance of the player.
class PlayerEntitiesTask : public DailyTask {
public:
    PlayerEntitiesTask(DailyTaskServices services, PlayerField field) : DailyTask(std::move(services)), field(field) {}

    void Start() override;
    void Stop() override;
    bool IsNeededStopOnKittyShop() const override { return false; }
    PlayerField Field() const { return field; }

protected:
    virtual void SetEntitiesFromPlayer() = 0;
    virtual void CalculateCurrentValue() = 0;
    void Check();

private:
    void OnEntitiesChanged(const std::vector<PlayerField>& fields, bool isExternalChanges);
    void OnPopupHidden(PopupController& popup);

    PlayerField field;
    engine::Subscription levelLoaded, entitiesChanged, offerFinished, popupHidden;
};

// The values the balance kinds watch; 0 without a player.
namespace DailyTaskBalances {
std::int64_t Coins(const Player* player);
std::int64_t BingoChips(const Player* player);
// The parts collected over all rooms.
std::int32_t PuzzlePieces(const Player* player);
// The rooms whose puzzle is complete.
std::int32_t FullPuzzleSets(const Player* player);
}  // namespace DailyTaskBalances

// A balance kind: remembers the watched value and counts its increases.
template <class TEntity, TEntity (*ReadEntity)(const Player*), PlayerField Watched>
class PlayerEntityGainTask : public PlayerEntitiesTask {
public:
    explicit PlayerEntityGainTask(DailyTaskServices services) : PlayerEntitiesTask(std::move(services), Watched) {}

protected:
    void SetEntitiesFromPlayer() override { entity = ReadEntity(player); }
    void CalculateCurrentValue() override {
        const TEntity now = ReadEntity(player);
        if (now > entity) AddValue(now - entity);
    }

private:
    TEntity entity = 0;
};

class EarnXCoins
    : public PlayerEntityGainTask<std::int64_t, &DailyTaskBalances::Coins, PlayerField::Coins> {
public:
    using PlayerEntityGainTask::PlayerEntityGainTask;
};

class EarnXBingoChips
    : public PlayerEntityGainTask<std::int64_t, &DailyTaskBalances::BingoChips, PlayerField::BingoChips> {
public:
    using PlayerEntityGainTask::PlayerEntityGainTask;
};

class CollectXPuzzlePieces
    : public PlayerEntityGainTask<std::int32_t, &DailyTaskBalances::PuzzlePieces, PlayerField::Puzzles> {
public:
    using PlayerEntityGainTask::PlayerEntityGainTask;
};

class CollectFullPuzzleSet
    : public PlayerEntityGainTask<std::int32_t, &DailyTaskBalances::FullPuzzleSets, PlayerField::Puzzles> {
public:
    using PlayerEntityGainTask::PlayerEntityGainTask;
};

// Counts levels gained on both tracks; completes after a level-up popup closes.
class LevelUp : public DailyTask {
public:
    using DailyTask::DailyTask;

protected:
    void StartMonitoring() override;
    void StopMonitoring() override;

private:
    void OnEntitiesChanged(const std::vector<PlayerField>& fields, bool isExternalChanges);
    void OnPopupHidden(PopupController& popup);

    std::int32_t lastLevel = 0;
    std::int32_t lastLevelVIP = 0;
    bool popupWasShown = false;
    engine::Subscription entitiesChanged, popupHidden;
};

// The promotion's sample task: it never moves.
class EmptyTask : public DailyTask {
public:
    using DailyTask::DailyTask;
};
