#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analytics/Analytic.h"
#include "analytics/AnalyticEventsHelper.h"
#include "backend/IBackendSession.h"
#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/GameContext.h"
#include "core/InputManager.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/RoutineUtility.h"
#include "core/ScenesManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/GameFlowManager.h"
#include "core/config/Price.h"
#include "devtools/DebugManager.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/runtime/Convert.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/Camera.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "game/CardData.h"
#include "game/CardProviders.h"
#include "game/CombinationView.h"
#include "game/ExtraTime.h"
#include "game/FinishRoundAdContext.h"
#include "game/GameControllerBase.h"
#include "game/PowerUpData.h"
#include "game/PowerUpUIController.h"
#include "game/PowerUpsProvider.h"
#include "game/PowerupsGameCollection.h"
#include "game/RoundRewards.h"
#include "game/SoundsUtility.h"
#include "game/UsedPowerups.h"
#include "game/UserData.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "round_ui/CardsLayoutController.h"
#include "round_ui/GameUI.h"
#include "round_ui/IBallsView.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/RoundPopups.h"
#include "round_ui/TopUsers.h"
#include "ui/CameraController.h"
#include "game/GameEscapeButtonHandler.h"
#include "ui/PopupsManager.h"
#include "ui/ShopTab.h"


// The round engine over a card view type and a cell view type: runs bingo rounds in a room scene one
// after another, owning the cards, the ball sequence and its timer, the bingo budget and the top list,
// the round's power-up stock and rewards, and the popups that frame a round.
template <class TCardView, class TCardCell>
class GameControllerGeneric : public GameControllerBase {
public:
    static constexpr float DELAY_BEFORE_WIN_POPUP = 2.0f;
    static constexpr float DELAY_BEFORE_ROUND_END_POPUP = 2.0f;
    static constexpr const char* GAME_TYPE = "bingo";

    using CardRef = engine::Ref<TCardView>;

    // Passed on from the power-up button when it is fully charged.
    engine::Event<> PowerUpIsReady;
    // A cell power-up chose its cells; handlers may change the list, and the power-up lands on what is left.
    engine::Event<const PowerUpDataPtr&, std::vector<TCardCell*>&> CalculatedCellsForPowerUp;
    // A daubing power-up landed: the card's index among the active cards and the number.
    engine::Event<std::uint8_t, std::uint8_t> CellDaubedByPowerup;
    // The player daubed a called number.
    engine::Event<std::uint8_t, std::uint8_t> CalledNumberWasMarked;

    // Scene values.
    engine::Ref<engine::GameObject> cardsAspectRatioPosition;
    std::vector<engine::Ref<engine::GameObject>> cardsGrids;
    engine::Ref<engine::GameObject> ballsArea;
    engine::Ref<engine::UISprite> calledNumbersBackground;
    engine::Ref<engine::GameObject> gameUIParent;
    engine::TemplatePtr cardTemplate;
    std::shared_ptr<const engine::UIAtlas> skinAtlas;
    std::shared_ptr<const engine::UIAtlas> secondAtlas;
    std::string playlistName = "GameSummerBeachMusic";
    std::string gameUIPath = "Screens/GameUI";

    std::shared_ptr<IBallsSequenceProvider> BallsSequenceProvider;
    std::shared_ptr<ICardProvider> CardProvider;
    std::vector<CardRef> Cards;
    engine::Ref<PowerUpUIControllerBase> PowerUpsView;
    std::shared_ptr<PowerupsGameCollection> PowerUps;
    float TimeTillNextCall = -1;
    bool PausedBingoBalls = false;
    std::vector<CardRef> ActiveUserBingoCards;

    // ----- operations of the engine -----
    void StartGame(std::shared_ptr<::Game> currentGame) override;
    void ApplyDaubStyle(const DaubStyle& style) override {
        for (auto& card : Cards)
            if (TCardView* view = card.Get()) view->ApplyDaubStyle(style);
    }
    DaubStyle GetDaubStyle() override {
        TCardView* first = Cards.empty() ? nullptr : Cards.front().Get();
        return first ? first->GetDaubStyle() : DaubStyle{};
    }
    bool HasBoughtCards() const override {
        if (InPlay) return true;
        LetsPlayPopupController* popup = letsPlayPopup.Get();
        return popup && !popup->IsDestroyed() && popup->CurrentCardsCount > 0;
    }
    std::unique_ptr<AutoDauber> CreateAutoDauber() override {
        return std::make_unique<AutoDauberGeneric<GameControllerGeneric, TCardView, TCardCell>>(*this);
    }
    // The round screen's auto-daubers play by hand for the rest of the scene (the tutorial).
    void DisableAutoDaub() {
        if (GameUI* ui = gameUI.Get()) ui->DisableAutoDaub();
    }
    // Marks the number called on the card when it holds it, and daubs it for a bot's card.
    static bool TickNumberOnCardIfFound(CardData& cardData, std::uint8_t number, bool isBotCard) {
        CellData* cell = nullptr;
        if (!cardData.TryGetCellByNumber(number, cell)) return false;
        cell->numberWasCalled = true;
        if (isBotCard) cell->clickedPosition = true;
        return true;
    }

