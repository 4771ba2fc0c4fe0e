/*
 * Runs a classic round: the player's daubs and bingo claims, the bots and the round's statistics.
 * StartGame connects each card's events to the click, claim and unlock handlers; these change the
 * card and raise events of their own, which StartRound has wired to a fresh RoundStatistic.
 * GenerateBotsWithCards fills botsData, and CheckBotsCards plays a called number on those cards.
 * FinishRound folds the statistic into the player's totals, while OnDestroy drops it.
 */
#include "game/GameController.h"

#include <cmath>

#include "core/config/ImagesConfiguration.h"
#include "engine/runtime/Format.h"
#include "game/AutoDauberForClassicGames.h"
#include "player/RoundStatistic.h"

// Explicit instantiation: the base template's members for this card and cell pair are compiled
// here.
template class GameControllerGeneric<BingoCardUIController, BingoCardCellUIController>;

GameController::GameController() = default;
GameController::~GameController() = default;

std::unique_ptr<AutoDauber> GameController::CreateAutoDauber() {
    return std::make_unique<AutoDauberForClassicGames>(*this);
}

std::unique_ptr<IPowerUpsProvider> GameController::CreatePowerUpsProvider() {
    return std::make_unique<PowerUpsProvider>();
}

void GameController::OnDestroy() {
    // Leaving before the round finishes records no round statistic.
    if (roundStatistic) roundStatistic->Dispose();
    roundStatistic.reset();
    // Dropped before the base class tears down, since the card callbacks capture this.
    cardSubscriptions.clear();
    GameControllerGeneric::OnDestroy();
}

void GameController::StartGame(std::shared_ptr<::Game> currentGame) {
    GameControllerGeneric::StartGame(std::move(currentGame));
    // Without this, starting a second game would leave the old callbacks in place and one click
    // could be handled twice.
    cardSubscriptions.clear();
    for (auto& ref : Cards) {
        BingoCardUIController* card = ref.Get();
        if (!card) continue;
        cardSubscriptions.push_back(card->CellClicked.Add(
            [this](BingoCardView<BingoCardCellUIController>& view, BingoCardCellUIController& cell) {
                // CellClicked passes the card as its base view type. The cast back is valid
                // because the subscription was made on a BingoCardUIController.
                ProcessCellClick(static_cast<BingoCardUIController&>(view), cell);
            }));
        cardSubscriptions.push_back(card->BingoClicked.Add([this](BingoCardUIController& c) { BingoClicked(c); }));
        cardSubscriptions.push_back(card->Unblocked.Add([this](BingoCardUIController& c) { CardUnlocked(c); }));
    }
}

// A card wins with a complete line or with a single instant-bingo cell. Such a cell must have been
// called, and for the player also daubed; for a bot the call alone is enough.
bool GameController::HasBingo(const CardData& cardData, bool isBot) const {
    for (const BingoLine& line : combinations)
        if (cardData.CheckBingoCombination(line.GridPositions)) return true;
    for (const auto& column : cardData.Cells)
        for (const CellData& cell : column)
            if (cell.numberWasCalled && cell.HasInstantBingo() && (cell.clickedPosition || isBot)) return true;
    return false;
}

void GameController::RaiseBingoIsReadyIfClaimable(BingoCardUIController& card) {
    const int index = ActiveCardIndex(&card);
    // A locked card announces nothing here, which is why CardUnlocked repeats the check once the
    // lock ends.
    if (index < 0 || card.IsLocked() || !card.CardData()) return;
    if (HasBingo(*card.CardData(), false)) BingoIsReady.Invoke(static_cast<std::uint8_t>(index));
}

