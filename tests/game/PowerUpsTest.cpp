/*
 * Checks power-ups at three levels: the tables and stock that hand them out, their effects inside
 * a running round, and the charging button by itself. The plain tests call the provider, helper
 * and stock directly and fix the random seed where a draw matters. The round tests open a room
 * through the RoundTest fixture, start a round, apply a power-up or click the button, then step
 * frames until flights land or charges finish, and read cells, rewards, stocks and popups. There
 * the order matters: room settings come before the start of the round, and a fixed round is set up
 * after the room opens but before the round starts. The button tests skip the room and drive one
 * button over a small stock of their own.
 */
#include "RoundFixture.h"

#include "core/config/PowerupsConfig.h"
#include "engine/Debug.h"
#include "engine/ui/Input.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/window/Window.h"
#include "game/PowerUpsProvider.h"
#include "game/PowerupsGameCollection.h"
#include "game/UsedPowerups.h"
#include "round_ui/RoundMessagePopups.h"

namespace round_test {
namespace {

using PowerUpsInRound = RoundTest;

// Walks the expected table row by row against both providers. The second one must agree on the
// number of cells everywhere except for instant bingo, which there takes three cells per card and
// daubs them instead of giving a bingo.
TEST(PowerUpTables, EveryKindWithItsCellsProfitAndReward) {
    MathUtility::SetSeed(5);
    BingoRoomConfig room;
    room.CoinsRewardPerCoinCellDaubMin = 10;
    room.CoinsRewardPerCoinCellDaubMax = 30;
    struct Row {
        PowerUpType type;
        int cells;
        PowerUpProfitType profit;
        std::optional<EntityType> reward;
        // The exact reward count, or -1 where the amount is drawn from the room's coin range and
        // only the bounds 10 and 30 can be checked. Rows without a reward leave it at 0 and it is
        // not read.
        int count;
    };
    const std::vector<Row> classic{
        {PowerUpType::InstantBingo, 2, PowerUpProfitType::Bingo, std::nullopt, 0},
        {PowerUpType::MoneyCell, 3, PowerUpProfitType::Reward, EntityType::money, -1},
        {PowerUpType::DoubleXp, 0, PowerUpProfitType::Multiplier, EntityType::xp, 2},
        {PowerUpType::WildCell, 1, PowerUpProfitType::Daub, std::nullopt, 0},
        {PowerUpType::DoubleWildCell, 2, PowerUpProfitType::Daub, std::nullopt, 0},
        {PowerUpType::ChestCell, 3, PowerUpProfitType::Reward, EntityType::chest, 1},
        {PowerUpType::DoubleMoney, 0, PowerUpProfitType::Multiplier, EntityType::money, 2},
    };
    PowerUpsProvider provider;
    PowerUpsProviderWithDaubInstantBingo progress;
    for (const Row& row : classic) {
        SCOPED_TRACE(static_cast<int>(row.type));
        PowerUpDataPtr data = provider.GetPowerUp(row.type, room);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->powerUpType, row.type);
        EXPECT_EQ(data->countCellsInCard, row.cells);
        EXPECT_EQ(data->powerUpProfitType, row.profit);
        EXPECT_FALSE(data->IsInitialPowerUp);
        // Stops the test on a mismatch, because the lines below dereference the reward whenever
        // the row expects one.
        ASSERT_EQ(data->reward.has_value(), row.reward.has_value());
        if (row.reward) {
            EXPECT_EQ(data->reward->Type, *row.reward);
            if (row.count >= 0)
                EXPECT_EQ(data->reward->Count, row.count);
            else
                EXPECT_TRUE(data->reward->Count >= 10 && data->reward->Count <= 30) << data->reward->Count;
        }
        PowerUpDataPtr other = progress.GetPowerUp(row.type, room);
        if (row.type == PowerUpType::InstantBingo) {
            EXPECT_EQ(other->countCellsInCard, 3);
            EXPECT_EQ(other->powerUpProfitType, PowerUpProfitType::Daub);
        } else {
            EXPECT_EQ(other->countCellsInCard, row.cells);
        }
    }
    // Each use draws its coin amount anew; a clone is never the table's own record.
    std::set<int> amounts;
    // There are 21 possible amounts from 10 to 30, so forty draws that all gave the same number
    // would mean the amount was fixed once rather than drawn per use.
    for (int i = 0; i < 40; ++i) amounts.insert(provider.GetPowerUp(PowerUpType::MoneyCell, room)->reward->Count);
    EXPECT_GT(amounts.size(), 1u);
    // Capturing starts only now, so the single error counted below belongs to the request for the
    // undefined kind, which is answered with null.
    engine::LogCapture log;
    EXPECT_EQ(provider.GetPowerUp(PowerUpType::Undefined, room), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
    // The comparison is by sequence, so both the set of kinds and their order are pinned;
    // Undefined is not among them.
    EXPECT_EQ(PowerUpsHelper::GetAllValidTypes(),
              (std::vector<PowerUpType>{PowerUpType::InstantBingo, PowerUpType::MoneyCell, PowerUpType::DoubleXp,
                                        PowerUpType::WildCell, PowerUpType::DoubleWildCell, PowerUpType::ChestCell,
                                        PowerUpType::DoubleMoney}));
}

// A table hands a record out again only once nobody holds it: the cells of a use keep their own
// record, with its values, however many uses follow; one let go comes back as a fresh clone.
TEST(PowerUpTables, ARecordIsHandedOutAgainOnlyOnceNobodyHoldsIt) {
    MathUtility::SetSeed(9);
    BingoRoomConfig room;
    room.CoinsRewardPerCoinCellDaubMin = 10;
    // The range is far wider than in the table test, so a later draw that overwrote the held
    // record would hardly ever leave the same amount behind.
    room.CoinsRewardPerCoinCellDaubMax = 1000;
    PowerUpsProvider provider;
    CellData cell;
    PowerUpsHelper::PlaceOn(cell, provider.GetPowerUp(PowerUpType::MoneyCell, room));
    // Only the address is kept, without a share in the ownership, so this pointer does not itself
    // count as a holder. After the cell lets go it is compared but not dereferenced.
    const PowerUpData* held = cell.powerup.get();
    const int amount = held->reward->Count;
    // Changes the held record by hand, so that a reset to table values during the later uses would
    // show up in the check of this flag.
    cell.powerup->IsInitialPowerUp = true;
    std::set<const PowerUpData*> seen;
    for (int i = 0; i < 20; ++i) {
        // Each record is released at the end of its pass, so the next pass can get it back. Twenty
        // uses therefore show a single address, and it differs from the one the cell holds.
        PowerUpDataPtr next = provider.GetPowerUp(i % 2 ? PowerUpType::ChestCell : PowerUpType::MoneyCell, room);
        EXPECT_NE(next.get(), held);
        seen.insert(next.get());
    }
    EXPECT_EQ(seen.size(), 1u) << "uses let go are reused";
    EXPECT_EQ(cell.powerup->powerUpType, PowerUpType::MoneyCell);
    EXPECT_EQ(cell.powerup->reward->Count, amount);
    EXPECT_TRUE(cell.powerup->IsInitialPowerUp);

    // Let go, the record comes back as a clone of the table's entry, not marked initial.
    cell.powerup.reset();
    // Two records are now free, the cell's and the one the loop reused, so a few requests are
    // enough to meet the first again. It last held a coin reward and the initial mark; as a wild
    // cell it must show neither, which proves that the whole record is overwritten.
    std::set<const PowerUpData*> later;
    for (int i = 0; i < 4; ++i) {
        PowerUpDataPtr data = provider.GetPowerUp(PowerUpType::WildCell, room);
        later.insert(data.get());
        EXPECT_EQ(data->powerUpType, PowerUpType::WildCell);
        EXPECT_EQ(data->countCellsInCard, 1);
        EXPECT_EQ(data->powerUpProfitType, PowerUpProfitType::Daub);
        EXPECT_FALSE(data->reward.has_value());
        EXPECT_FALSE(data->IsInitialPowerUp);
    }
    EXPECT_TRUE(later.count(held)) << "the record nobody holds any more";
}

TEST(PowerUpTables, WhichCellsAreFreeForWhichPowerUp) {
    // Builds a record with nothing set but its kind, as this is what tells the cases with a
    // power-up on the cell apart.
    auto lying = [](PowerUpType type) {
        auto data = std::make_shared<PowerUpData>();
        data->powerUpType = type;
        return data;
    };
    struct Case {
        const char* what;
        CellData cell;
        PowerUpProfitType profit;
        bool free;
    };
    // The rule in these rows: a daubed cell is not free, an empty one is, and a cell with coins or
    // a chest is still free for a power-up that daubs, but not for one that brings a reward. An
    // instant bingo keeps its cell even from a daubing one.
    const std::vector<Case> cases{
        {"empty", CellData{7, false, false, nullptr, nullptr}, PowerUpProfitType::Bingo, true},
        {"daubed", CellData{7, true, true, nullptr, nullptr}, PowerUpProfitType::Daub, false},
        {"coin cell, for a wild", CellData{7, false, false, lying(PowerUpType::MoneyCell), nullptr}, PowerUpProfitType::Daub, true},
        {"chest cell, for a wild", CellData{7, false, false, lying(PowerUpType::ChestCell), nullptr}, PowerUpProfitType::Daub, true},
        {"coin cell, for a chest", CellData{7, false, false, lying(PowerUpType::MoneyCell), nullptr}, PowerUpProfitType::Reward, false},
        {"instant bingo, for a wild", CellData{7, false, false, lying(PowerUpType::InstantBingo), nullptr}, PowerUpProfitType::Daub, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PowerUpsHelper::IsCellFreeForPowerUp(c.cell, c.profit), c.free) << c.what;
}

TEST(PowerUpTables, CellsOnCardDataArePickedPerCardAndPushAsideWhatLies) {
    MathUtility::SetSeed(8);
    std::vector<CardDataPtr> cards{BasicCardProvider().GetCard(), BasicCardProvider().GetCard()};
    auto coins = std::make_shared<PowerUpData>();
    coins->powerUpType = PowerUpType::MoneyCell;
    // Only two cells of the first card are free: one empty, one with coins.
    for (auto& column : cards[0]->Cells)
        for (auto& cell : column) cell.clickedPosition = true;
    cards[0]->Cells[0][0].clickedPosition = false;
    cards[0]->Cells[1][0].clickedPosition = false;
    cards[0]->Cells[1][0].powerup = coins;
    auto wild = std::make_shared<PowerUpData>();
    wild->powerUpType = PowerUpType::DoubleWildCell;
    wild->powerUpProfitType = PowerUpProfitType::Daub;
    // Asks for one cell more than the first card has free, so that card must give its two and
    // stop. The shortfall is not made up on the second card: 2 + 3 = 5.
    wild->countCellsInCard = 3;
    std::vector<CellData*> chosen, freeCells;
    PowerUpsHelper::GetCardCellsForPowerUp(wild, cards, chosen, freeCells);
    ASSERT_EQ(chosen.size(), 5u);  // two on the first card, three on the second
    // The newcomer takes the main slot and the coins move to the second one, so they are still
    // there to be paid. All chosen cells share the one record rather than getting copies.
    EXPECT_EQ(cards[0]->Cells[1][0].powerup, wild);
    EXPECT_EQ(cards[0]->Cells[1][0].powerup2, coins);
    for (CellData* cell : chosen) EXPECT_EQ(cell->powerup, wild);
}

TEST(PowerUpTables, TheStockDrawsEveryKindInStockAlike) {
    MathUtility::SetSeed(9);
    PowerupsGameCollection stock;
    stock.UpdateData({{PowerUpType::InstantBingo, 0}, {PowerUpType::WildCell, 3}, {PowerUpType::ChestCell, 1},
                      {PowerUpType::DoubleXp, -2}});
    // Only positive counts add up: 3 wild and 1 chest make 4, while the -2 is not subtracted.
    EXPECT_EQ(stock.Count, 4);
    // In the kinds' order: instant bingo, double experience, wild, chest.
    EXPECT_EQ(stock.weights, (std::vector<float>{0, 0, 1, 1}));
    int wild = 0;
    for (int i = 0; i < 4000; ++i) {
        const PowerUpType type = stock.GetRandomPowerUp();
        ASSERT_TRUE(type == PowerUpType::WildCell || type == PowerUpType::ChestCell);
        wild += type == PowerUpType::WildCell;
    }
    // With equal weights the wild share is near one half; drawing by count would give 3 out of 4,
    // far outside the tolerance.
    EXPECT_NEAR(wild / 4000.0, 0.5, 0.05);
    // Takes the last chest, so its weight must drop to 0 as well as the count: the next draw has
    // only the wild cell left to give.
    stock.Remove(PowerUpType::ChestCell);
    EXPECT_EQ(stock.Count, 3);
    EXPECT_EQ(stock.GetRandomPowerUp(), PowerUpType::WildCell);
    stock.Remove(PowerUpType::ChestCell);  // none left: nothing changes
    stock.Remove(PowerUpType::MoneyCell);  // not in the stock at all
    EXPECT_EQ(stock.Count, 3);
}

TEST(PowerUpTables, UsedPowerUpsCountPerKind) {
    UsedPowerups used;
    // The undefined kind is accepted but not counted, so four uses sum to three.
    for (PowerUpType type : {PowerUpType::WildCell, PowerUpType::WildCell, PowerUpType::DoubleMoney, PowerUpType::Undefined})
        used.UsePowerup(type);
    EXPECT_EQ(used.WildCell, 2);
    EXPECT_EQ(used.DoubleMoney, 1);
    EXPECT_EQ(used.Summ(), 3);
    // A value outside the known kinds throws instead of being ignored as Undefined is.
    EXPECT_THROW(used.UsePowerup(static_cast<PowerUpType>(9)), std::out_of_range);
    used.Clear();
    EXPECT_EQ(used.Summ(), 0);
}

// ----- in a round -----

// A chest lying on a cell sits in the cell's corner, clear of the widest number the cell shows as the
// window draws it: the shipped cell with the shipped mark on its power-up anchor.
TEST_F(PowerUpsInRound, AChestOnACellLeavesItsNumberClear) {
    auto painter = engine::Painter::CreateOffscreen(1280, 720);  // the window's own font measures
    ASSERT_TRUE(painter);
    engine::GameObject* cell = engine::Instantiate(engine::Template::Load("Cards/BingoCell"));
    ASSERT_NE(cell, nullptr);
    engine::GameObject* anchor = cell->Find("PowerupAnchor");
    ASSERT_NE(anchor, nullptr);
    // The mark is created as a child of the anchor, so it moves with the anchor, and destroying
    // the cell at the end removes it too.
    engine::GameObject* mark = engine::Instantiate(engine::Template::Load("Cards/Marks/ChestCell"), anchor);
    ASSERT_NE(mark, nullptr);
    auto* number = cell->Find("Number")->GetComponent<engine::UILabel>();
    ASSERT_NE(number, nullptr);
    for (const char* digits : {"75", "48", "66"}) {
        number->SetText(digits);
        // Read again for each text, because the printed size changes with the digits.
        const engine::Vector2 size = number->printedSize();
        const engine::Vector3 at = number->gameObject().localPosition();
        for (auto* sprite : mark->GetComponentsInChildren<engine::UISprite>()) {
            // Adding the anchor's offset brings the sprite's centre into the same coordinates as
            // the number's, so that the two boxes can be compared.
            const engine::Vector3 p = sprite->gameObject().localPosition() + anchor->localPosition();
            const float w = static_cast<float>(sprite->width()) / 2, h = static_cast<float>(sprite->height()) / 2;
            // The digits' ink is about seven tenths of the line's height.
            const bool apart = p.x - w >= at.x + size.x / 2 || p.x + w <= at.x - size.x / 2 ||
                               p.y + h <= at.y - size.y * 0.35f || p.y - h >= at.y + size.y * 0.35f;
            EXPECT_TRUE(apart) << digits;
            // Inside the cell.
            EXPECT_LE(std::abs(p.x) + w, 29.0f);
            // The centre's distance plus half the size must stay within 29 of the cell's middle; a
            // sprite 20 high may therefore sit at most 19 up or down.
            EXPECT_LE(std::abs(p.y) + h, 29.0f);
        }
    }
    engine::DestroyImmediate(cell);
}

TEST_F(PowerUpsInRound, TheRoundStartsWithItsInitialCoinAndChestCells) {
    BingoRoomConfig& room = RoomConfig();
    // Equal bounds leave the draw a single outcome, so exact counts can be expected on each card.
    room.InitialChestCellsMin = room.InitialChestCellsMax = 2;
    room.InitialCoinCellsMin = room.InitialCoinCellsMax = 3;
    OpenRoom();
    StartRound(2, 0);
    for (int card = 0; card < 2; ++card) {
        int coins = 0, chests = 0;
        for (auto& column : Card(card).CardData()->Cells)
            for (auto& cell : column) {
                if (!cell.powerup) continue;
                // Nothing has been used yet, so whatever lies on a card at this point must carry
                // the initial mark, which later decides where its coins are booked.
                EXPECT_TRUE(cell.powerup->IsInitialPowerUp);
                coins += cell.powerup->powerUpType == PowerUpType::MoneyCell;
                chests += cell.powerup->powerUpType == PowerUpType::ChestCell;
            }
        EXPECT_EQ(coins, 3);
        EXPECT_EQ(chests, 2);
    }
}

TEST_F(PowerUpsInRound, DaubedCellsPayTheirPowerUpsProfit) {
    // No cells are laid at the start, so the rewards below come only from the three placed by
    // hand.
    RoomConfig().InitialCoinCellsMin = RoomConfig().InitialCoinCellsMax = 0;
    RoomConfig().InitialChestCellsMin = RoomConfig().InitialChestCellsMax = 0;
    OpenRoom();
    // Needs the controller that OpenRoom creates, and must come before the start of the round,
    // since it swaps the balls and cards when the game initialises. On the fixed card 16, 17 and
    // 18 are the top three cells of the second column, too few for a line.
    UseFixedRound({16, 17, 18});
    StartRound(1, 0);
    int chests = 0;
    auto chest = controller->ChestCollected.Add([&] { ++chests; });
    auto coinCell = std::make_shared<PowerUpData>();
    coinCell->powerUpType = PowerUpType::MoneyCell;
    coinCell->reward = Reward(25, EntityType::money);
    coinCell->IsInitialPowerUp = true;
    CellOf(0, 16)->CellData()->powerup = coinCell;
    // A copy, not a second pointer to the same record: clearing the flag on a shared one would
    // turn the first cell into a booster's cell too.
    auto boosterCoins = std::make_shared<PowerUpData>(*coinCell);
    boosterCoins->IsInitialPowerUp = false;
    CellOf(0, 17)->CellData()->powerup = boosterCoins;
    auto chestCell = std::make_shared<PowerUpData>();
    chestCell->powerUpType = PowerUpType::ChestCell;
    CellOf(0, 18)->CellData()->powerup = chestCell;
    // The listed numbers lead the fixed sequence, so after three balls all three cells are called
    // and their daubs count as good ones.
    RunBalls(3);
    for (std::uint8_t n : {16, 17, 18}) Daub(0, n);
    const auto& rewards = controller->RoundReward().Rewards;
    // The same 25 coins go to different sums, chosen by the record's initial mark. Experience is
    // paid for each of the three daubs, whatever lay on the cell.
    EXPECT_EQ(rewards.CoinCellDaubInitial, 25);
    EXPECT_EQ(rewards.CoinCellDaubByBooster, 25);
    EXPECT_EQ(rewards.CellDaubXP, 3 * RoomConfig().XPRewardPerGoodDaub);
    EXPECT_EQ(controller->RoundReward().Chests(), 1);
    EXPECT_EQ(chests, 1);
}

TEST_F(PowerUpsInRound, AWildCellTakesACoinCellAndPaysItsCoinsWithoutExperienceWhenItLands) {
    RoomConfig().InitialCoinCellsMin = RoomConfig().InitialCoinCellsMax = 0;
    RoomConfig().InitialChestCellsMin = RoomConfig().InitialChestCellsMax = 0;
    OpenRoom();
    StartRound(1, 0);
    auto coinCell = std::make_shared<PowerUpData>();
    coinCell->powerUpType = PowerUpType::MoneyCell;
    coinCell->reward = Reward(40, EntityType::money);
    // With the whole card daubed and one cell opened again, the wild cell has a single place to
    // go, so its random choice is settled without a seed.
    for (auto& column : Card(0).CardData()->Cells)
        for (auto& cell : column) cell.clickedPosition = true;
    CellData& target = Card(0).CardData()->Cells[3][1];
    target.clickedPosition = false;
    target.powerup = coinCell;
    std::vector<int> daubed;
    // Packs card and number into one value; on card 0 the result is simply the number, which is
    // what the comparison below relies on.
    auto landed = controller->CellDaubedByPowerup.Add([&](std::uint8_t card, std::uint8_t n) { daubed.push_back(card * 100 + n); });
    ASSERT_TRUE(controller->ApplyPowerUp(PowerUpsProvider().GetPowerUp(PowerUpType::WildCell, RoomConfig()), true));
    // The coins are pushed to the second slot as soon as the power-up is applied, while the daub
    // itself waits for the landing.
    EXPECT_EQ(target.powerup2, coinCell);
    EXPECT_FALSE(target.clickedPosition);
    // Frames last 0.125 seconds, so this runs 13 of them, 1.625 seconds in all, by which time the
    // flight has landed.
    Run(1.6);
    EXPECT_TRUE(target.clickedPosition && target.numberWasCalled);
    EXPECT_EQ(daubed, std::vector<int>{target.number});
    // The coin record was not marked initial, so its 40 coins are booked as a booster's. The daub
    // came from a power-up and not from the player, so it earns no experience.
    EXPECT_EQ(controller->RoundReward().Rewards.CoinCellDaubByBooster, 40);
    EXPECT_EQ(controller->RoundReward().Rewards.CellDaubXP, 0);
}

TEST_F(PowerUpsInRound, ATapLandsAFlyingPowerUpFirstAndAFlightAfterTheRoundChangesNothing) {
    OpenRoom();
    StartRound(1, 0);
    auto wild = PowerUpsProvider().GetPowerUp(PowerUpType::WildCell, RoomConfig());
    std::vector<BingoCardCellUIController*> targets;
    // Copies the chosen cells at each use, so after the second power-up the list holds only that
    // one's target.
    auto chosen = controller->CalculatedCellsForPowerUp.Add(
        [&](const PowerUpDataPtr&, std::vector<BingoCardCellUIController*>& cells) { targets = cells; });
    ASSERT_TRUE(controller->ApplyPowerUp(wild, true));
    ASSERT_EQ(targets.size(), 1u);
    BingoCardCellUIController* cell = targets[0];
    // No frame has been stepped since the use, so the power-up is still on its way when the cell
    // is tapped.
    EXPECT_TRUE(controller->IsPowerUpFlyingTo(cell));
    int unmarked = 0;
    auto undaub = controller->NumberWasUnmarked.Add([&](std::uint8_t, std::uint8_t) { ++unmarked; });
    cell->OnCellCardClicked();
    // The power-up landed first: the cell counts as called and daubed, so the tap changes nothing.
    EXPECT_FALSE(controller->IsPowerUpFlyingTo(cell));
    EXPECT_TRUE(cell->IsDaubed() && cell->NumberWasCalled());
    EXPECT_EQ(unmarked, 0);

    ASSERT_TRUE(controller->ApplyPowerUp(PowerUpsProvider().GetPowerUp(PowerUpType::WildCell, RoomConfig()), true));
    ASSERT_EQ(targets.size(), 1u);
    BingoCardCellUIController* second = targets[0];
    // Ends the round with the second flight still in the air. The two seconds that follow would
    // have been ample for a landing, so an undaubed cell means that the flight was dropped.
    controller->FinishRound(false);
    Run(2);
    EXPECT_FALSE(second->IsDaubed());
}

TEST_F(PowerUpsInRound, WithNoFreeCellThePowerUpIsKeptAndThePlayerIsTold) {
    OpenRoom();
    StartRound(1, 0);
    for (auto& column : Card(0).CardData()->Cells)
        for (auto& cell : column) cell.clickedPosition = true;
    PowerUpUIControllerBase* button = controller->PowerUpsView.Get();
    ASSERT_NE(button, nullptr);
    const std::int32_t owned = player->GetPowerupsCount(PowerUpType::InstantBingo);
    // One more than before, so that there is something to lose and an unwanted deduction would be
    // seen.
    player->SetPowerupsCount(PowerUpType::InstantBingo, owned + 1);
    int used = 0;
    auto usedHandler = controller->PowerUpWasUsed.Add([&](PowerUpType) { ++used; });
    // Sets the offered power-up directly instead of charging the button through daubs.
    button->CurrentPowerUp = PowerUpType::InstantBingo;
    button->OnButtonClicked();
    EXPECT_EQ(analytic->Count("booster_no_free_cells"), 1);
    EXPECT_NE(popups->FindPopup<CantUseBoosterController>(), nullptr);
    EXPECT_EQ(player->GetPowerupsCount(PowerUpType::InstantBingo), owned + 1);
    // A failed use must leave no trace: no event, nothing taken from the player, and the same
    // power-up still on offer for the next try.
    EXPECT_EQ(used, 0);
    EXPECT_EQ(button->CurrentPowerUp, PowerUpType::InstantBingo);
    // A second failure while the notice shows opens no second one.
    button->OnButtonClicked();
    int notices = 0;
    for (auto* popup : popups->Popups()) notices += dynamic_cast<CantUseBoosterController*>(popup) != nullptr;
    EXPECT_EQ(notices, 1);
}

// The notice of each skin's shipped template: its character beside a bubble whose alert sits on the
// power-up button, the bubble wholly on the screen; its Ok closes it, and the next failure tells again.
TEST_F(PowerUpsInRound, TheNoFreeCellNoticePointsAtThePowerUpButtonInBothSkins) {
    // Set before the room opens, because its scene and screen fit themselves to the screen's
    // ratio; the corner checks below use the same 1280 by 720.
    world->Device().screenWidth = 1280;
    world->Device().screenHeight = 720;
    OpenRoom();
    StartRound(1, 0);
    for (auto& column : Card(0).CardData()->Cells)
        for (auto& cell : column) cell.clickedPosition = true;
    PowerUpUIControllerBase* button = controller->PowerUpsView.Get();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->Button(), nullptr);
    player->SetPowerupsCount(PowerUpType::InstantBingo, 3);
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        SCOPED_TRACE(mode == XPMode::VIP ? "second skin" : "classic");
        popups->SetCurrentMode(mode);
        button->CurrentPowerUp = PowerUpType::InstantBingo;
        button->OnButtonClicked();
        // Gives the notice a frame to be laid out before its positions are read.
        Step(kFrame);
        auto* notice = popups->FindPopup<CantUseBoosterController>();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->Path, mode == XPMode::VIP ? "Popups/Round/Verdane/CantUseBooster" : "Popups/Round/CantUseBooster");
        auto* view = notice->GetComponent<CantUseBoosterView>();
        ASSERT_NE(view, nullptr);
        EXPECT_NE(view->Character(), nullptr);
        ASSERT_NE(view->alertRootObject.Get(), nullptr);
        // World positions are compared, as the button and the notice hang under different parents.
        const engine::Vector3 at = button->Button()->position(), alert = view->alertRootObject->position();
        EXPECT_NEAR(alert.x, at.x, 0.5f);
        EXPECT_NEAR(alert.y, at.y, 0.5f);
        for (const char* part : {"Alert/Bubble", "Alert/Bubble/Text", "Alert/Bubble/Ok"}) {
            SCOPED_TRACE(part);
            engine::GameObject* o = notice->gameObject().Find(part);
            ASSERT_NE(o, nullptr);
            ASSERT_TRUE(o->activeInHierarchy());
            for (const engine::Vector3& corner : o->GetComponent<engine::UIWidget>()->worldCorners()) {
                // Corners are turned into screen pixels, so each part must be visible as a whole,
                // not just by its centre.
                engine::Vector2 screen = engine::UISystem::Get().WorldToScreen(corner);
                EXPECT_TRUE(screen.x >= 0 && screen.x <= 1280 && screen.y >= 0 && screen.y <= 720)
                    << screen.x << ", " << screen.y;
            }
        }
        // Taps through the input source at the button's place on the screen, so the hit test is
        // covered as well. The notice must really be gone before the next pass, since an open one
        // keeps a second from appearing.
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(
            notice->gameObject().Find("Alert/Bubble/Ok")->GetComponent<engine::UIWidget>()->worldCenter()));
        Step(kFrame);
        Step(kFrame);
        EXPECT_EQ(popups->FindPopup<CantUseBoosterController>(), nullptr);
    }
    EXPECT_EQ(player->GetPowerupsCount(PowerUpType::InstantBingo), 3);
}