    virtual void ProcessCellClick(TCardView& card, TCardCell& cell) = 0;
    virtual std::shared_ptr<ICardProvider> CreateCardProvider() { return std::make_shared<BasicCardProvider>(); }
    virtual void MarkNumberAtUserCards(std::uint8_t currentNumber);
    virtual engine::Routine CheckBotsCards(std::uint8_t currentNumber) = 0;
    virtual std::unique_ptr<IPowerUpsProvider> CreatePowerUpsProvider() = 0;
    virtual void StopBots() {
        if (botsRoutine) StopCoroutine(botsRoutine);
        botsRoutine = {};
    }
    virtual void ShowStartRoundPopup() { ShowLetsPlayPopup(); }
    virtual void ShowLetsPlayPopup() { OpenLetsPlayPopup(false); }
    virtual void FinishRound(bool showRoundOver);
    virtual void OnPowerUpFlyAnimationCompleted(TCardCell* cell, engine::GameObject* flyingObject,
                                                engine::GameObject* formerParent, bool daub);
    virtual ScenarioLocation GetOfferLocation(bool wasLevelUp);
    virtual void ProcessAdditionalPopups();
    virtual bool EnterToFinishRoundOfferLocation(ScenarioLocation offerLocation, ApplicationMode applicationMode);
    virtual void StartRound(std::uint8_t countCards);
    virtual void GenerateBotsWithCards(std::uint8_t countCards) = 0;
    virtual void CreateCombinationsView();
    virtual void UnsubscribeFromPopups();

    // ----- power-ups -----
    // Applies the power-up to the active cards; false when it found no cell.
    bool ApplyPowerUp(const PowerUpDataPtr& powerUpData, bool animated);
    // The round's initial chest and coin cells.
    void AddBonusCells();
    // A power-up still flying to the cell lands at once.
    void CheckFlyingPowerups(TCardCell* cell);
    bool IsPowerUpFlyingTo(TCardCell* cell) const { return flyingPowerups.count(cell) > 0; }
    void ProcessCellClickProfit(TCardCell& cell, const PowerUpDataPtr& powerUp) {
        PrecessCellDaubProfit(cell, powerUp, false);
    }
    void PrecessCellDaubProfit(TCardCell& cell, const PowerUpDataPtr& powerUp, bool isPowerUp);
    // Among the active cards, the one whose cell of that number is this very cell.
    TCardView* GetCardByCell(TCardCell* cellView);
    void MultiplierProfited(const Reward& reward);

    // ----- the bingo budget and the round's end -----
    void AddCardToTop(const BingoUserPtr& user);
    void ShowExtraTimePopupIfPossible();
    int GetUserCardsWithoutBingo() const;
    void CheckUserCardsStates();