void GameController::ProcessCellClick(BingoCardUIController& card, BingoCardCellUIController& cell) {
    if (!InPlay) return;
    const int index = ActiveCardIndex(&card);
    if (index < 0 || !cell.CellData()) return;
    CheckFlyingPowerups(&cell);
    const auto cardIndex = static_cast<std::uint8_t>(index);
    const std::uint8_t number = cell.CellData()->number;
    if (cell.IsDaubed()) {
        // A good daub cannot be taken back.
        if (cell.NumberWasCalled()) return;
        AudioManager::PlaySound("UnDaubing", 1.0f);
        cell.SwitchToUndaubState();
        NumberWasUnmarked.Invoke(cardIndex, number);
        return;
    }
    AudioManager::PlaySound("Daubing", 1.0f);
    cell.SwitchToDaubState(false);
    // A daub on a number not yet called stays on the card and is reported, but earns no power-up
    // step and no reward. It can be taken back by a second click as long as the number remains
    // uncalled.
    if (!cell.NumberWasCalled()) {
        NotCalledNumberWasMarked.Invoke(cardIndex, number);
        return;
    }
    CalledNumberWasMarked.Invoke(cardIndex, number);
    // Only a correct daub moves the player towards the next power-up, and only while there are
    // power-ups left.
    if (PowerUps && PowerUps->Count > 0)
        if (PowerUpUIControllerBase* view = PowerUpsView.Get()) view->DecrementStepForActivatePowerUp();
    // An instant bingo is claimed at once, without the bingo button, so the cell's profit and the
    // ready notice are skipped.
    if (cell.HasInstantBingo()) {
        // InPlay is tested again because listeners of the events raised above have run since the
        // first test.
        if (InPlay && !card.IsLocked()) GoodBingo(card);
        return;
    }
    ProcessCellClickProfit(cell, cell.CellData()->powerup);
    RaiseBingoIsReadyIfClaimable(card);
}

void GameController::BingoClicked(BingoCardUIController& card) {
    if (!InPlay || card.IsLocked()) return;
    const int index = ActiveCardIndex(&card);
    if (index < 0 || !card.CardData()) return;
    // The claim is judged on the card's data at this moment, not on whether BingoIsReady was
    // raised earlier.
    if (HasBingo(*card.CardData(), false)) {
        GoodBingo(card);
        return;
    }
    // A wrong claim is counted against the player and locks the card for BAD_CALL_LOCK_TIME.
    // CardUnlocked handles the end of the lock.
    if (Player* p = player.Get()) p->Statistic().SetBadCall(p->Statistic().BadCall() + 1);
    card.SwitchToBadCallState(BAD_CALL_LOCK_TIME);
    CardBlocked.Invoke(static_cast<std::uint8_t>(index));
}

void GameController::GoodBingo(BingoCardUIController& card) {
    const int index = ActiveCardIndex(&card);
    if (index < 0) return;
    // Taken once and reused for the list, the event and the sound, so that all three agree on the
    // place.
    const int place = NextBingoPlace();
    userPlacesNumbers.push_back(place);
    CardBingo.Invoke(static_cast<std::uint8_t>(index), place);
    if (Player* p = player.Get()) p->Statistic().SetBingo(p->Statistic().Bingo() + 1);
    card.SwitchToBingoState();
    SoundsUtility::PlayBingoPlaceSound(place);
    AddCardToTop(localUser);
    // Comes after SwitchToBingoState, so the check sees this card as already finished.
    CheckUserCardsStates();
}

void GameController::CardUnlocked(BingoCardUIController& card) {
    CheckUserCardsStates();
    const int index = ActiveCardIndex(&card);
    if (index < 0) return;
    CardUnblocked.Invoke(static_cast<std::uint8_t>(index));
    // A line may have been completed while the card was locked and its notice held back, so it is
    // looked for again now.
    RaiseBingoIsReadyIfClaimable(card);
}

void GameController::MarkNumberAtUserCards(std::uint8_t currentNumber) {
    // Bounded both by the list and by the number of cards chosen for the round, whichever is
    // smaller.
    for (std::size_t i = 0; i < ActiveUserBingoCards.size() && i < SelectedAmountOfCards; ++i) {
        BingoCardUIController* card = ActiveUserBingoCards[i].Get();
        if (!card || !card->CardData()) continue;
        CellData* cell = nullptr;
        // The cell is found first, but HasBingo is asked only after the tick below, because it
        // depends on the number being marked as called.
        const bool found = card->CardData()->TryGetCellByNumber(currentNumber, cell);
        TickNumberOnCardIfFound(*card->CardData(), currentNumber, false);
        // A number daubed before its call may complete a line now.
        if (found && cell && cell->clickedPosition && !card->IsLocked() && HasBingo(*card->CardData(), false))
            BingoIsReady.Invoke(static_cast<std::uint8_t>(i));
    }
}