TEST_F(PowerUpsInRound, AnInstantBingoNeverLandsOnADaubedOrTakenCell) {
    MathUtility::SetSeed(21);
    OpenRoom();
    StartRound(2, 0);
    // Remembers the occupied cells by address before the use; afterwards the new power-up itself
    // would make its targets look taken.
    std::set<CellData*> taken;
    for (int card = 0; card < 2; ++card)
        for (auto& column : Card(card).CardData()->Cells)
            for (auto& cell : column)
                if (cell.clickedPosition || cell.powerup) taken.insert(&cell);
    std::vector<BingoCardCellUIController*> targets;
    auto chosen = controller->CalculatedCellsForPowerUp.Add(
        [&](const PowerUpDataPtr&, std::vector<BingoCardCellUIController*>& cells) { targets = cells; });
    ASSERT_TRUE(controller->ApplyPowerUp(PowerUpsProvider().GetPowerUp(PowerUpType::InstantBingo, RoomConfig()), true));
    // Two cells on each of two cards. An empty second slot on them shows that nothing was pushed
    // aside to make room.
    ASSERT_EQ(targets.size(), 4u);
    for (auto* cell : targets) {
        EXPECT_EQ(taken.count(cell->CellData()), 0u);
        EXPECT_EQ(cell->CellData()->powerup2, nullptr);
    }
}

