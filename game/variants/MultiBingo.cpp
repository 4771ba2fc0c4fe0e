/*
 * Runs a bingo round in which one card can win several times, and shows each win on the card. A
 * tap goes through ProcessCellClick, which daubs the cell and has the card's lines checked; a new
 * line is recorded and drawn by DrawBingo, then given a place by GoodBingo. Drawing runs in
 * coroutines while the round goes on, so the record is ahead of the marks on screen. Lines are
 * known by their address, so a line passed to DrawBingo must outlive the card's record of it. Bots
 * follow the same line rule on plain card data, without views.
 */
#include "game/variants/MultiBingo.h"

#include "core/AudioManager.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "game/GameController.h"
#include "game/variants/ExoticBots.h"

template class GameControllerGeneric<MultiBingoCardView, MultiBingoCell>;

// ----- MultiBingoCell -----

void MultiBingoCell::PlayWrongDaubAnimation() {
    // The flag records that the search was made, not that it succeeded, so a cell without an
    // animator is searched only once.
    if (!animatorLooked) {
        animatorLooked = true;
        animator = gameObject().GetComponent<engine::Animator>();
    }
    if (engine::Animator* a = animator.Get()) a->SetTrigger(WRONG_DAUB_TRIGGER);
}

// ----- MultiBingoCardView -----

void MultiBingoCardView::Awake() {
    RegisterMessage("PlayVoiceBingo", [this](const std::optional<std::string>&) { PlayVoiceBingo(); });
    RegisterMessage("PlayVoiceDoubleBingo", [this](const std::optional<std::string>&) { PlayVoiceDoubleBingo(); });
    RegisterMessage("PlayVoiceTripleBingo", [this](const std::optional<std::string>&) { PlayVoiceTripleBingo(); });
    RegisterMessage("PlayVoiceSuperBingo", [this](const std::optional<std::string>&) { PlayVoiceSuperBingo(); });
}

void MultiBingoCardView::BeginGame(CardDataPtr data) {
    // Drawings of the former round stop before the state is reset. A stopped routine never reaches
    // DrawingEnded, so the counter has to be zeroed here or the card would stay locked.
    StopAllCoroutines();
    runningDrawings = 0;
    BingoCardView::BeginGame(std::move(data));
    // A record kept from the last round would make HasDrewBingo skip the same line, and a kept
    // lastBingoCount would suppress the first triggers.
    multiBingoData.Clear();
    lastBingoCount = 0;
    isAnimated = false;
}

// Locks the card before the routine starts. With two lines drawing, runningDrawings goes 2, 1, 0
// as they end, and only the 0 clears isAnimated.
void MultiBingoCardView::StartDrawing(engine::Routine routine) {
    isAnimated = true;
    ++runningDrawings;
    StartCoroutine(std::move(routine));
}

void MultiBingoCardView::DrawingEnded() {
    if (runningDrawings > 0) --runningDrawings;
    if (runningDrawings == 0) isAnimated = false;
}

// The line is recorded before it is drawn, so a check made during the drawing already skips it.
// Only its address is stored, so a temporary must not be passed.
void MultiBingoCardView::DrawBingo(const std::vector<GridPosition>& line) {
    multiBingoData.Add(line);
    isBingoState = multiBingoData.BingoCount > 3;
    StartDrawing(DrawLine(&line));
}

// The count rises but no line is stored, so a line through this cell can still win later: one line
// plus one instant bingo gives BingoCount 2 and LinesCount 1.
void MultiBingoCardView::DrawBingo(MultiBingoCell& cell) {
    CreateBingoCell(cell);
    multiBingoData.BingoCount += 1;
    isBingoState = multiBingoData.BingoCount > 3;
    StartDrawing(DrawInstant());
}

engine::Routine MultiBingoCardView::DrawLine(const std::vector<GridPosition>* line) {
    for (const GridPosition& position : *line) {
        if (MultiBingoCell* cell = GetCell(position.x, position.y)) CreateBingoCell(*cell);
        co_await engine::WaitForSeconds{BINGO_CELL_DELAY};
    }
    // The count is read after the drawing, not before it. When one daub completes the card's first
    // two lines, both routines arrive here with 2: the first to end fires the second trigger, the
    // other is dropped by PlayBingoAnimation, and the first trigger is skipped.
    PlayBingoAnimation(multiBingoData.BingoCount);
    DrawingEnded();
}

