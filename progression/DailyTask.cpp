/*
 * Follows the progress of daily tasks and decides when they are complete. Start listens for scene
 * loads, and monitoring is switched on while a needed scene is loaded. The round kinds then
 * subscribe to the game controller and turn its events into AddValue calls, which end in
 * SetCurrentValue and the changed event. The balance kinds and LevelUp follow the player's
 * entities instead, and may hold completion back until a popup closes or a scene loads. Reaching
 * neededValue and being completed are therefore two separate states.
 */
#include "progression/DailyTask.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "game/variants/HappyFlightData.h"
#include "game/variants/MultiBingo.h"
#include "game/variants/ProgressGames.h"
#include "game/variants/WalkGame.h"
#include "monetization/OffersManager.h"
#include "monetization/PurchaseSuccessfulPopup.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"
#include "progression/ProgressionPopups.h"
#include "progression/TasksGenerator.h"
#include "round_ui/RoundPopups.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

namespace {

bool ContainsField(const std::vector<PlayerField>& fields, PlayerField field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

bool IsNewLevelPopup(PopupController& popup) { return dynamic_cast<NewLevelPopupController*>(&popup) != nullptr; }

}  // namespace

bool IsRoundRewardsPopup(PopupController& popup) {
    return dynamic_cast<RoundRewardsPopupController*>(&popup) != nullptr;
}

// The caller has to keep the returned subscription for as long as it wants the handler. Without a
// manager the result is an empty subscription, which can be stored and reset like any other.
engine::Subscription AddPopupHidden(PopupsManager* popupsManager, std::function<void(PopupController&)> handler) {
    if (!popupsManager) return {};
    return popupsManager->PopupHidden.Add(std::move(handler));
}

// ---- DailyTask ----

DailyTask::DailyTask(DailyTaskServices services)
    : player(services.player),
      scenesManager(services.scenesManager),
      popupsManager(services.popupsManager),
      services(std::move(services)) {}

DailyTask::~DailyTask() = default;

// Listeners hear about real changes only. The value is not capped at neededValue, and reaching it
// does not complete the task here.
void DailyTask::SetCurrentValue(std::int32_t value) {
    if (value == currentValue) return;
    currentValue = value;
    changed.Invoke(*this);
}

// The sum is made in 64 bits and then clamped, so a large gain stops at the 32-bit limit instead
// of wrapping: 2147483000 plus 1000 gives 2147483647.
void DailyTask::AddValue(std::int64_t value) {
    const std::int64_t sum = static_cast<std::int64_t>(currentValue) + value;
    SetCurrentValue(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
}

// Completion is tested before isStarted, which stays set after the task is done. A completed task
// is in Reward until its reward is collected, then in Completed.
TaskState DailyTask::GetState() const {
    if (isCompleted) return rewardWasCollected ? TaskState::Completed : TaskState::Reward;
    return isStarted ? TaskState::InProgress : TaskState::Locked;
}

// A fixed scene wins. Otherwise the provider is asked with the amount still missing, for example 6
// when 4 of 10 are done, so the answer can change as the task advances. An empty string means no
// scene was found.
std::string DailyTask::GetScene() const {
    if (!scene.empty()) return scene;
    if (!services.bingoScenesProvider) return {};
    std::optional<std::string> chosen;
    services.bingoScenesProvider->TryGetScene({}, SceneType::Previous, name, neededValue - currentValue, chosen);
    return chosen.value_or("");
}

// Does nothing when a service is missing or no game belongs to the scene; the caller gets no sign
// of it.
void DailyTask::LoadNeededScene(bool showPopup) {
    if (!services.bingoScenesProvider || !services.gameLoader) return;
    auto game = services.bingoScenesProvider->GetGameByScene(GetScene());
    if (!game) return;
    services.gameLoader->Load(game, XPMode::Classic, 0, showPopup);
}

bool DailyTask::IsGameSceneLoaded() const { return scenesManager && scenesManager->IsGame(); }

// An empty scene means that any game scene will do. The first check also guarantees that
// scenesManager is set for the comparison below.
bool DailyTask::IsNeededSceneLoaded() const {
    if (!IsGameSceneLoaded()) return false;
    return scene.empty() || scene == scenesManager->LoadedScene();
}

// A task whose value is already high enough completes at once and never subscribes to scene loads.
// Otherwise monitoring starts right away if the player is already in a needed scene, since no load
// event would come for it.
void DailyTask::Start() {
    isStarted = true;
    if (currentValue < neededValue) {
        if (IsNeededSceneLoaded()) StartMonitoring();
        if (scenesManager) levelLoaded = scenesManager->LevelLoaded.Add([this] { OnLevelLoaded(); });
    } else {
        Complete();
    }
}

void DailyTask::OnLevelLoaded() {
    if (IsNeededSceneLoaded()) {
        // Going from one needed scene to another keeps the running monitoring instead of starting
        // it a second time.
        if (!monitoring) StartMonitoring();
    } else if (monitoring) {
        // A visit to the gift shop does not have to end monitoring: the task decides through
        // IsNeededStopOnKittyShop. Leaving for any other unneeded scene stops it.
        const bool kittyShop = scenesManager && scenesManager->LoadedScene() == Scene::KittyGiftShop;
        if (!kittyShop || IsNeededStopOnKittyShop()) StopMonitoring();
    }
}

// Both parts are needed: with the scene subscription left in place, the next needed scene would
// start monitoring again.
void DailyTask::Stop() {
    StopMonitoring();
    levelLoaded.Reset();
}

void DailyTask::Complete() {
    isCompleted = true;
    changed.Invoke(*this);
}

// ---- round kinds ----

void ClaimBingoXTimes::SubscribeOnGameController() {
    // The controller and its mode are looked up at each bingo, so the mode counts as it is at that
    // moment, not as it was when monitoring began.
    cardBingo = GameController()->CardBingo.Add([this](std::uint8_t, int) {
        GameControllerBase* controller = GameController();
        if (!requirePatternMode || (controller && controller->SelectedMode == PatternsMode::Special)) AddValue(1);
    });
}

// A round counts once however far it goes past the goal. With bingoTimes 2, rounds of 3, 1 and 2
// bingos add 2 in total. The counter is cleared at both ends of a round, so nothing carries over.
void ClaimBingoXTimesInOneRoundYTimes::SubscribeOnGameController() {
    GameControllerBase* controller = GameController();
    roundStarted = controller->RoundStarted.Add([this] { bingo = 0; });
    cardBingo = controller->CardBingo.Add([this](std::uint8_t, int) { ++bingo; });
    roundFinished = controller->RoundFinished.Add([this] {
        if (bingo >= bingoTimes) AddValue(1);
        bingo = 0;
    });
}

void ClaimBingoXTimesInOneRoundYTimes::UnsubscribeFromGameController() {
    roundStarted.Reset();
    cardBingo.Reset();
    roundFinished.Reset();
}

void ClaimNPlaceOrBetterBingoXTimes::SubscribeOnGameController() {
    cardBingo = GameController()->CardBingo.Add([this](std::uint8_t, int bingoPlace) {
        // A smaller number is a better place: with place 3 the places 1, 2 and 3 count and 4 does
        // not.
        if (bingoPlace <= place) AddValue(1);
    });
}

// Bingos are held back until the round finishes, because a power-up used later still cancels them.
// Two bingos, then a power-up, then another bingo add nothing; two bingos without a power-up add
// 2.
void ClaimBingoWithoutBoostersInRound::SubscribeOnGameController() {
    GameControllerBase* controller = GameController();
    roundStarted = controller->RoundStarted.Add([this] {
        bingo = 0;
        powerUpWasUsed = false;
    });
    powerUp = controller->PowerUpWasUsed.Add([this](PowerUpType) {
        powerUpWasUsed = true;
        bingo = 0;
    });
    cardBingo = controller->CardBingo.Add([this](std::uint8_t, int) {
        if (!powerUpWasUsed) ++bingo;
    });
    roundFinished = controller->RoundFinished.Add([this] {
        if (bingo > 0) AddValue(bingo);
        bingo = 0;
        powerUpWasUsed = false;
    });
}

void ClaimBingoWithoutBoostersInRound::UnsubscribeFromGameController() {
    roundStarted.Reset();
    powerUp.Reset();
    cardBingo.Reset();
    roundFinished.Reset();
}

void UseXBoosters::SubscribeOnGameController() {
    powerUp = GameController()->PowerUpWasUsed.Add([this](PowerUpType type) {
        // Undefined in the task stands for any power-up; any other value must match exactly.
        if (neededPowerUpType == PowerUpType::Undefined || neededPowerUpType == type) AddValue(1);
    });
}

void CollectXChests::SubscribeOnGameController() {
    chest = GameController()->ChestCollected.Add([this] { AddValue(1); });
}

// Subscribes only when the controller is one of the two kinds whose cards can report a bingo
// count; in other games the task stays idle.
void MultiBingoTask::SubscribeOnGameController() {
    GameControllerBase* base = GameController();
    if (!dynamic_cast<IMultiBingoGame*>(base) && !dynamic_cast<MultiBingoGameController*>(base)) return;
    cardBingo = base->CardBingo.Add([this](std::uint8_t card, int) {
        GameControllerBase* controller = GameController();
        // The value -1 remains when the card index is out of range or its view is gone, which
        // keeps such a card apart from one with zero bingos.
        std::int32_t count = -1;
        if (auto* game = dynamic_cast<IMultiBingoGame*>(controller)) {
            count = game->BingoCountOnCard(card);
        } else if (auto* room = dynamic_cast<MultiBingoGameController*>(controller)) {
            if (card < room->Cards.size())
                if (MultiBingoCardView* view = room->Cards[card].Get()) count = view->BingoData().BingoCount;
        }
        // Equality, not at least: with bingoCountOnCard 2 a card counts when its count reads 2,
        // and not again at 3.
        if (count == bingoCountOnCard) AddValue(1);
    });
}

// ---- exotic progress ----

ExoticGameProgress::~ExoticGameProgress() = default;

void ExoticGameProgress::StartMonitoring() { GameTask::StartMonitoring(); }

void ExoticGameProgress::StopMonitoring() {
    GameTask::StopMonitoring();
    ForgetCards();
}

// The subscriptions go before the adapters, since they belong to events inside roomCards. Clearing
// cardsKept lets the next round subscribe afresh.
void ExoticGameProgress::ForgetCards() {
    cards.clear();
    roomCards.clear();
    cardsKept = false;
}

namespace {

// The room controller of an exotic game, when the bound controller is one.
bool IsRoomOf(GameControllerBase* controller, ExoticProgressGame game) {
    switch (game) {
        case ExoticProgressGame::AI: return dynamic_cast<AIGameController*>(controller) != nullptr;
        case ExoticProgressGame::Upgrade: return dynamic_cast<UpgradeGameController*>(controller) != nullptr;
        case ExoticProgressGame::TwoColumns: return dynamic_cast<TwoColumnsGameController*>(controller) != nullptr;
        case ExoticProgressGame::HappyFlight: return dynamic_cast<HappyFlightGameController*>(controller) != nullptr;
    }
    return false;
}

// A room's progress cards as the tasks see them.
template <class TCardView>
class RoomCard : public IExoticProgressCard {
public:
    // The handler captures this, so an adapter must stay at one address; RoomCards keeps each in a
    // unique_ptr for that reason. The event's argument is dropped because listeners read
    // ProgressData themselves.
    explicit RoomCard(TCardView* view) : view(view) {
        finished = view->AnimationFinished.Add([this](auto&) { animationFinished.Invoke(); });
    }
    engine::Event<>& AnimationFinished() override { return animationFinished; }
    // Returns a reference, so a destroyed view needs an empty pointer that outlives the call: the
    // static one. Callers have to test the result for null.
    const ProgressDataPtr& ProgressData() const override {
        static const ProgressDataPtr none;
        TCardView* card = view.Get();
        return card ? card->ProgressData : none;
    }

private:
    engine::Ref<TCardView> view;
    engine::Event<> animationFinished;
    // Declared after animationFinished and so destroyed before it: the view's handler is detached
    // while the event it invokes still exists.
    engine::Subscription finished;
};

// A controller of another type gives an empty list, and cards whose view no longer exists are left
// out.
template <class TController>
std::vector<std::unique_ptr<IExoticProgressCard>> RoomCards(GameControllerBase* controller) {
    std::vector<std::unique_ptr<IExoticProgressCard>> cards;
    if (auto* room = dynamic_cast<TController*>(controller))
        for (auto& ref : room->Cards)
            if (auto* view = ref.Get()) cards.push_back(std::make_unique<RoomCard<std::remove_pointer_t<decltype(view)>>>(view));
    return cards;
}

}  // namespace

// A game that implements the interface hands out its own cards. For the rooms the adapters are
// rebuilt on every call, so pointers from an earlier call become invalid; subscriptions that
// captured them must be dropped first or, as in the base SubscribeOnCards, the call must not be
// repeated.
std::vector<IExoticProgressCard*> ExoticGameProgress::ProgressCards() {
    GameControllerBase* controller = GameController();
    if (auto* game = dynamic_cast<IExoticProgressGameController*>(controller)) return game->ProgressCards();
    roomCards.clear();
    switch (game) {
        case ExoticProgressGame::AI: roomCards = RoomCards<AIGameController>(controller); break;
        case ExoticProgressGame::Upgrade: roomCards = RoomCards<UpgradeGameController>(controller); break;
        case ExoticProgressGame::TwoColumns: roomCards = RoomCards<TwoColumnsGameController>(controller); break;
        case ExoticProgressGame::HappyFlight: roomCards = RoomCards<HappyFlightGameController>(controller); break;
    }
    std::vector<IExoticProgressCard*> cards;
    for (auto& card : roomCards) cards.push_back(card.get());
    return cards;
}

void ExoticGameProgress::SubscribeOnGameController() {
    GameControllerBase* base = GameController();
    auto* told = dynamic_cast<IExoticProgressGameController*>(base);
    // A controller that names its own progress game is judged by that answer alone; only the
    // others are recognised by their class.
    if (told ? told->ProgressGame() != game : !IsRoomOf(base, game)) return;
    roundStarted = base->RoundStarted.Add([this] {
        // Progress is counted from zero in each round. Without this, a new round would add nothing
        // until it passed the best of the previous one.
        lastProgresses.clear();
        SubscribeOnCards();
    });
}

void ExoticGameProgress::SubscribeOnCards() {
    // The card subscriptions last over several rounds. Subscribing again would count each
    // animation twice and would rebuild the adapters that the handlers point to.
    if (cardsKept) return;
    cardsKept = true;
    for (IExoticProgressCard* card : ProgressCards()) {
        cards.push_back(card->AnimationFinished().Add([this, card] {
            if (card->ProgressData()) CountProgress(*card->ProgressData());
        }));
    }
}

// With onlyFullSteps the value is turned into completed steps by integer division: a progress of 7
// with 3 steps each gives 2. A slot out of range or a step size of zero gives 0.
std::uint8_t ExoticGameProgress::GetProgress(const IProgressData& data, std::size_t slot) const {
    const auto& progress = data.Progress();
    if (slot >= progress.size()) return 0;
    const std::uint8_t value = progress[slot];
    if (!onlyFullSteps || value == 0) return value;
    return data.StepsForProgress() == 0 ? 0 : static_cast<std::uint8_t>(value / data.StepsForProgress());
}

// Adds only what exceeds the highest value seen for the same data and slot in this round. Readings
// of 2, 2 and 5 add 2, 0 and 3; a drop adds nothing and does not lower the mark, so climbing back
// is not counted twice.
void ExoticGameProgress::CountProgress(const IProgressData& data) {
    const std::size_t slots = data.Progress().size();
    auto& last = lastProgresses[&data];
    if (last.size() < slots) last.resize(slots, 0);
    auto count = [&](std::size_t slot) {
        const std::uint8_t value = GetProgress(data, slot);
        if (value > 0 && value > last[slot]) {
            AddValue(value - last[slot]);
            last[slot] = value;
        }
    };
    if (progressIndex == ANY_PROGRESS_INDEX) {
        for (std::size_t slot = 0; slot < slots; ++slot) count(slot);
    } else if (progressIndex >= 0 && static_cast<std::size_t>(progressIndex) < slots) {
        // A fixed index outside the slots is ignored, so a task for a slot the game does not have
        // makes no progress.
        count(static_cast<std::size_t>(progressIndex));
    }
}

// Replaces the base version and does not use cardsKept, because the listeners sit on the data and
// not on the cards. Cards without flight data are skipped.
void ExoticHappyFlightGameProgress::SubscribeOnCards() {
    // A new round brings new flight data: earlier listeners go first.
    cards.clear();
    for (IExoticProgressCard* card : ProgressCards()) {
        auto flight = std::dynamic_pointer_cast<HappyFlightData>(card->ProgressData());
        if (!flight) continue;
        // The handler is stored in the data's own event, so a shared pointer captured there would
        // keep the data alive forever.
        std::weak_ptr<HappyFlightData> weak = flight;
        cards.push_back(flight->ProgressChanged.Add([this, weak] {
            if (auto data = weak.lock()) CountProgress(*data);
        }));
    }
}

// The shift divides by 8 and drops the rest: 7 gives 0, 8 gives 1 and 17 gives 2. CountProgress
// then compares these reduced values.
std::uint8_t ExoticHappyFlightGameProgress::GetProgress(const IProgressData& data, std::size_t slot) const {
    const auto& progress = data.Progress();
    return slot < progress.size() ? static_cast<std::uint8_t>(progress[slot] >> 3) : 0;
}

// ---- balance kinds ----

void PlayerEntitiesTask::Start() {
    DailyTask::Start();
    // Done before the subscriptions below, so the first change is handled with the player's
    // entities already taken over.
    SetEntitiesFromPlayer();
    if (scenesManager)
        levelLoaded = scenesManager->LevelLoaded.Add([this] {
            if (scenesManager->IsGame() || scenesManager->IsLobby()) Check();
        });
    if (player)
        entitiesChanged = player->EntitiesChanged.Add(
            [this](const std::vector<PlayerField>& fields, bool external) { OnEntitiesChanged(fields, external); });
    if (services.offersManager)
        offerFinished = services.offersManager->OfferFinished.Add([this](OffersManager&, const OffersManager::OfferFinishedEventArgs&) {
            if (!scenesManager || scenesManager->LoadedScene() != Scene::BonusWheel) Check();
        });
    popupHidden = AddPopupHidden(popupsManager, [this](PopupController& popup) { OnPopupHidden(popup); });
}

void PlayerEntitiesTask::Stop() {
    DailyTask::Stop();
    levelLoaded.Reset();
    entitiesChanged.Reset();
    offerFinished.Reset();
    popupHidden.Reset();
}

// The value is recalculated before the entities are taken over again. External changes, and
// changes made in a game the task does not need, are not counted, yet the entities are still
// refreshed. Changes outside games count.
void PlayerEntitiesTask::OnEntitiesChanged(const std::vector<PlayerField>& fields, bool isExternalChanges) {
    if (!ContainsField(fields, field)) return;
    if (!isExternalChanges && (IsNeededSceneLoaded() || !IsGameSceneLoaded())) CalculateCurrentValue();
    SetEntitiesFromPlayer();
}

// The listed popups must match by exact type, so a class derived from one of them does not trigger
// the check, while one derived from the new-level popup does. During a scene load the new-level
// popup is passed over; the LevelLoaded handler checks on arrival in a game or the lobby.
void PlayerEntitiesTask::OnPopupHidden(PopupController& popup) {
    const std::type_info& type = typeid(popup);
    if (type == typeid(RoundRewardsPopupController) || type == typeid(PurchaseSuccessfulPopupController) ||
        type == typeid(DailyGiftController) || type == typeid(ConfirmationPopupController) ||
        type == typeid(WelcomeBonusPopupController)) {
        Check();
    } else if (IsNewLevelPopup(popup) && !(scenesManager && scenesManager->IsLoading())) {
        Check();
    }
}

// Called from several events that can follow one another; the IsCompleted test keeps the changed
// event of Complete from being sent again.
void PlayerEntitiesTask::Check() {
    if (HasNeededValue() && !IsCompleted()) Complete();
}

namespace DailyTaskBalances {

std::int64_t Coins(const Player* player) { return player ? player->Coins() : 0; }

std::int64_t BingoChips(const Player* player) { return player ? player->Bingo() : 0; }

std::int32_t PuzzlePieces(const Player* player) {
    std::int32_t sum = 0;
    if (player)
        for (const auto& [room, mask] : player->Puzzles()) sum += PuzzlesUtility::GetPuzzlesCount(mask);
    return sum;
}

std::int32_t FullPuzzleSets(const Player* player) {
    std::int32_t sum = 0;
    // A room counts only when its mask equals 4095, which is the lowest twelve bits set and no
    // other; a partly filled mask adds nothing.
    if (player)
        for (const auto& [room, mask] : player->Puzzles()) sum += mask == 4095 ? 1 : 0;
    return sum;
}

}  // namespace DailyTaskBalances

// ---- LevelUp ----

void LevelUp::StartMonitoring() {
    DailyTask::StartMonitoring();
    if (player) {
        // The levels at the start of monitoring are the baseline, so levels gained while the task
        // was not watching do not count.
        lastLevel = player->Experience().Level();
        lastLevelVIP = player->Experience().LevelVIP();
        entitiesChanged = player->EntitiesChanged.Add(
            [this](const std::vector<PlayerField>& fields, bool external) { OnEntitiesChanged(fields, external); });
    }
    popupHidden = AddPopupHidden(popupsManager, [this](PopupController& popup) { OnPopupHidden(popup); });
}

void LevelUp::StopMonitoring() {
    DailyTask::StopMonitoring();
    entitiesChanged.Reset();
    popupHidden.Reset();
}

void LevelUp::OnEntitiesChanged(const std::vector<PlayerField>& fields, bool isExternalChanges) {
    if (!ContainsField(fields, PlayerField::Experience)) return;
    const std::int32_t level = player->Experience().Level();
    const std::int32_t levelVIP = player->Experience().LevelVIP();
    // Both tracks are added up, and a fall in one does not cancel a gain in the other: from 4 to 6
    // with the VIP level going from 3 to 2 adds 2.
    if (!isExternalChanges) AddValue(static_cast<std::int64_t>(std::max(0, level - lastLevel)) +
                                     std::max(0, levelVIP - lastLevelVIP));
    // The baseline moves after external changes too, so levels that came from outside are not
    // credited at the next ordinary change.
    lastLevel = level;
    lastLevelVIP = levelVIP;
}

// Completion waits until the new-level popup is closed. If a scene is loading at that moment,
// popupWasShown is recorded but the task is not completed by this call.
void LevelUp::OnPopupHidden(PopupController& popup) {
    if (!IsNewLevelPopup(popup)) return;
    if (HasNeededValue()) popupWasShown = true;
    if (scenesManager && scenesManager->IsLoading()) return;
    if (HasNeededValue() && popupWasShown && !IsCompleted()) Complete();
}