TEST_F(PowerUpsInRound, MultipliersAddUpAndCountOnlyFromTheirUse) {
    RoomConfig().InitialCoinCellsMin = RoomConfig().InitialCoinCellsMax = 0;
    OpenRoom();
    StartRound(1, 0);
    PowerUpsProvider provider;
    RoundRewards& rewards = controller->RoundReward();
    EXPECT_EQ(rewards.AddCoinsFromCoinCellDaubInitial(20), 20);
    controller->ApplyPowerUp(provider.GetPowerUp(PowerUpType::DoubleMoney, RoomConfig()), true);
    controller->ApplyPowerUp(provider.GetPowerUp(PowerUpType::DoubleXp, RoomConfig()), true);
    controller->ApplyPowerUp(provider.GetPowerUp(PowerUpType::DoubleXp, RoomConfig()), true);
    // Each use adds 1 to a multiplier that starts at 1, so two experience doublings give 3 and not
    // 4.
    EXPECT_EQ(rewards.CoinsMultiplier, 2);
    EXPECT_EQ(rewards.XpMultiplier, 3);
    auto* message = popups->FindPopup<DoubleXPPopupController>();
    ASSERT_NE(message, nullptr);
    // The message shows the running total, not the factor of the latest use.
    EXPECT_EQ(message->Multiplier(), 3);
    EXPECT_EQ(popups->FindPopup<DoublePayoutPopupController>()->Multiplier(), 2);
    // The coins before the doubling stay single; the bingo coins after it double.
    EXPECT_EQ(rewards.AddCoinsFromCoinCellDaubInitial(20), 40);
    // The call returns the full 40, but the books split it: the plain coins of both calls, 20 +
    // 20, stay under the coin cells, and the 20 gained by doubling are kept apart.
    EXPECT_EQ(rewards.Rewards.CoinCellDaubInitial, 40);
    EXPECT_EQ(rewards.Rewards.MultiplierCoins, 20);
}