engine::Routine MultiBingoCardView::DrawInstant() {
    co_await engine::WaitForSeconds{BINGO_CELL_DELAY};
    PlayBingoAnimation(multiBingoData.BingoCount);
    DrawingEnded();
}

// A cell shared by two won lines comes here twice and reuses its mark. A std::exception ends as a
// log entry, because one escaping into DrawLine would skip DrawingEnded and leave the card locked.
void MultiBingoCardView::CreateBingoCell(MultiBingoCell& cell) {
    try {
        engine::GameObject* group = cell.FilledGroup();
        // A card made in code has neither a mark nor a place for one.
        if (!group && !bingoCellTemplate) return;
        if (!group) throw std::runtime_error("the cell has no filled group");
        if (group->childCount() > 1) {
            // The mark is there already: its animation plays again.
            engine::GameObject* mark = group->GetChild(1);
            mark->SetActive(false);
            mark->SetActive(true);
            return;
        }
        // The first child is hidden, not removed: the mark has to become the second child for the
        // check above to find it next time.
        if (group->childCount() > 0) group->GetChild(0)->SetActive(false);
        engine::GameObject* mark = bingoCellTemplate ? engine::Instantiate(bingoCellTemplate, group) : nullptr;
        if (!mark) mark = engine::GameObject::Create("BingoCell", group);
        mark->SetLayerRecursively(group->layer());
        group->SetActive(true);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Error CreateBingoCell ") + e.what(), LoggerGroups::UNGROUPED);
    }
}

void MultiBingoCardView::PlayBingoAnimation(int bingoCount) {
    if (bingoCount <= lastBingoCount) return;
    lastBingoCount = bingoCount;
    FireTrigger(GetTrigger(bingoCount));
}

const char* MultiBingoCardView::GetTrigger(int bingoCount) {
    switch (bingoCount) {
        case 1:
            return BINGO_TRIGGER;
        case 2:
            return BINGO2_TRIGGER;
        case 3:
            return BINGO3_TRIGGER;
        // Any count outside 1 to 3 lands here, even 0. PlayBingoAnimation never passes 0, as
        // lastBingoCount starts there and only larger counts go on.
        default:
            return BINGO4_TRIGGER;
    }
}

void MultiBingoCardView::PlayVoiceBingo() { SoundsUtility::PlayBingoPlaceSound(BingoPlace); }
void MultiBingoCardView::PlayVoiceDoubleBingo() { AudioManager::PlayVoice("DoubleBingo"); }
void MultiBingoCardView::PlayVoiceTripleBingo() { AudioManager::PlayVoice("TripleBingo"); }
void MultiBingoCardView::PlayVoiceSuperBingo() { AudioManager::PlayVoice("SuperBingo"); }

void MultiBingoCardView::Reflect(engine::Fields& f) {
    BingoCardView::Reflect(f);
    f.Asset("bingoCellTemplate", bingoCellTemplate);
}

// ----- MultiBingoGameController -----

void MultiBingoGameController::OnDestroy() {
    cardSubscriptions.clear();
    CustomLogicGameController::OnDestroy();
}

std::unique_ptr<IPowerUpsProvider> MultiBingoGameController::CreatePowerUpsProvider() {
    return std::make_unique<PowerUpsProvider>();
}

void MultiBingoGameController::StartGame(std::shared_ptr<::Game> game) {
    CustomLogicGameController::StartGame(std::move(game));
    // Subscriptions of an earlier game are dropped before the cards are subscribed again, so one
    // tap is not handled twice.
    cardSubscriptions.clear();
    for (auto& ref : Cards)
        if (MultiBingoCardView* card = ref.Get())
            cardSubscriptions.push_back(
                card->CellClicked.Add([this](BingoCardView<MultiBingoCell>& view, MultiBingoCell& cell) {
                    ProcessCellClick(static_cast<MultiBingoCardView&>(view), cell);
                }));
}

