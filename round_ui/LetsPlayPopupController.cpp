/*
 * Leads the player from choosing a mode and a number of cards to the start of the round.
 * Initialize computes the offers and fills the view, and Start subscribes to the view's events. A
 * paid choice moves the popup to the powerups state, where a countdown runs until it raises
 * TimeOut, the signal that the round may begin. Flags keep the steps that must not repeat, such as
 * paying, subscribing and starting the card animation, from running twice.
 */
#include "round_ui/LetsPlayPopupController.h"

#include <cmath>

#include "backend/PlayFabManager.h"
#include "core/AudioManager.h"
#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/config/BingoGameConfig.h"
#include "core/config/GameFlow.h"
#include "devtools/DebugManager.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "monetization/NeedMorePopups.h"
#include "player/Player.h"
#include "round_ui/LetsPlayPopupView.h"
#include "ui/Popup.h"
#include "ui/PopupsManager.h"

// The hash is computed on the first call and kept for later ones.
int LetsPlayPopupController::CardsWave() {
    static const int hash = engine::Animator::StringToHash("cardsWave");
    return hash;
}

LetsPlayPopupView* LetsPlayPopupController::View() const {
    return view.Get();
}

// Called from both Initialize and Start, so whichever runs first finds the view and the other
// keeps it.
void LetsPlayPopupController::FindView() {
    if (!view) view = GetComponent<LetsPlayPopupView>();
}

void LetsPlayPopupController::Initialize(std::shared_ptr<::Game> currentGame, Player* playerData,
                                         PopupsManager* manager, int patternMaxCount,
                                         std::shared_ptr<BingoGameConfig> bingoGameConfig, bool hasSpecialBonus,
                                         bool hasDailyMissions) {
    player = playerData;
    popupsManager = manager;
    game = std::move(currentGame);
    FindView();
    gameConfig = std::move(bingoGameConfig);
    // Stays null without a game or when the room is not a bingo room; the card price and the
    // fallback player count are then 0.
    auto room = game ? std::dynamic_pointer_cast<BingoRoomConfig>(game->RoomConfig) : nullptr;
    // The room-info popup counted the room's players, the player among them.
    if (GameContext::CurrentGamePlayerCount() > 0)
        UsersCount = GameContext::CurrentGamePlayerCount() - 1;
    else
        UsersCount = room ? room->GetPlayersCount() : 0;
    // The backend fetches that many other players; the bots wear their faces.
    if (PlayFabManager* playFab = PlayFabManager::Instance()) playFab->UpdateUsers(UsersCount);
    const std::int64_t cardPrice = room ? room->CardPrice : 0;
    // Prepares offers for one to four cards, with the offer for n cards at index n - 1. A card
    // price of 500 gives 500, 1000, 1500 and 2000.
    for (int i = 0; i < 4; ++i) {
        cardsCountsData[static_cast<std::size_t>(i)].cardsCount = i + 1;
        // Multiplied in 64 bits and capped afterwards, so a large price cannot wrap round to a
        // negative one. At 1,000,000,000 a card, three cards would be 3,000,000,000 and are
        // offered at 2,147,483,647.
        const std::int64_t price = cardPrice * (i + 1);
        cardsCountsData[static_cast<std::size_t>(i)].price =
            Price(EntityType::bingo, static_cast<std::int32_t>(std::min<std::int64_t>(price, INT32_MAX)));
    }
    // The depth passed here was stored by SetDepth, which therefore has to run before Initialize.
    if (LetsPlayPopupView* v = view.Get())
        v->Initialize(game, assetBundlesDepth, {cardsCountsData.begin(), cardsCountsData.end()}, playerData,
                      patternMaxCount, hasSpecialBonus, hasDailyMissions);
    CurrentMode = PatternsMode::Standard;
    specialPatternMaxCount = patternMaxCount;
    // Has no effect while the object is inactive; Start tries again.
    StartCardsWave();
}

int LetsPlayPopupController::SetDepth(int depth) {
    // The setup sits below every other popup, whatever depth it is offered.
    assetBundlesDepth = PopupController::SetDepth(LETS_PLAY_POPUP_DEPTH);
    // The offered depth is returned unchanged, so this popup takes none of the range used by the
    // others.
    return depth;
}

void LetsPlayPopupController::Show() {
    PopupController::Show();
    Player* p = player.Get();
    // A player who is low on powerups hears the boosters line; without a player the usual one is
    // played.
    AudioManager::PlayVoice(p && p->HasLittlePowerupsCount() ? BOOSTERS_BUY_SOUND_KEY : LETS_PLAY_SOUND_KEY);
    // The queue moves on while the setup stays on screen under later popups.
    OnHidden();
}