TEST_F(PowerUpsInRound, TheChargedButtonAppliesItsPowerUpAndTakesItFromBothStocks) {
    // Two steps, so that the two good daubs below are exactly a full charge; set before the room
    // opens and its button is made.
    config->PowerupsConfig()->CountSteps = 2;
    player->SetPowerupsCount(PowerUpType::DoubleXp, 1);
    OpenRoom();
    UseFixedRound({16, 17, 18});
    StartRound(1, 0);
    PowerUpUIControllerBase* button = controller->PowerUpsView.Get();
    ASSERT_NE(button, nullptr);
    int ready = 0;
    auto readyHandler = controller->PowerUpIsReady.Add([&] { ++ready; });
    std::vector<PowerUpType> used;
    auto usedHandler = controller->PowerUpWasUsed.Add([&](PowerUpType t) { used.push_back(t); });
    // A daub of a number not yet called must not bring the charge any nearer.
    Daub(0, 2);  // not called: no step
    EXPECT_EQ(button->LeftStepsForActivatePowerUp(), 2);
    RunBalls(2);
    Daub(0, 16);
    Daub(0, 17);
    // The button does not count as charged at the moment of the last step; its progress needs some
    // frames to catch up.
    Run(1.5);
    ASSERT_EQ(button->CurrentState(), PowerUpUIControllerBase::State::FullyCharged);
    EXPECT_EQ(ready, 1);
    // Taken before the click, since using the power-up may change what the button offers. Which
    // kind it is depends on a draw, so the checks are relative to the counts read here.
    const PowerUpType offered = *button->CurrentPowerUp;
    const std::int32_t owned = player->GetPowerupsCount(offered);
    const std::int32_t stock = controller->PowerUps->Count;
    button->OnButtonClicked();
    EXPECT_EQ(used, std::vector<PowerUpType>{offered});
    EXPECT_EQ(player->GetPowerupsCount(offered), owned - 1);
    EXPECT_EQ(controller->PowerUps->Count, stock - 1);
    EXPECT_EQ(controller->UsedPowerupsInRound().Summ(), 1);
    EXPECT_EQ(Played("PowerupClick"), 1);
    EXPECT_EQ(button->CurrentState(), PowerUpUIControllerBase::State::FreezeCoolDown);
    EXPECT_EQ(button->CountText(), std::to_string(controller->PowerUps->Count));
}