    // ----- state, for the round screen, the tutorial and tests -----
    int CountLeftBingo() const { return countLeftBingo; }
    int CountAllBingo() const { return countAllBingo; }
    // The bingos taken so far in this round, the player's and the bots'.
    int CountTakenBingo() const { return countTakenBingo; }
    // The place of a bingo the player wins now: one after every bingo already taken, with extra time or
    // without, so the places of a round strictly increase.
    int NextBingoPlace() const { return countTakenBingo + 1; }
    int UsersCountValue() const { return usersCount; }
    void SetUsersCount(int value) { usersCount = value; }
    float BotErrorProbability() const { return botErrorProbability; }
    const std::vector<std::uint8_t>& NumbersNotYetCalled() const { return numbersNotYetCalled; }
    int CalledBallsCount() const { return calledBallsCount; }
    const std::vector<BingoUserPtr>& TopUsersList() const { return topUsers; }
    const std::vector<int>& UserPlacesNumbers() const { return userPlacesNumbers; }
    const std::vector<BingoLine>& Combinations() const { return combinations; }
    RoundRewards& RoundReward() { return roundReward; }
    const UsedPowerups& UsedPowerupsInRound() const { return usedPowerups; }
    const std::optional<ExtraTime>& CurrentExtraTime() const { return extraTime; }
    const std::optional<Price>& SelectedPrice() const { return selectedPrice; }
    std::int64_t StartRoundTime() const { return startRoundTime; }
    int OldPlayerLevel() const { return oldPlayerLevel; }
    const std::shared_ptr<BingoRoomConfig>& Room() const { return room; }
    GameUI* RoundScreen() const { return gameUI.Get(); }
    IBallsView* GetBallsView() const {
        GameUI* ui = gameUI.Get();
        return ui ? ui->BallsView() : nullptr;
    }
    // The round screen's card layout (the screen owns it).
    CardsLayoutController* CardsLayout() const {
        GameUI* ui = gameUI.Get();
        return ui ? ui->CardsLayout() : nullptr;
    }
    LetsPlayPopupController* LetsPlayPopup() const { return letsPlayPopup.Get(); }
    const std::shared_ptr<UserData>& LocalUser() const { return localUser; }
    // Whether the finished round's rewards were added to the player.
    bool RoundRewardsGranted() const { return rewardsGranted; }
    // The backend session the round reports to; the backend manager unless set.
    IBackendSession* BackendSession() const;
    void SetBackendSession(IBackendSession* session) { backendSession = session; }
    // The index of a card among the active cards, or -1.
    int ActiveCardIndex(const TCardView* card) const {
        for (std::size_t i = 0; i < ActiveUserBingoCards.size(); ++i)
            if (ActiveUserBingoCards[i].Get() == card) return static_cast<int>(i);
        return -1;
    }
    // The round's line table for the mode; any mode but Standard and Special throws std::out_of_range.
    std::vector<BingoLine> CreateBingoCombinations(::PatternsMode mode) const;
    std::vector<BingoLine> CreateSpecialPatternCombination() const;

    void Reflect(engine::Fields& f) {
        f.Ref("userCardsScrollView", userCardsScrollView);
        f.Ref("cardsAspectRatioPosition", cardsAspectRatioPosition);
        f.Refs("cardsGrids", cardsGrids);
        f.Ref("ballsArea", ballsArea);
        f.Ref("calledNumbersBackground", calledNumbersBackground);
        f.Ref("gameUIParent", gameUIParent);
        f.Asset("cardTemplate", cardTemplate);
        f.Asset("skinAtlas", skinAtlas);
        f.Asset("secondAtlas", secondAtlas);
        f.Value("playlistName", playlistName);
        f.Value("gameUIPath", gameUIPath);
    }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // The rounds' hooks for the concrete controllers.
    struct RoundParams GetRoundParams() const;
    void CallNextNumber();
    void InitializeRound();
    void HideRoundElements();
    void ShowRoundElements();
    void StartExtraTime();
    void SendChanges();
    // The scene's main camera goes off behind full-screen popups.
    void AttachCameraController();
    void SendRoundStartAnalytics();
    void SendRoundEndAnalytics();
    void ReportRoundLeftEarly();
    // Time-zone-free seconds of the game clock.
    static std::int64_t Now() { return TimeManager::UnixTime(); }
    // A bot's frame: one of the configured frames or the empty one (frames always holds it).
    std::string GetRandomFrame() const { return frames.empty() ? std::string() : MathUtility::SelectRandomValue(frames); }
    AnalyticParameters BalanceParameters() const;
    // Opens the round setup (waiting in the queue) and starts the round when its countdown ends;
    // none when it cannot be made.
    LetsPlayPopupController* OpenLetsPlayPopup(bool hasSpecialBonus);
    // The popups manager of the scene, found once.
    PopupsManager* Popups();

    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<OffersManager> offersManager;
    std::unique_ptr<IPowerUpsProvider> powerupsProvider;
    std::shared_ptr<::PowerupsConfig> powerupsConfig;
    std::shared_ptr<::RoomsConfig> roomsConfig;
    std::shared_ptr<::LevelsConfig> levelsData;
    std::shared_ptr<::BingoGameConfig> bingoGameConfig;
    std::shared_ptr<BingoRoomConfig> room;
    engine::Ref<GameUI> gameUI;
    std::vector<int> userPlacesNumbers;
    engine::Ref<LetsPlayPopupController> letsPlayPopup;
    engine::Ref<ReadyPopupController> readyPopup;
    engine::Ref<RoundOverPopupController> roundOverPopup;
    engine::Ref<RoundOverExtraTimePopupController> roundOverExtraTimePopup;
    engine::Ref<CantUseBoosterController> cantUseBoosterPopup;
    engine::Ref<UnlockLocationPopupController> unlockedLocationPopup;
    int countLeftBingo = -1;
    int specialPatternTaskCount = 0;
    int countAllBingo = -1;
    int countTakenBingo = 0;
    int usersCount = 0;
    float botErrorProbability = 0;
    std::shared_ptr<UserData> localUser;
    std::vector<BingoLine> combinations;
    std::vector<std::uint8_t> numbersNotYetCalled;
    int oldPlayerLevel = -1;
    RoundRewards roundReward{nullptr};
    int calledBallsCount = 0;
    std::unique_ptr<SoundsUtility> soundsUtility;
    std::vector<std::string> frames;
    std::string framesServer;
    std::vector<BingoUserPtr> topUsers;
    std::optional<Price> selectedPrice;
    UsedPowerups usedPowerups;
    std::int64_t startRoundTime = 0;
    std::optional<ExtraTime> extraTime;
    engine::RoutineHandle botsRoutine;

private:
    struct FlyingPowerup {
        engine::RoutineHandle routine;
        engine::Ref<engine::GameObject> object;
        engine::Ref<engine::GameObject> formerParent;
        bool daub = false;
    };