void GameController::OnPowerUpFlyAnimationCompleted(BingoCardCellUIController* cell, engine::GameObject* flyingObject,
                                                    engine::GameObject* formerParent, bool daub) {
    // Remembered before the base call, so the check below depends on the state when the animation
    // ended, whatever that call changes.
    const bool inPlay = InPlay;
    GameControllerGeneric::OnPowerUpFlyAnimationCompleted(cell, flyingObject, formerParent, daub);
    if (!inPlay || !daub || !cell) return;
    for (auto& ref : Cards) {
        BingoCardUIController* card = ref.Get();
        BingoCardCellUIController* found = nullptr;
        // The cell doesn't say which card it is on, so the cards are searched by number. The
        // pointer comparison is needed because several cards can hold the same number.
        if (card && cell->CellData() && card->TryGetCellByNumber(cell->CellData()->number, found) && found == cell) {
            RaiseBingoIsReadyIfClaimable(*card);
            return;
        }
    }
}

void GameController::StartRound(std::uint8_t countCards) {
    GameInitialization.Invoke();
    GameControllerGeneric::StartRound(countCards);
    if (roundStatistic) roundStatistic->Dispose();
    std::vector<std::vector<std::uint8_t>> cardNumbers;
    for (const auto& ref : ActiveUserBingoCards) {
        // Added before the null check, so a missing card still takes up an empty entry and the
        // lists stay aligned with the card indexes that the events carry.
        std::vector<std::uint8_t>& numbers = cardNumbers.emplace_back();
        if (BingoCardUIController* view = ref.Get())
            if (const auto& data = view->CardData())
                for (const auto& column : data->Cells)
                    for (const auto& cell : column) numbers.push_back(cell.number);
    }
    roundStatistic =
        std::make_unique<RoundStatistic>(player.Get(), cardNumbers, SelectedMode, IsLastAvailableGame());
    // The callbacks hold a raw pointer to the statistic, and their subscriptions are handed to
    // that same object through Keep.
    RoundStatistic* stats = roundStatistic.get();
    stats->Keep(NumberWasCalled.Add([stats](std::uint8_t n) { stats->Game_NumberWasCalled(n); }));
    stats->Keep(CalledNumberWasMarked.Add(
        [stats](std::uint8_t c, std::uint8_t n) { stats->Game_CalledNumberWasMarked(c, n); }));
    stats->Keep(NotCalledNumberWasMarked.Add(
        [stats](std::uint8_t c, std::uint8_t n) { stats->Game_NotCalledNumberWasMarked(c, n); }));
    stats->Keep(
        NumberWasUnmarked.Add([stats](std::uint8_t c, std::uint8_t n) { stats->Game_NumberWasUnmarked(c, n); }));
    stats->Keep(CardBlocked.Add([stats](std::uint8_t c) { stats->Game_CardBlocked(c); }));
    stats->Keep(CardUnblocked.Add([stats](std::uint8_t c) { stats->Game_CardUnblocked(c); }));
    stats->Keep(CardBingo.Add([stats](std::uint8_t c, int place) { stats->Game_CardBingo(c, place); }));
    stats->Keep(PowerUpIsReady.Add([stats] { stats->Game_PowerUpIsReady(); }));
    stats->Keep(PowerUpWasUsed.Add([stats](PowerUpType type) { stats->Game_PowerUpWasUsed(type); }));
    stats->Keep(BingoIsReady.Add([stats](std::uint8_t c) { stats->Game_BingoIsReady(c); }));
}