TEST_F(PowerUpsInRound, PowerUpsBoughtDuringTheRoundRefillTheStockUnlessItIsFixed) {
    // With nothing owned the round's stock starts empty, which puts the button into its state
    // without power-ups.
    for (auto type : PowerUpsHelper::GetAllValidTypes()) player->SetPowerupsCount(type, 0);
    OpenRoom();
    StartRound(1, 0);
    Step(kFrame);
    PowerUpUIControllerBase* button = controller->PowerUpsView.Get();
    EXPECT_EQ(button->CurrentState(), PowerUpUIControllerBase::State::NoPowerUps);
    player->AddPowerups(2, PowerUpType::WildCell, std::nullopt, false);
    // A purchase reaches the round's stock at once, without a frame, and the button starts a fresh
    // charge with all its steps left.
    EXPECT_EQ(controller->PowerUps->Count, 2);
    EXPECT_EQ(button->CurrentState(), PowerUpUIControllerBase::State::Accumulation);
    EXPECT_EQ(button->LeftStepsForActivatePowerUp(), button->CountSteps());
    // From here on the stock is fixed: the three bought next go to the player, but the round keeps
    // its two.
    controller->PowerUps->ReadOnly = true;
    player->AddPowerups(3, PowerUpType::WildCell, std::nullopt, false);
    EXPECT_EQ(controller->PowerUps->Count, 2);
}