void MultiBingoGameController::ProcessCellClick(MultiBingoCardView& card, MultiBingoCell& cell) {
    if (!InPlay || cell.IsDaubed() || !cell.CellData()) return;
    if (!cell.NumberWasCalled()) {
        cell.PlayWrongDaubAnimation();
        return;
    }
    // The card is looked up before the daub, so a tap on an inactive card changes nothing.
    const int index = ActiveCardIndex(&card);
    if (index < 0) return;
    CalledNumberWasMarked.Invoke(static_cast<std::uint8_t>(index), cell.CellData()->number);
    AudioManager::PlaySound("Daubing", 1.0f);
    cell.SwitchToDaubState(false);
    if (PowerUps && PowerUps->Count > 0)
        if (PowerUpUIControllerBase* view = PowerUpsView.Get()) view->DecrementStepForActivatePowerUp();
    const PowerUpDataPtr powerUp = cell.CellData()->powerup;
    // DrawBingo comes before GoodBingo, so the card's count and finished state are up to date when
    // GoodBingo has the user's cards checked.
    if (powerUp && powerUp->powerUpType == PowerUpType::InstantBingo) {
        card.DrawBingo(cell);
        GoodBingo(card);
    } else {
        ProcessCellClickProfit(cell, powerUp);
    }
    // The same daub can also complete lines, even after an instant bingo. InPlay is read again in
    // case the steps above ended the round.
    if (InPlay) CheckAllCombinations(card);
}

void MultiBingoGameController::CheckAllCombinations(MultiBingoCardView& card) {
    if (!card.CardData()) return;
    for (const BingoLine& line : combinations) {
        if (!InPlay) return;
        // Lines won earlier are skipped, so the whole table can be checked after each daub. A daub
        // that closes a row and a diagonal gives two bingos in one call.
        if (card.HasDrewBingo(line.GridPositions) || !card.CheckBingoCombination(line.GridPositions)) continue;
        card.DrawBingo(line.GridPositions);
        GoodBingo(card);
    }
}

void MultiBingoGameController::GoodBingo(MultiBingoCardView& card) {
    const int index = ActiveCardIndex(&card);
    if (index < 0) return;
    const int place = NextBingoPlace();
    userPlacesNumbers.push_back(place);
    CardBingo.Invoke(static_cast<std::uint8_t>(index), place);
    if (Player* p = player.Get()) p->Statistic().SetBingo(p->Statistic().Bingo() + 1);
    card.BingoPlace = place;
    AddCardToTop(localUser);
    CheckUserCardsStates();
}

void MultiBingoGameController::OnPowerUpFlyAnimationCompleted(MultiBingoCell* cell, engine::GameObject* flyingObject,
                                                              engine::GameObject* formerParent, bool daub) {
    if (!InPlay) {
        CustomLogicGameController::OnPowerUpFlyAnimationCompleted(cell, flyingObject, formerParent, daub);
        return;
    }
    try {
        CustomLogicGameController::OnPowerUpFlyAnimationCompleted(cell, flyingObject, formerParent, daub);
        if (!InPlay) return;
        // The landed power-up may have daubed the cell, so the card is checked as after a tap;
        // lines already drawn are not won again.
        if (MultiBingoCardView* card = GetCardByCell(cell)) CheckAllCombinations(*card);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        Logger::LogError("Exception during OnPowerUpFlyAnimationCompleted " + ExceptionText(error),
                         LoggerGroups::UNGROUPED);
        Analytic::SendError("g_mb_error_power_up_fly_animation_completed", error);
    }
}

void MultiBingoGameController::GenerateBotsWithCards(std::uint8_t countCards) {
    botErrorProbability = GetBotErrorProbability();
    botsData = MakeExoticBots<MultiBingoUserData>(
        usersCount, BackendSession(), frames,
        [](const std::string& country, const std::string& avatar, bool hasDefault, const std::string& frame) {
            return std::make_shared<MultiBingoUserData>(country, avatar, hasDefault, frame);
        });
    // The sum starts with the player's own cards: 2 of them and bots with 1 and 3 make 6 cards for
    // the bingo budget.
    std::int64_t total = countCards;
    for (const MultiBingoUserDataPtr& bot : botsData) {
        const int cards = MathUtility::GetRandom(room->CardsPerPlayerMin, room->CardsPerPlayerMax);
        for (int i = 0; i < cards; ++i) {
            auto card = std::make_shared<MultiBingoCardData>();
            card->Card = CardProvider ? CardProvider->GetCard() : std::make_shared<CardData>();
            bot->Cards.push_back(std::move(card));
        }
        total += std::max(cards, 0);
    }
    const int percent = MathUtility::GetRandom(room->BingosPerRoomPersentMin, room->BingosPerRoomPersentMax);
    countAllBingo = countLeftBingo = GameController::CalculateBingoBudget(percent, total);
    if (GameUI* ui = gameUI.Get()) {
        ui->SetCountLeftBingo(countLeftBingo);
        ui->SetGameStatistic(static_cast<int>(botsData.size()) + 1, static_cast<int>(total));
    }
}