void GameController::FinishRound(bool showRoundOver) {
    // A call outside a running round does nothing, so a round isn't folded into the totals again.
    if (!InPlay) return;
    // Folded before the finish: a round that ends without the round-over notice reports its rewards
    // at once, and that report counts this round among the rounds played.
    if (roundStatistic) {
        if (Player* p = player.Get()) {
            p->Statistic().AddRoundStatistic(roundStatistic.get(), Game ? Game->Name : std::string());
            if (IBackendSession* backend = BackendSession()) backend->UpdateStatistic(p->Statistic());
        }
        roundStatistic->Dispose();
        roundStatistic.reset();
    }
    GameControllerGeneric::FinishRound(showRoundOver);
}

// Tells whether the current room is the highest one unlocked at the player's level. A missing
// flow, player or game counts as no.
bool GameController::IsLastAvailableGame() const {
    const auto& flow = GameContext::GameFlow();
    Player* p = player.Get();
    if (!flow || !p || !Game) return false;
    std::int32_t unlocked = 0;
    const GameList* list = nullptr;
    // VIP and classic play have separate unlock counts and separate room lists, so both values
    // must come from the same mode.
    switch (p->ExperienceMode) {
        case XPMode::VIP:
            unlocked = flow->GetUnlockedGamesAmountVIP(p->Level());
            list = &flow->GamesVIP();
            break;
        case XPMode::Classic:
            unlocked = flow->GetUnlockedGamesAmount(p->Level());
            list = &flow->Games();
            break;
        default:
            throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'mode')");
    }
    // With no room unlocked there is no last one.
    if (unlocked <= 0 || static_cast<std::size_t>(unlocked) > list->size()) return false;
    // The count is turned into an index: with 3 rooms unlocked, the last is at index 2.
    const auto& last = (*list)[static_cast<std::size_t>(unlocked) - 1];
    // The name is compared too, because the same room may be represented by another object.
    return last && (last == Game || last->Name == Game->Name);
}

void GameController::GenerateBotsWithCards(std::uint8_t countCards) {
    if (usersCount == 0) {
        // Without bots the budget is one more than the player's cards: 4 cards give 5.
        countAllBingo = countLeftBingo = countCards + 1;
        // Bots of an earlier round must not play on into this one.
        botsData.clear();
        // Alone in the room the counters still show this round, not the last one's.
        if (GameUI* ui = gameUI.Get()) {
            ui->SetCountLeftBingo(countLeftBingo);
            ui->SetGameStatistic(1, countCards);
        }
        return;
    }
    Player* p = player.Get();
    if (p && levelsData) {
        try {
            botErrorProbability = levelsData->GetConfigForLevel(p->ExperienceMode, p->Level()).BotsErrorRate;
        } catch (const std::exception& e) {
            Logger::LogError(std::string("No bot error rate: ") + e.what(), LoggerGroups::UNGROUPED);
            // With a rate of 0 the bots miss no number, because the random value in CheckBotsCards
            // is always at least 0.
            botErrorProbability = 0;
        }
    }
    botsData.clear();
    std::shared_ptr<::ImagesConfiguration> images;
    if (const auto& config = GameContext::BingoConfig()) images = config->ImagesConfiguration();
    IBackendSession* backend = BackendSession();
    const std::vector<User>* lastUsers = nullptr;
    // An empty list counts as none: the random pick below needs at least one user.
    if (backend && backend->LastUsers() && !backend->LastUsers()->empty()) lastUsers = &*backend->LastUsers();
    if (lastUsers) {
        std::string mark;
        if (images) {
            try {
                mark = engine::Format(images->defaultImageUrlTemplate, std::string());
            } catch (const std::exception& e) {
                Logger::LogError(std::string("Bad default image template: ") + e.what(), LoggerGroups::UNGROUPED);
            }
        }
        // Recent users are taken first, in list order, up to the number of bots needed.
        for (std::size_t i = 0; i < lastUsers->size() && static_cast<int>(botsData.size()) < usersCount; ++i) {
            const User& user = (*lastUsers)[i];
            botsData.push_back(std::make_shared<UserData>(user.Country, user.Avatar,
                                                          user.Avatar.find(mark) != std::string::npos, user.Frame));
        }
    }
    // Makes up the rest: with usersCount 10 and 6 recent users, 4 bots are invented here. Each
    // borrows a country from a random recent user, or gets "00" when there are none, and uses a
    // default picture where available.
    while (static_cast<int>(botsData.size()) < usersCount) {
        const std::string country = lastUsers ? MathUtility::SelectRandomValue(*lastUsers).Country : std::string("00");
        const std::string avatar = images ? images->GetDefaultImage() : std::string();
        const std::string frame = GetRandomFrame();
        botsData.push_back(std::make_shared<UserData>(country, avatar, true, frame));
    }
    GameContext::SetCurrentGamePlayerCount(-1);
    // Starts from the player's own cards, so the bingo budget below is a share of all the cards in
    // the room.
    std::int64_t total = countCards;
    for (const UserDataPtr& bot : botsData) {
        const int cards = MathUtility::GetRandom(room->CardsPerPlayerMin, room->CardsPerPlayerMax);
        for (int i = 0; i < cards; ++i) bot->Cards.push_back(CardProvider ? CardProvider->GetCard() : std::make_shared<CardData>());
        // A negative draw adds no cards in the loop above, so it mustn't lower the total either.
        total += std::max(cards, 0);
    }
    const int percent = MathUtility::GetRandom(room->BingosPerRoomPersentMin, room->BingosPerRoomPersentMax);
    countAllBingo = countLeftBingo = CalculateBingoBudget(percent, total);
    if (GameUI* ui = gameUI.Get()) {
        // The extra one is the player.
        ui->SetCountLeftBingo(countLeftBingo);
        ui->SetGameStatistic(static_cast<int>(botsData.size()) + 1, static_cast<int>(total));
    }
}