// ----- the button alone -----

class PowerUpButton : public RoundTest {
protected:
    // Puts a button on a bare object with its own stock and settings. The handler is added after
    // Initialize, so the counter covers only what happens from then on.
    PowerUpUIController& Make(std::map<PowerUpType, std::int32_t> stock, int steps, int cooldown) {
        auto* button = engine::GameObject::Create("PowerUp")->AddComponent<PowerUpUIController>();
        collection = std::make_shared<PowerupsGameCollection>();
        collection->UpdateData(stock);
        PowerupsConfig settings;
        settings.CountSteps = steps;
        settings.Cooldown = cooldown;
        button->Initialize(collection, settings);
        readyHandler = button->PowerUpIsReady.Add([this] { ++ready; });
        return *button;
    }
    // Shared with the button, so a test can change the stock behind it as a purchase would.
    std::shared_ptr<PowerupsGameCollection> collection;
    // Counts the ready events. Within this class the name means the counter, not the subscription
    // of the same name that RoundTest::PlayAlong fills.
    int ready = 0;
    engine::Subscription readyHandler;
};

TEST_F(PowerUpButton, TheFifthGoodDaubChargesItWithFiveSteps) {
    PowerUpUIController& button = Make({{PowerUpType::WildCell, 3}, {PowerUpType::ChestCell, 1}}, 5, 3);
    EXPECT_EQ(button.CountText(), "4");
    for (int i = 0; i < 4; ++i) button.DecrementStepForActivatePowerUp();
    // Waiting alone must not finish the charge: four steps of five stay at 0.8 however long it
    // runs.
    Run(2);
    EXPECT_EQ(button.CurrentState(), PowerUpUIControllerBase::State::Accumulation);
    EXPECT_NEAR(button.GetProgress(), 0.8f, 1e-4);
    EXPECT_EQ(ready, 0);
    button.DecrementStepForActivatePowerUp();
    Run(1);
    EXPECT_EQ(button.CurrentState(), PowerUpUIControllerBase::State::FullyCharged);
    EXPECT_EQ(ready, 1);
    ASSERT_TRUE(button.CurrentPowerUp);
    EXPECT_EQ(button.LastProgressState(), PowerUpUIControllerBase::ProgressState::Active);
}