engine::Routine MultiBingoGameController::CheckBotsCards(std::uint8_t number) {
    co_await engine::WaitForSeconds{MathUtility::GetRandom(1.0f, 2.0f)};
    for (std::size_t position = 0; position < botsData.size(); ++position) {
        const MultiBingoUserDataPtr bot = botsData[position];
        auto& cards = bot->Cards;
        for (std::size_t c = 0; c < cards.size();) {
            MultiBingoCardData& card = *cards[c];
            bool finished = false;
            // The draw is made for each card and number. At an error probability of 0.2, a draw of
            // 0.1 makes the bot miss the number on that card.
            if (MathUtility::GetRandom(0.0f, 1.0f) >= botErrorProbability && card.Card &&
                TickNumberOnCardIfFound(*card.Card, number, true)) {
                for (const BingoLine& line : combinations) {
                    if (card.BingoData.Contains(line.GridPositions) ||
                        !card.Card->CheckBingoCombination(line.GridPositions))
                        continue;
                    card.BingoData.Add(line.GridPositions);
                    AddCardToTop(bot);
                    SoundsUtility::PlayOthersGettingBingoSound(countLeftBingo);
                    if (card.BingoData.BingoCount > 3) {
                        finished = true;
                        break;
                    }
                }
            }
            if (finished) {
                // The next card moves into this position, so c must not advance.
                cards.erase(cards.begin() + static_cast<std::ptrdiff_t>(c));
                continue;
            }
            ++c;
        }
        if (botsData.empty()) co_return;
        // The wait is divided among the bots: with 10 of them each pause is 0.18 to 0.22 seconds,
        // so a full pass takes about two seconds.
        co_await engine::WaitForSeconds{MathUtility::GetRandom(1.8f, 2.2f) / static_cast<float>(botsData.size())};
    }
}

void MultiBingoGameController::StopBots() {
    CustomLogicGameController::StopBots();
    // An emptied list also ends a waiting CheckBotsCards, which compares its position with the
    // list's size after each pause.
    botsData.clear();
}

// ----- MultiBingoCardAnimator -----

void MultiBingoCardAnimator::Start() {
    combinations = &BingoLine::GetClassicLines();
    // The starting cellIndex counts as already handled, so its cell is daubed only if the value
    // changes and later returns to it.
    lastCellIndex = cellIndex;
    MultiBingoCardView* card = cardView.Get();
    if (!card) {
        Logger::LogError("The multi-bingo card animator has no card", LoggerGroups::UNGROUPED);
        return;
    }
    BasicCardProvider provider;
    card->BeginGame(provider.GetCard());
    cells.clear();
    // Rows are the outer loop, so an index is row * SIZE + column: with five columns, index 7 is
    // column 2 of row 1.
    for (int row = 0; row < CardData::SIZE; ++row)
        for (int column = 0; column < CardData::SIZE; ++column) cells.emplace_back(card->GetCell(column, row));
}

void MultiBingoCardAnimator::Update() {
    // The value is compared once per update, so if it changes twice in between, only the last cell
    // is daubed.
    if (cellIndex == lastCellIndex) return;
    lastCellIndex = cellIndex;
    Daub(cellIndex);
}

void MultiBingoCardAnimator::Daub(int index) {
    MultiBingoCardView* card = cardView.Get();
    if (index < 0 || static_cast<std::size_t>(index) >= cells.size()) {
        Logger::LogError("The multi-bingo card animator has no cell " + std::to_string(index), LoggerGroups::UNGROUPED);
        return;
    }
    MultiBingoCell* cell = cells[static_cast<std::size_t>(index)].Get();
    if (!card || !cell) return;
    cell->SetNumberWasCalled(true);
    cell->SwitchToDaubState(false);
    AudioManager::PlaySound("Daubing", 1);
    if (!combinations) return;
    for (const BingoLine& line : *combinations)
        if (!card->HasDrewBingo(line.GridPositions) && card->CheckBingoCombination(line.GridPositions))
            card->DrawBingo(line.GridPositions);
}

void MultiBingoCardAnimator::Reflect(engine::Fields& f) {
    f.Ref("cardView", cardView);
    f.Value("cellIndex", cellIndex);
}