engine::Routine GameController::CheckBotsCards(std::uint8_t currentNumber) {
    co_await engine::WaitForSeconds{MathUtility::GetRandom(1.0f, 2.0f)};
    for (std::size_t position = 0; position < botsData.size(); ++position) {
        // A shared copy of the pointer keeps the bot and its cards alive if botsData is cleared
        // while this routine is working on them. The loop goes by index because the list can
        // change during the waits.
        const UserDataPtr bot = botsData[position];
        auto& cards = bot->Cards;
        // The index moves on only when a card stays. If cards A, B and C are held and B wins at
        // index 1, erasing it moves C to index 1, and C is examined next.
        for (std::size_t c = 0; c < cards.size();) {
            CardData& card = *cards[c];
            // A bot overlooks the number with this probability: at 0.1, about one card in ten
            // isn't ticked.
            if (MathUtility::GetRandom(0.0f, 1.0f) >= botErrorProbability) TickNumberOnCardIfFound(card, currentNumber, true);
            if (HasBingo(card, true)) {
                ProcessBotCardBingo(bot);
                cards.erase(cards.begin() + static_cast<std::ptrdiff_t>(c));
                continue;
            }
            ++c;
        }
        // The list may have been emptied while a bingo was processed, and its size is the divisor
        // in the next wait.
        if (botsData.empty()) co_return;
        // One pause is shared out among the bots, so a whole pass takes about two seconds however
        // many there are. With 20 bots each wait is 0.09 to 0.11 seconds.
        co_await engine::WaitForSeconds{MathUtility::GetRandom(1.8f, 2.2f) / static_cast<float>(botsData.size())};
    }
}

int GameController::CalculateBingoBudget(int percent, std::int64_t totalCards) {
    // Single precision, as the budget has always been computed: 10 % of 10 cards is 1, not 2.
    const float share = static_cast<float>(percent) / 100.0f;
    // Rounded up, so a positive share gives at least one bingo: 25 % of 10 cards is 2.5, which
    // becomes 3.
    const float budget = std::ceil(share * static_cast<float>(totalCards));
    return engine::CastToInt32(static_cast<double>(budget));
}

// Only records the win and plays the sound. The winning card is removed by CheckBotsCards right
// after this returns.
void GameController::ProcessBotCardBingo(const UserDataPtr& user) {
    AddCardToTop(user);
    SoundsUtility::PlayOthersGettingBingoSound(countLeftBingo);
}

void GameController::StopBots() {
    GameControllerGeneric::StopBots();
    // A CheckBotsCards routine that still resumes after this finds the list empty and ends.
    botsData.clear();
}