TEST_F(PowerUpButton, TheLastPowerUpShowsNoBoostersOnTheFirstCoolDownFrameAndABuyRestartsTheCharge) {
    PowerUpUIController& button = Make({{PowerUpType::WildCell, 1}}, 1, 3);
    button.DecrementStepForActivatePowerUp();
    Run(1.5);
    ASSERT_EQ(button.CurrentState(), PowerUpUIControllerBase::State::FullyCharged);
    button.ActivatePowerUp();
    // Right after the use the cool-down state is set even though the stock is empty; only the next
    // frame notices that and moves on to the state without power-ups.
    EXPECT_EQ(button.CurrentState(), PowerUpUIControllerBase::State::FreezeCoolDown);
    EXPECT_EQ(button.CountText(), "0");
    Step(kFrame);
    EXPECT_EQ(button.CurrentState(), PowerUpUIControllerBase::State::NoPowerUps);
    EXPECT_FLOAT_EQ(button.GetProgress(), 1.0f);
    EXPECT_EQ(button.LastProgressState(), PowerUpUIControllerBase::ProgressState::Cooldown);
    collection->UpdateData({{PowerUpType::WildCell, 2}});
    // Changing the stock does not restart the button by itself in this test; this call makes it
    // read the new count and begin a charge from zero.
    button.ProcessBuyingPowerups();
    EXPECT_EQ(button.CurrentState(), PowerUpUIControllerBase::State::Accumulation);
    EXPECT_FLOAT_EQ(button.GetProgress(), 0.0f);
    EXPECT_EQ(button.LeftStepsForActivatePowerUp(), 1);
    EXPECT_EQ(button.CountText(), "2");
}