void LetsPlayPopupController::Start() {
    PopupController::Start();
    FindView();
    StartCardsWave();
    LetsPlayPopupView* v = view.Get();
    // The flag is set only once a view is found, and it keeps the handlers from being added twice.
    if (!v || subscribed) return;
    subscribed = true;
    // Cards may already be paid through SelectCards before Start runs; then the choice is not
    // listened to at all.
    if (!cardsPaid)
        cardsSelected = v->CardsSelected.Add([this](std::int32_t count, const Price& price) { OnCardsSelected(count, price); });
    viewSubscriptions.push_back(v->SpecialPatternClicked.Add([this] { SelectMode(PatternsMode::Special); }));
    viewSubscriptions.push_back(v->StandardPatternsClicked.Add([this] { SelectMode(PatternsMode::Standard); }));
    viewSubscriptions.push_back(v->SpecialBonusClicked.Add([this] { SpecialBonusClicked.Invoke(); }));
    viewSubscriptions.push_back(v->PuzzlesClicked.Add([this] {
        if (PopupsManager* manager = popupsManager.Get(); manager && game) manager->ShowPuzzleInfo(game);
    }));
    // Opens only for a game with a special pattern. Without a player the progress shown is 0.
    viewSubscriptions.push_back(v->PatternClicked.Add([this] {
        PopupsManager* manager = popupsManager.Get();
        Player* p = player.Get();
        if (manager && game && game->SpecialPattern)
            manager->ShowPatternInfo(game->SpecialPattern, p ? p->GetSpecialPatterns(game->Name) : 0,
                                     specialPatternMaxCount);
    }));
    viewSubscriptions.push_back(v->BuyPowerupsClicked.Add([this](ShopTab tab) {
        if (PopupsManager* manager = popupsManager.Get()) manager->ShowShopPopup(tab, true);
    }));
}

// Stores the mode before the view moves on to the number of cards.
void LetsPlayPopupController::SelectMode(PatternsMode mode) {
    CurrentMode = mode;
    if (LetsPlayPopupView* v = view.Get()) v->SwitchToSelectNumberCardsState();
}

// Chooses cards by number instead of by a tap. It ends in the same method as a tap, so the check
// against paying twice covers both.
void LetsPlayPopupController::SelectCards(std::int32_t count) {
    // Numbers outside 1 to 4 are logged and dropped, because the number minus one is used as an
    // index below.
    if (count < 1 || count > static_cast<std::int32_t>(cardsCountsData.size())) {
        Logger::LogError("No offer of " + std::to_string(count) + " cards", LoggerGroups::UNGROUPED);
        return;
    }
    const CardsCountData& offer = cardsCountsData[static_cast<std::size_t>(count - 1)];
    OnCardsSelected(offer.cardsCount, offer.price);
}

// Charges the player when the balance is enough and moves on to the powerups. Otherwise it stays
// in the card choice and offers a way to get more of the missing currency; other currencies than
// the two handled below get only the voice line.
void LetsPlayPopupController::OnCardsSelected(std::int32_t count, const Price& price) {
    Player* p = player.Get();
    // Paid once: a second tap in the same frame, or a stray call afterwards, never charges again.
    if (cardsPaid || !p) return;
    if (p->CheckUserEntitiesCount(price)) {
        // Set before the charge, so a call that comes in while ConfirmPrice runs already finds the
        // cards paid.
        cardsPaid = true;
        cardsSelected.Reset();
        p->ConfirmPrice(price, std::string("bingo_card"), count, "bingo_cards_by_bingo_chips");
        CardsPrice = price;
        ToPowerupsState(count);
        return;
    }
    AudioManager::PlayVoice("BingoChipsBuy");
    PopupsManager* manager = popupsManager.Get();
    if (!manager) return;
    if (price.entityType == EntityType::bingo) {
        // Asks for the price of a single card, not of the chosen number: at 500 a card the popup
        // is given 500 even after a choice of four.
        YouNeedMoreBingoChipsPopupController* more =
            manager->ShowYouNeedMoreBingoChipsPopup(cardsCountsData[0].price.entityCount);
        if (!more) return;
        engine::Ref<LetsPlayPopupController> self(this);
        engine::Ref<YouNeedMoreBingoChipsPopupController> popup(more);
        // A token other than 0 means a handler is already waiting for the popup to close, so a
        // repeated tap does not add another.
        if (needMoreHiddenToken) return;
        // Both objects are held through Ref, because either may be gone by the time the popup
        // closes.
        needMoreHiddenToken = more->Hidden.AddToken([self, popup](PopupController&, const EventArgs&) {
            LetsPlayPopupController* setup = self.Get();
            YouNeedMoreBingoChipsPopupController* chips = popup.Get();
            if (!setup) return;
            // Cleared before the other checks, so the next shortage can attach a handler again
            // even if no free card was given.
            setup->needMoreHiddenToken = 0;
            if (!chips || !chips->FreeCard() || setup->cardsPaid) return;
            // A free card counts as paid although nothing is charged, so no later choice can
            // charge the player. The round then goes on with one card.
            setup->cardsPaid = true;
            setup->cardsSelected.Reset();
            setup->ToPowerupsState(1);
        });
        return;
    }
    if (price.entityType == EntityType::money) {
        manager->ShowShopPopup(ShopTab::Coins, false);
        manager->ShowNotEnoughMoneyPopup("coins");
    }
}

