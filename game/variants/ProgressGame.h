/*
 * Runs bingo rounds in which daubs fill progress tracks instead of lines. A tap passes from the
 * cell through the card to ProcessCellClick; the card's ProcessDaub then updates the progress
 * record and starts the progress view's animation. When the view reports that it has finished,
 * Card_AnimationFinished asks the card for a win and GoodBingo gives it a place. The record can
 * therefore be ahead of the screen, and the player wins by what the view shows, while bots, which
 * have no view, win by the record alone. A card needs Initialize before BeginGame, or its progress
 * is not set up.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AudioManager.h"
#include "engine/animation/Animation.h"
#include "engine/ui/Input.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/CardViews.h"
#include "game/GameController.h"
#include "game/UserData.h"
#include "game/variants/CustomLogicGameController.h"
#include "game/variants/ExoticBots.h"
#include "game/variants/ProgressData.h"
#include "game/variants/ProgressViews.h"

namespace engine {
class UILabel;
class UISprite;
}  // namespace engine

// The cell of a progress card: no undaub, a wrong-daub animation, and a daub animation.
class ProgressCellView : public engine::Component, public ICellView, public engine::IUIEventHandler {
public:
    static constexpr const char* WRONG_DAUB_TRIGGER = "WrongDaub";
    static constexpr const char* DAUB_TRIGGER = "Daub";

    engine::Ref<engine::UILabel> defaultNumberLabel;
    engine::Ref<engine::GameObject> powerupAnchor;
    engine::Ref<engine::GameObject> filledGroup;

    engine::UILabel* GetNotDaubedLabel() override { return defaultNumberLabel.Get(); }
    // The daubed and called flags live in the card data, which the cell points to without owning.
    // A cell with no data counts as neither daubed nor called.
    bool IsDaubed() const override { return cellData && cellData->clickedPosition; }
    engine::GameObject* PowerupAnchor() override { return powerupAnchor.Get(); }
    engine::GameObject* FilledGroup() override { return filledGroup.Get(); }
    ClickedEvent& Clicked() override { return clicked; }
    ::CellData* CellData() override { return cellData; }
    bool NumberWasCalled() const override { return cellData && cellData->numberWasCalled; }
    void SetNumberWasCalled(bool value) override {
        if (cellData) cellData->numberWasCalled = value;
    }
    void Setup(::CellData* data, bool isCenter) override;
    DaubStyle GetDaubStyle() override;
    void ApplyDaubStyle(const DaubStyle& style) override;
    void SwitchToDaubState(bool isDaubedByPowerUp) override;
    void StartPowerupFly() override;
    void PlayWrongDaubAnimation();
    void PlayDaubAnimation();
    bool HasInstantBingo() const { return cellData && cellData->HasInstantBingo(); }
    void OnClicked() { clicked.Invoke(*this); }
    void OnClick() override { OnClicked(); }
    // Taps of the round's aids come through the same path as the player's.
    void OnCellCardClicked() { OnClicked(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::UISprite* FilledSprite();
    void Fire(const char* trigger);

    ClickedEvent clicked;
    ::CellData* cellData = nullptr;
    engine::Ref<engine::Animator> animator;
    bool animatorLooked = false;
    engine::Ref<engine::UISprite> filledSprite;
    bool filledSpriteLooked = false;
};

// A progress card over its cell view T: the card's progress record and progress view; the card is
// won when the view shows enough full tracks after an animation.
template <class T>
class ProgressCardViewGeneric : public BingoCardView<T> {
public:
    // The card passes itself along, so one controller can serve several cards and know which of
    // them has finished.
    engine::Event<ProgressCardViewGeneric<T>&> AnimationFinished;

    engine::Ref<ProgressView> progressView;
    std::vector<std::string> bingoTriggers;
    ProgressDataPtr ProgressData;
    int BingoPlace = 0;

    // Only stores the record. It has to come before BeginGame, which starts the record and returns
    // early when there is none.
    void Initialize(ProgressDataPtr data) { ProgressData = std::move(data); }

    void BeginGame(CardDataPtr data) override {
        // The view is told before the base hands the new data to the card, so it can let go of the
        // old cells first.
        if (ProgressView* view = progressView.Get()) view->CellsRenewing();
        // The pointer is copied, not moved, because StartRound still needs the data below.
        BingoCardView<T>::BeginGame(data);
        if (!ProgressData) return;
        ProgressData->Clear();
        if (data) ProgressData->StartRound(*data);
        // The record is started first because a default view takes its number of sockets from
        // Progress(). Initialize follows, once a view is sure to exist, whether it came from the
        // template or was made here.
        EnsureProgressView();
        if (ProgressView* view = progressView.Get()) view->Initialize(ProgressData->StepsForProgress());
    }

    // The path of a player's tap. A cell daubed by a power-up is already in its daubed state, so
    // the controller then runs only the last two steps.
    void ProcessDaub(T& cell) {
        cell.SwitchToDaubState(false);
        cell.PlayDaubAnimation();
        CheckProgress(cell);
    }

    virtual void CheckProgress(T& cell) {
        std::uint8_t index = 0;
        if (!ProgressData || !cell.CellData() || !ProgressData->DaubCell(cell.CellData()->number, index)) return;
        const auto& progress = ProgressData->Progress();
        // The index is tested because a record may return something other than a track number.
        // With index 1 and progress {0, 2, 1} the view is sent the value 2, which already includes
        // this daub.
        if (ProgressView* view = progressView.Get(); view && index < progress.size())
            view->AnimateProgress(&cell, index, progress[index]);
    }

    // The number of full tracks comes from the view, not from the record, so a card without a view
    // cannot win here even if its record is full.
    bool HasBingo() const {
        const ProgressView* view = progressView.Get();
        return ProgressData && view && ProgressData->IsBingo(view->GetFullSocketsCount());
    }
    int GetBingoProgressIndex() { return ProgressData ? ProgressData->GetBingoProgressIndex() : 0; }

    virtual void DrawBingo() {
        // Set before the trigger fires, so the card already counts as won whatever the animation's
        // messages lead to.
        this->isBingoState = true;
        PlayBingoAnimation();
    }
    void PlayBingoAnimation() {
        const std::string trigger = GetTrigger();
        if (!trigger.empty()) this->FireTrigger(trigger.c_str());
    }
    // The won track's trigger, the last one beyond the list; "" without triggers (logged).
    std::string GetTrigger() {
        if (bingoTriggers.empty()) {
            Logger::LogError("The progress card has no bingo trigger", LoggerGroups::UNGROUPED);
            return {};
        }
        // A single trigger serves all tracks, and the record is not asked which one won.
        if (bingoTriggers.size() == 1) return bingoTriggers.front();
        const int index = GetBingoProgressIndex();
        // With three triggers, index 1 takes the second, while index 4 or a negative index takes
        // the last.
        if (index < 0 || static_cast<std::size_t>(index) >= bingoTriggers.size()) return bingoTriggers.back();
        return bingoTriggers[static_cast<std::size_t>(index)];
    }
    void PlayVoiceBingo() { SoundsUtility::PlayBingoPlaceSound(BingoPlace); }

    void Reflect(engine::Fields& f) {
        BingoCardView<T>::Reflect(f);
        f.Ref("progressView", progressView);
        f.Value("bingoTriggers", bingoTriggers);
    }

protected:
    void Awake() override {
        this->RegisterMessage("PlayVoiceBingo", [this](const std::optional<std::string>&) { PlayVoiceBingo(); });
    }
    void Start() override {
        BingoCardView<T>::Start();
        // Covers a view set in the template; a view made later is subscribed by
        // EnsureProgressView.
        SubscribeProgressView();
    }

    // The view made for a card whose template sets none: one socket per track, no animation.
    virtual ProgressView* CreateDefaultProgressView(engine::GameObject* parent) {
        return parent->AddComponent<AnimatedProgressView>();
    }
    virtual std::size_t DefaultSocketsCount() const { return ProgressData ? ProgressData->Progress().size() : 0; }

    void EnsureProgressView() {
        // A view from the template or from an earlier round is kept, so repeated BeginGame calls
        // do not add more sockets.
        if (progressView) return;
        engine::GameObject* holder = engine::GameObject::Create("Progress", &this->gameObject());
        ProgressView* view = CreateDefaultProgressView(holder);
        // Sockets are added in track order, so a socket's position in socketViews is its track's
        // index.
        for (std::size_t i = 0; i < DefaultSocketsCount(); ++i)
            view->socketViews.emplace_back(
                engine::GameObject::Create("Socket" + std::to_string(i), holder)->AddComponent<SocketView>());
        progressView = view;
        SubscribeProgressView();
    }

private:
    void SubscribeProgressView() {
        // Start and EnsureProgressView may both come here. Dropping the old subscription first
        // leaves just one, so a finished animation is reported once.
        progressFinished.Reset();
        if (ProgressView* view = progressView.Get())
            progressFinished = view->AnimationFinished.Add([this] { AnimationFinished.Invoke(*this); });
    }

    engine::Subscription progressFinished;
};

// The plain progress card.
class ProgressCardView : public ProgressCardViewGeneric<ProgressCellView> {};

// Plays a progress card on a rules or preview screen from values an animation drives: a new
// cellIndex (the cells counted row by row) daubs that cell, a new progressIndex or progressValue
// moves that socket, and bingo turning true draws the won card.
class ProgressCardAnimator : public engine::Component {
public:
    engine::Ref<ProgressCardView> cardView;
    int stepsForProgress = 3;
    int cellIndex = 0;
    int progressIndex = 0;
    int progressValue = 0;
    bool bingo = false;

    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void Update() override;

private:
    ProgressCellView* CellAt(int index) const;

    int lastCellIndex = 0;
    int lastProgressIndex = 0;
    int lastProgressValue = 0;
    bool lastBingo = false;
    std::vector<engine::Ref<ProgressCellView>> cells;
    engine::Ref<ProgressView> progressView;
};

// A bot's card and its progress record (started with the card).
struct ProgressCardData {
    // Starting the record here lets a bot's card count daubs at once. The test reads the members,
    // since the parameters of the same purpose have been moved from and are empty by now.
    ProgressCardData(CardDataPtr card, ProgressDataPtr progress) : CardData(std::move(card)), ProgressData(std::move(progress)) {
        if (CardData && ProgressData) ProgressData->StartRound(*CardData);
    }
    CardDataPtr CardData;
    ProgressDataPtr ProgressData;
};

// What all bots of a round share for their power-ups.
struct PowerupsSharedData {
    int PowerupsCountSteps = 0;
    // Borrowed from the round controller, which owns the provider, so this data must not be used
    // for power-ups after the provider is gone.
    IPowerUpsProvider* PowerUpsProvider = nullptr;
    std::shared_ptr<BingoRoomConfig> Room;
    std::vector<CellData*> NewCardCellsPowerupsCache;
    std::vector<CellData*> FreeCellsCache;
    std::vector<CardDataPtr> CardsCache;
    std::map<PowerUpType, std::int32_t> Powerups;

    PowerUpDataPtr GetPowerUp(PowerUpType type) const {
        // Null without a provider or a room, so the caller has to check the result.
        return PowerUpsProvider && Room ? PowerUpsProvider->GetPowerUp(type, *Room) : nullptr;
    }
};

// A bot of a progress game, with its own power-ups.
class ProgressUserData : public IBingoUser {
public:
    // The cards still in play: CheckBotsCards removes a card as soon as its record has won.
    std::vector<std::shared_ptr<ProgressCardData>> Cards;

    ProgressUserData(std::string country, std::string avatarUrl, bool hasDefaultAvatar, std::string frameUrl,
                     std::shared_ptr<PowerupsSharedData> shared);

    const std::string& Country() const override { return country; }
    const std::string& FrameUrl() const override { return frameUrl; }
    const std::string& AvatarUrl() const override { return avatarUrl; }
    void SetAvatarUrl(std::string value) override { avatarUrl = std::move(value); }
    bool HasDefaultAvatar() const override { return hasDefaultAvatar; }

    // One daub: a power-up is used every PowerupsCountSteps daubs while any is left.
    void ProcessCellDaub();
    void ApplyPowerUp(const PowerUpDataPtr& data);
    int LeftStepsForActivatePowerUp() const { return leftStepsForActivatePowerUp; }
    const PowerupsGameCollection& PowerUps() const { return powerUps; }

private:
    // Shared ownership keeps this data alive after the function that built it returns, for as long
    // as a bot holds it.
    std::shared_ptr<PowerupsSharedData> powerupsSharedData;
    PowerupsGameCollection powerUps;
    int leftStepsForActivatePowerUp = 0;
    std::string country;
    std::string frameUrl;
    std::string avatarUrl;
    bool hasDefaultAvatar = false;
};

using ProgressUserDataPtr = std::shared_ptr<ProgressUserData>;

// The round controller of the progress games: a daub moves the card's progress, and the bingo is
// declared by itself once the progress view's animation has finished with enough full tracks.
template <class TCardView, class TCardCell>
class ProgressGameController : public CustomLogicGameController<TCardView, TCardCell> {
    using Base = CustomLogicGameController<TCardView, TCardCell>;

public:
    static constexpr int MAX_BINGO_PER_CARD_COUNT = 1;

    int progressCount = 3;
    std::vector<ProgressUserDataPtr> botsData;
    // This round's bingos by winning track: {1, 0, 2} means one on track 0 and two on track 2. It
    // is filled only when the room has a game event.
    std::vector<int> currentRoundProgress;

    // Called once for each card of the player and of the bots. It must return a new record each
    // time, as a shared one would mix the tracks of different cards.
    virtual ProgressDataPtr CreateProgressData() = 0;
    // The second test stops a won card from being declared again when a later progress animation
    // ends on it.
    virtual bool IsNewBingo(TCardView& card) { return card.HasBingo() && !card.IsBingo(); }

    std::shared_ptr<ICardProvider> CreateCardProvider() override { return std::make_shared<CardProviderWithoutCenter>(); }
    std::unique_ptr<IPowerUpsProvider> CreatePowerUpsProvider() override {
        return std::make_unique<PowerUpsProviderWithDaubInstantBingo>();
    }

    void StartGame(std::shared_ptr<::Game> game) override {
        Base::StartGame(std::move(game));
        // Handlers from an earlier game are dropped first; otherwise a tap or a finished animation
        // would be handled twice.
        cardSubscriptions.clear();
        for (auto& ref : this->Cards) {
            TCardView* card = ref.Get();
            if (!card) continue;
            cardSubscriptions.push_back(card->CellClicked.Add([this](BingoCardView<TCardCell>& view, TCardCell& cell) {
                ProcessCellClick(static_cast<TCardView&>(view), cell);
            }));
            cardSubscriptions.push_back(card->AnimationFinished.Add(
                [this](ProgressCardViewGeneric<TCardCell>& view) { Card_AnimationFinished(static_cast<TCardView&>(view)); }));
            // Each game gives the card a new record, which stays idle until BeginGame starts it
            // with the card's numbers.
            card->Initialize(CreateProgressData());
        }
    }

    void StartRound(std::uint8_t countCards) override {
        Base::StartRound(countCards);
        // The clamp matters because a negative count cast to size_t would ask for a huge list;
        // here it gives an empty one.
        currentRoundProgress.assign(static_cast<std::size_t>(std::max(progressCount, 0)), 0);
    }

    bool HasSpecialBonus() const { return this->specialBonus && RoomGameEvent() != nullptr; }
    // The room's game-event progress; with this round's bingos per track after a round.
    void ShowSpecialBonusPopup(std::optional<std::vector<int>> roundProgress, PopupMode mode) {
        const ::GameEvent* event = RoomGameEvent();
        if (!event) return;
        if (PopupsManager* manager = this->Popups())
            manager->ShowSpecialBonusPopup(this->specialBonus, *event, std::move(roundProgress), mode);
    }
    void ProcessAdditionalPopups() override {
        if (HasSpecialBonus()) ShowSpecialBonusPopup(currentRoundProgress, PopupMode::WaitingInQueue);
        Base::ProcessAdditionalPopups();
    }

    // The round setup names the room's bonus, and its bonus button opens the bonus popup.
    void ShowLetsPlayPopup() override {
        specialBonusClicked.Reset();
        LetsPlayPopupController* popup = this->OpenLetsPlayPopup(HasSpecialBonus());
        if (!popup) return;
        // Before a round there are no bingos to report, so the popup gets no round progress,
        // unlike the one shown after the round.
        specialBonusClicked =
            popup->SpecialBonusClicked.Add([this] { ShowSpecialBonusPopup(std::nullopt, PopupMode::Unique); });
    }

    void UnsubscribeFromPopups() override {
        specialBonusClicked.Reset();
        Base::UnsubscribeFromPopups();
    }

    void ProcessCellClick(TCardView& card, TCardCell& cell) override {
        if (!this->InPlay || !cell.CellData()) return;
        // Comes before the daub test, so that test sees whatever the handling of a power-up on its
        // way to this cell has changed.
        this->CheckFlyingPowerups(&cell);
        if (cell.IsDaubed()) return;
        if (!cell.NumberWasCalled()) {
            cell.PlayWrongDaubAnimation();
            return;
        }
        const int index = this->ActiveCardIndex(&card);
        if (index < 0) return;
        this->CalledNumberWasMarked.Invoke(static_cast<std::uint8_t>(index), cell.CellData()->number);
        // This only moves the record and starts the animation. No win is checked here: it follows
        // from Card_AnimationFinished, possibly after several more taps.
        card.ProcessDaub(cell);
        if (this->PowerUps && this->PowerUps->Count > 0)
            if (PowerUpUIControllerBase* view = this->PowerUpsView.Get()) view->DecrementStepForActivatePowerUp();
        this->ProcessCellClickProfit(cell, cell.CellData()->powerup);
    }

    void OnPowerUpFlyAnimationCompleted(TCardCell* cell, engine::GameObject* flyingObject,
                                        engine::GameObject* formerParent, bool daub) override {
        // After the round the flight is still completed by the base, but the card's progress no
        // longer moves.
        if (!this->InPlay) {
            Base::OnPowerUpFlyAnimationCompleted(cell, flyingObject, formerParent, daub);
            return;
        }
        try {
            Base::OnPowerUpFlyAnimationCompleted(cell, flyingObject, formerParent, daub);
            // Not every flight ends in a daub, and without one the tracks must not advance.
            if (!cell || !cell->IsDaubed()) return;
            // The base has already switched the cell to its daubed state, so ProcessDaub is not
            // called, which would do that a second time.
            cell->PlayDaubAnimation();
            if (TCardView* card = this->GetCardByCell(cell)) card->CheckProgress(*cell);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            Logger::LogError("Exception during OnPowerUpFlyAnimationCompleted " + ExceptionText(error),
                             LoggerGroups::UNGROUPED);
            Analytic::SendError("g_p_error_power_up_fly_animation_completed", error);
        }
    }

    void Card_AnimationFinished(TCardView& card) {
        // An animation that ends after the round is over wins nothing.
        if (!this->InPlay || !IsNewBingo(card)) return;
        // The card is marked as won before GoodBingo has the states of the user's cards checked,
        // so that check already sees the win.
        card.DrawBingo();
        GoodBingo(card);
        // Played after GoodBingo because that sets BingoPlace; earlier, the card would still hold
        // its former place.
        SoundsUtility::PlayBingoPlaceSound(card.BingoPlace);
    }

    void GoodBingo(TCardView& card) {
        const int index = this->ActiveCardIndex(&card);
        // Leaves before a place is taken, so an inactive card does not use one up.
        if (index < 0) return;
        const int place = this->NextBingoPlace();
        this->CardBingo.Invoke(static_cast<std::uint8_t>(index), place);
        this->userPlacesNumbers.push_back(place);
        AddBingoStatistic(card.GetBingoProgressIndex());
        card.BingoPlace = place;
        this->AddCardToTop(this->localUser);
        this->CheckUserCardsStates();
    }

    void AddBingoStatistic(int progressIndex) {
        Player* p = this->player.Get();
        if (const ::GameEvent* event = RoomGameEvent()) {
            if (p) p->Statistic().AddGameEventProgress(*event, progressIndex);
            // With three tracks and index 4 the list first grows to five entries, then entry 4
            // becomes 1. A negative index adds nothing to the list, but the bingo still counts in
            // the player's total below.
            if (progressIndex >= 0) {
                // A record may report more tracks than the room's count (the two-columns game's columns).
                if (static_cast<std::size_t>(progressIndex) >= currentRoundProgress.size())
                    currentRoundProgress.resize(static_cast<std::size_t>(progressIndex) + 1, 0);
                currentRoundProgress[static_cast<std::size_t>(progressIndex)] += 1;
            }
        }
        if (p) p->Statistic().SetBingo(p->Statistic().Bingo() + 1);
    }

    engine::Routine CheckBotsCards(std::uint8_t number) override {
        co_await engine::WaitForSeconds{MathUtility::GetRandom(1.0f, 2.0f)};
        for (std::size_t position = 0; position < botsData.size(); ++position) {
            // A copy of the pointer keeps the bot alive through this pass even if StopBots empties
            // the list during a pause.
            const ProgressUserDataPtr bot = botsData[position];
            auto& cards = bot->Cards;
            for (std::size_t c = 0; c < cards.size();) {
                ProgressCardData& card = *cards[c];
                // The error draw comes first, so a card that misses the number is not ticked at
                // all and its record never hears of the daub.
                if (MathUtility::GetRandom(0.0f, 1.0f) >= this->botErrorProbability && card.CardData &&
                    card.ProgressData && this->TickNumberOnCardIfFound(*card.CardData, number, true)) {
                    std::uint8_t index = 0;
                    // The result and the index serve only to animate a view, which bots lack. The
                    // daub counts towards the bot's next power-up even if no track advanced.
                    card.ProgressData->DaubCell(number, index);
                    bot->ProcessCellDaub();
                    // Uses the form without an argument, which judges by the record's own tracks
                    // instead of by full sockets on screen.
                    if (card.ProgressData->IsBingo()) {
                        this->AddCardToTop(bot);
                        SoundsUtility::PlayOthersGettingBingoSound(this->countLeftBingo);
                        // A card wins once and then leaves the game; the next one takes its
                        // position, so c stays.
                        cards.erase(cards.begin() + static_cast<std::ptrdiff_t>(c));
                        continue;
                    }
                }
                ++c;
            }
            // Guards the division below, which needs at least one bot.
            if (botsData.empty()) co_return;
            // With 8 bots each pause lasts 0.225 to 0.275 seconds, so the pass over all of them
            // stays near two seconds however many there are.
            co_await engine::WaitForSeconds{MathUtility::GetRandom(1.8f, 2.2f) / static_cast<float>(botsData.size())};
        }
    }

    std::shared_ptr<PowerupsSharedData> GetPowerUpBotsSharedData() const {
        auto shared = std::make_shared<PowerupsSharedData>();
        shared->PowerupsCountSteps = this->powerupsConfig ? this->powerupsConfig->CountSteps : 0;
        shared->PowerUpsProvider = this->powerupsProvider.get();
        shared->Room = this->room;
        // One set of buffers serves all bots; up to 100 cells or 16 cards fit without a new
        // allocation.
        shared->NewCardCellsPowerupsCache.reserve(100);
        shared->FreeCellsCache.reserve(100);
        shared->CardsCache.reserve(16);
        // For a game of another type the cast gives null, and the bots' list of power-ups stays
        // empty.
        if (auto* exotic = dynamic_cast<const ExoticGame*>(this->Game.get())) shared->Powerups = exotic->BotsPowerups;
        return shared;
    }

    void GenerateBotsWithCards(std::uint8_t countCards) override {
        auto shared = GetPowerUpBotsSharedData();
        this->botErrorProbability = this->GetBotErrorProbability();
        botsData = MakeExoticBots<ProgressUserData>(
            this->usersCount, this->BackendSession(), this->frames,
            [&shared](const std::string& country, const std::string& avatar, bool hasDefault, const std::string& frame) {
                return std::make_shared<ProgressUserData>(country, avatar, hasDefault, frame, shared);
            });
        // Counts every card in the room, the player's included, because the bingo percentage
        // applies to all of them.
        std::int64_t total = countCards;
        for (const ProgressUserDataPtr& bot : botsData) {
            const int cards = MathUtility::GetRandom(this->room->CardsPerPlayerMin, this->room->CardsPerPlayerMax);
            for (int i = 0; i < cards; ++i)
                bot->Cards.push_back(std::make_shared<ProgressCardData>(
                    this->CardProvider ? this->CardProvider->GetCard() : std::make_shared<CardData>(),
                    CreateProgressData()));
            // A negative draw creates no cards, so it is counted as 0 rather than lowering the
            // sum.
            total += std::max(cards, 0);
        }
        const int percent =
            MathUtility::GetRandom(this->room->BingosPerRoomPersentMin, this->room->BingosPerRoomPersentMax);
        this->countAllBingo = this->countLeftBingo = GameController::CalculateBingoBudget(percent, total);
        if (GameUI* ui = this->gameUI.Get()) {
            ui->SetCountLeftBingo(this->countLeftBingo);
            // The added 1 is the player, who is not in botsData.
            ui->SetGameStatistic(static_cast<int>(botsData.size()) + 1, static_cast<int>(total));
        }
    }

    void StopBots() override {
        Base::StopBots();
        // Ends a paused CheckBotsCards at its next size test and releases the bots' hold on the
        // shared power-up data.
        botsData.clear();
    }

    void Reflect(engine::Fields& f) {
        Base::Reflect(f);
        f.Value("progressCount", progressCount);
    }

protected:
    void OnDestroy() override {
        // The handlers capture this controller, so they are released before the base is taken
        // down.
        cardSubscriptions.clear();
        specialBonusClicked.Reset();
        Base::OnDestroy();
    }

    // The room's game event, or none.
    const ::GameEvent* RoomGameEvent() const {
        const auto& config = GameContext::BingoConfig();
        if (!config || !config->EventsConfig() || !this->Game) return nullptr;
        // The pointer is borrowed from the configuration and looked up anew on each call; the
        // callers here use it at once and do not store it.
        return config->EventsConfig()->GetGameEventForGame(this->Game->Name);
    }

private:
    std::vector<engine::Subscription> cardSubscriptions;
    engine::Subscription specialBonusClicked;
};