TEST_F(PowerUpButton, TheCoolDownEndsInACharge) {
    PowerUpUIController& button = Make({{PowerUpType::WildCell, 3}}, 1, 2);
    button.DecrementStepForActivatePowerUp();
    Run(1.5);
    button.ActivatePowerUp();
    // Half of the two-second cool-down. The bound of 0.6 leaves some slack around the expected
    // half.
    Run(1);
    EXPECT_EQ(button.CurrentState(), PowerUpUIControllerBase::State::FreezeCoolDown);
    EXPECT_LT(button.GetProgress(), 0.6f);
    // Makes 2.5 seconds in all, past the end of the cool-down, so the button is collecting steps
    // again with the full number to go.
    Run(1.5);
    EXPECT_EQ(button.CurrentState(), PowerUpUIControllerBase::State::Accumulation);
    EXPECT_EQ(button.LeftStepsForActivatePowerUp(), 1);
}

TEST_F(PowerUpButton, StepsOrACoolDownBelowOneAreLoggedAndReadAsOne) {
    // Must exist before the button is made, because the errors, one for the steps and one for the
    // cool-down, are logged during its set-up.
    engine::LogCapture log;
    PowerUpUIController& button = Make({{PowerUpType::WildCell, 3}}, 0, 0);
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(button.CountSteps(), 1);
    button.DecrementStepForActivatePowerUp();
    Run(1.5);
    ASSERT_EQ(button.CurrentState(), PowerUpUIControllerBase::State::FullyCharged);
    // A zero count of steps used as a divisor would give infinity or not a number here; reading it
    // as one avoids that.
    EXPECT_TRUE(std::isfinite(button.GetProgress()));
    button.ActivatePowerUp();
    Run(1.5);
    EXPECT_EQ(button.CurrentState(), PowerUpUIControllerBase::State::Accumulation);
}

TEST_F(PowerUpButton, TheProfitLabelShowsWhatTheCellGave) {
    struct Case {
        // The kind picks the call below: 0 for experience, 1 for coins, 2 for a chest.
        int kind, xp, coins;
        const char* trigger;
        const char* xpText;
        const char* coinsText;
    };
    // An amount of 0 leaves its text empty, and experience beside coins or a chest selects the
    // combined trigger: 2 and 30 give "MoneyAndXp", 0 and 30 just "Money".
    for (Case c : {Case{0, 2, 0, "Xp", "+2xp", ""}, Case{1, 0, 30, "Money", "", "+30"},
                   Case{1, 2, 30, "MoneyAndXp", "+2xp", "+30"}, Case{2, 0, 0, "Chest", "", ""},
                   Case{2, 4, 0, "ChestAndXp", "+4xp", ""}}) {
        // A new label for each case, so texts and finish events cannot carry over from the one
        // before.
        auto* label = engine::GameObject::Create("profit")->AddComponent<ProfitCellUIController>();
        int finished = 0;
        auto done = label->AnimationFinished.Add([&] { ++finished; });
        if (c.kind == 0) label->ShowXpAnimation(c.xp);
        if (c.kind == 1) label->ShowCoinsAnimation(c.xp, c.coins);
        if (c.kind == 2) label->ShowChestAnimation(c.xp);
        EXPECT_EQ(label->LastTrigger(), c.trigger);
        EXPECT_EQ(label->XpText(), c.xpText);
        EXPECT_EQ(label->CoinsText(), c.coinsText);
        // Without an animation the label finishes by itself.
        Run(1.25);
        // Exactly one finish event is expected: none would leave a listener waiting, and two would
        // notify it twice.
        EXPECT_EQ(finished, 1) << c.trigger;
    }
}

}  // namespace
}  // namespace round_test