void LetsPlayPopupController::ToPowerupsState(std::int32_t count) {
    DebugManager::SetTimeScale();
    CurrentCardsCount = count;
    if (LetsPlayPopupView* v = view.Get()) v->SelectButton(count);
    // Without the powerups step TimeOut is raised at once and no countdown starts.
    if (SkipPowerups) {
        TimeOut.Invoke();
        return;
    }
    if (LetsPlayPopupView* v = view.Get()) v->SwitchToPowerupsState();
    // Started only when none is running, so the seconds are not counted down twice.
    if (!countdown) countdown = StartCoroutine(Countdown());
}

bool LetsPlayPopupController::ShopOrPurchaseOpen() const {
    PopupsManager* manager = popupsManager.Get();
    return manager && (manager->IsOpen(Popup::SHOP) || manager->IsOpen(Popup::PURCHASE_SUCCESSFUL));
}

// Counts whole seconds and raises TimeOut once at the end. A start of 3 shows 3, 2 and 1 for a
// second each, then 0 as the round begins. Without a config both limits are 0, so TimeOut comes on
// the first pass unless the shop or a purchase is open.
engine::Routine LetsPlayPopupController::Countdown() {
    const float minWait = gameConfig ? gameConfig->MinWaitToStartSeconds : 0.0f;
    const float maxWait = gameConfig ? gameConfig->MaxWaitToStartSeconds : 0.0f;
    // Rounded up to whole seconds: a random wait of 7.3 becomes 8.
    leftCountSeconds = static_cast<int>(std::ceil(MathUtility::GetRandom(minWait, maxWait)));
    while (true) {
        if (gameIsStarted) co_return;
        if (leftCountSeconds <= 0) {
            if (!ShopOrPurchaseOpen()) {
                // The flag is set and the handle cleared before TimeOut is raised, so listeners
                // already find the countdown finished.
                gameIsStarted = true;
                if (LetsPlayPopupView* v = view.Get()) v->SetTimerText(leftCountSeconds);
                countdown = {};
                TimeOut.Invoke();
                co_return;
            }
            // A round never starts under the shop or a purchase: the wait begins again.
            leftCountSeconds = static_cast<int>(std::ceil(maxWait));
        }
        if (LetsPlayPopupView* v = view.Get()) v->SetTimerText(leftCountSeconds);
        co_await engine::WaitForSeconds{1};
        leftCountSeconds -= 1;
    }
}

void LetsPlayPopupController::StartCardsWave() {
    // Leaves the flag unset while the object is inactive, so a later call can still start the
    // animation.
    if (cardsWaveStarted || !gameObject().activeInHierarchy()) return;
    if (!animatorLooked) {
        animatorLooked = true;
        animator = gameObject().GetComponentInChildren<engine::Animator>(true);
    }
    // Set even when no animator was found, which ends further attempts.
    cardsWaveStarted = true;
    if (animator) StartCoroutine(CardsWaveRoutine());
}

// Triggers the wave, waits and repeats until the animator is gone.
engine::Routine LetsPlayPopupController::CardsWaveRoutine() {
    engine::WaitForSeconds wait{showCardsWaveAnimationDelay};
    while (true) {
        engine::Animator* a = animator.Get();
        if (!a) co_return;
        // The parameter is checked by name first, so an animator without it is left alone.
        if (a->HasParameter("cardsWave")) a->SetTrigger(CardsWave());
        co_await wait;
    }
}

void LetsPlayPopupController::StartGame() {
    TimeOut.Invoke();
}

void LetsPlayPopupController::OnTimerOut() {
    TimeOut.Invoke();
}

// Returns a reference, so the case without a view needs a string that outlives the call.
const std::string& LetsPlayPopupController::TimerText() const {
    static const std::string none;
    LetsPlayPopupView* v = view.Get();
    return v ? v->TimerText() : none;
}

void LetsPlayPopupController::Reflect(engine::Fields& f) {
    PopupController::Reflect(f);
    // Seconds between two waves. It is read once when the routine starts, so a later change does
    // not affect a running one.
    f.Value("showCardsWaveAnimationDelay", showCardsWaveAnimationDelay);
}