    void LetsPlayPopup_TimeOut();
    void ReadyPopup_Hidden();
    void RoundOverPopup_Hidden();
    void RoundOverExtraTimePopup_ResultSelected(RoundOverResult result);
    void PopupsManager_NoWaitingPopups();
    void OffersManager_OfferFinished();
    void ShowUnlockedLocationPopupAndStartRound();
    void UnlockedLocationPopup_Hidden();
    void PowerUpsView_ButtonClicked();
    void PowerUpsView_BuyButtonClicked();
    void Player_EntitiesChanged(const std::vector<PlayerField>& fields);
    void ShowCantUseBoosterPopup();
    void HideCantUseBoosterPopup();
    void DaubCellByPowerUp(TCardCell& cell, bool animated);
    void PlaceIconOnCell(TCardCell& cell, PowerUpType type, bool animated);
    void AnimatePowerUpFlyToCell(engine::GameObject* flyingObject, TCardCell& cell, bool daub);
    engine::Routine Fly(TCardCell* cell, engine::Ref<engine::GameObject> object, engine::Vector3 from, bool daub);
    void CompleteFlight(TCardCell* cell);
    void ForgetFlyingPowerups();
    engine::Routine LastBall();
    engine::Routine RewardsRoutine(float delay);
    void GrantRoundRewards();
    std::uint8_t ClampCardsCount(int count) const;
    int ClampUsersCount(int count) const;
    std::optional<Price> ClampPrice(std::optional<Price> price, std::uint8_t cards) const;
    void ShowCellDaubProfitAnimation(TCardCell& cell, ProfitCellUIController*& label);

    IBackendSession* backendSession = nullptr;
    std::unique_ptr<GameEscapeButtonHandler> escapeButtonHandler;
    std::map<TCardCell*, FlyingPowerup> flyingPowerups;
    engine::Subscription playerChanged;
    engine::Subscription letsPlayTimeOut;
    engine::Subscription readyHidden;
    engine::Subscription roundOverHidden;
    engine::Subscription extraTimeResult;
    engine::Subscription noWaitingPopups;
    engine::Subscription offerFinished;
    engine::Subscription unlockedHidden;
    engine::Subscription cantUseBoosterHidden;
    engine::Subscription menuClicked;
    engine::Subscription daubsShopClicked;
    std::vector<engine::Subscription> powerUpViewSubscriptions;
    engine::RoutineHandle lastBallRoutine;
    engine::RoutineHandle extraTimeOfferRoutine;
    // The finished round's rewards are still to be added (the round-over notice shows).
    bool rewardsPending = false;
    bool rewardsGranted = false;
    // This round took the pause switch away, so leaving must give it back.
    bool pauseTaken = false;
    bool zeroIntervalLogged = false;
};

#include "game/GameControllerGeneric.inl"
