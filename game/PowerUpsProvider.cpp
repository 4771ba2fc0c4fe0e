/*
 * Builds the power-ups of a round and picks the cells they are laid on. The provider keeps one
 * model record per type and hands out filled copies from a pool of shared records. PowerUpsHelper
 * then draws free cells on each card for such a copy and places it there, so the cells of one use
 * point to the same record.
 */
#include "game/PowerUpsProvider.h"

#include <string>

#include "core/Logger.h"
#include "core/config/RoomsConfig.h"

namespace {

PowerUpData Entry(PowerUpType type, std::int32_t cells, PowerUpProfitType profit,
                  std::optional<Reward> reward = std::nullopt) {
    PowerUpData data;
    data.powerUpType = type;
    data.countCellsInCard = cells;
    data.powerUpProfitType = profit;
    data.reward = std::move(reward);
    return data;
}

}  // namespace

PowerUpsProvider::PowerUpsProvider() {
    powerups[PowerUpType::InstantBingo] = Entry(PowerUpType::InstantBingo, 2, PowerUpProfitType::Bingo);
    powerups[PowerUpType::MoneyCell] =
        Entry(PowerUpType::MoneyCell, 3, PowerUpProfitType::Reward, Reward(50, EntityType::money));
    // Multipliers take no cells; their reward's count, 2, is the factor.
    powerups[PowerUpType::DoubleXp] =
        Entry(PowerUpType::DoubleXp, 0, PowerUpProfitType::Multiplier, Reward(2, EntityType::xp));
    powerups[PowerUpType::WildCell] = Entry(PowerUpType::WildCell, 1, PowerUpProfitType::Daub);
    powerups[PowerUpType::DoubleWildCell] = Entry(PowerUpType::DoubleWildCell, 2, PowerUpProfitType::Daub);
    powerups[PowerUpType::ChestCell] =
        Entry(PowerUpType::ChestCell, 3, PowerUpProfitType::Reward, Reward(1, EntityType::chest));
    powerups[PowerUpType::DoubleMoney] =
        Entry(PowerUpType::DoubleMoney, 0, PowerUpProfitType::Multiplier, Reward(2, EntityType::money));
}

PowerUpsProviderWithDaubInstantBingo::PowerUpsProviderWithDaubInstantBingo() {
    // The base constructor has already filled the table, so this replaces one entry: three cells
    // instead of two, and Daub instead of Bingo. As a Daub it may also go onto cells holding a
    // money or chest power-up.
    powerups[PowerUpType::InstantBingo] = Entry(PowerUpType::InstantBingo, 3, PowerUpProfitType::Daub);
}

PowerUpDataPtr PowerUpsProvider::GetPowerUp(PowerUpType type, const BingoRoomConfig& config) {
    auto it = powerups.find(type);
    // An unknown type is logged and gives null, for which GetCardCellsForPowerUp returns no cells.
    if (it == powerups.end()) {
        Logger::LogError("No power-up of type " + std::to_string(static_cast<int>(type)),
                         LoggerGroups::UNGROUPED);
        return nullptr;
    }
    PowerUpDataPtr clone = FreeRecord();
    *clone = it->second;
    clone->IsInitialPowerUp = false;
    // The table's 50 is replaced by an amount from the room's range. It is drawn once per
    // power-up, so its cells share the same amount.
    if (type == PowerUpType::MoneyCell && clone->reward)
        clone->reward->Count =
            MathUtility::GetRandom(config.CoinsRewardPerCoinCellDaubMin, config.CoinsRewardPerCoinCellDaubMax);
    return clone;
}

PowerUpDataPtr PowerUpsProvider::FreeRecord() {
    // Only this table holds a record nobody uses; the search starts after the last one handed out.
    const std::size_t n = records.size();
    // With 3 records and nextRecord 2 the order is 2, 0, 1. An empty pool skips the loop, so the
    // remainder by zero is never taken.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = (nextRecord + i) % n;
        // A count of 1 means no cell or caller still holds the record. Anyone who keeps using one
        // must keep the shared pointer, or its contents will be overwritten by a later power-up.
        if (records[at].use_count() == 1) {
            nextRecord = (at + 1) % n;
            return records[at];
        }
    }
    // The pool grows only when each record is in use, and it never shrinks.
    records.push_back(std::make_shared<PowerUpData>());
    nextRecord = 0;
    return records.back();
}

const std::vector<PowerUpType>& PowerUpsHelper::GetAllValidTypes() {
    // These are the same types the provider's table holds; one added here without a table entry
    // would make GetPowerUp return null.
    static const std::vector<PowerUpType> types{
        PowerUpType::InstantBingo, PowerUpType::MoneyCell, PowerUpType::DoubleXp,   PowerUpType::WildCell,
        PowerUpType::DoubleWildCell, PowerUpType::ChestCell, PowerUpType::DoubleMoney,
    };
    return types;
}

PowerUpType PowerUpsHelper::GetRandomPowerUp() {
    return MathUtility::SelectRandomValue(GetAllValidTypes());
}

bool PowerUpsHelper::IsCellFreeForPowerUp(const CellData& cellData, PowerUpProfitType powerUpProfitType) {
    if (cellData.clickedPosition) return false;
    if (!cellData.powerup) return true;
    const PowerUpType lying = cellData.powerup->powerUpType;
    // A Daub power-up may share a cell with money or a chest; other combinations are refused.
    if (lying == PowerUpType::MoneyCell || lying == PowerUpType::ChestCell)
        return powerUpProfitType == PowerUpProfitType::Daub;
    return false;
}

std::vector<CellData*>& PowerUpsHelper::GetCardCellsForPowerUp(const PowerUpDataPtr& powerUpData,
                                                              const std::vector<CardDataPtr>& cards,
                                                              std::vector<CellData*>& newCardCellsPowerups,
                                                              std::vector<CellData*>& freeCells) {
    // Cleared before the null check, so a missing power-up gives an empty answer and not the
    // previous one.
    newCardCellsPowerups.clear();
    if (!powerUpData) return newCardCellsPowerups;
    for (const CardDataPtr& card : cards) {
        if (!card) continue;
        freeCells.clear();
        for (int column = 0; column < CardData::SIZE; ++column)
            for (int row = 0; row < CardData::SIZE; ++row) {
                CellData& cell = card->Cells[column][row];
                if (IsCellFreeForPowerUp(cell, powerUpData->powerUpProfitType)) freeCells.push_back(&cell);
            }
        // The card's cells are drawn straight into the answer, which keeps its room between uses.
        const std::size_t first = newCardCellsPowerups.size();
        TakeRandom(freeCells, powerUpData->countCellsInCard, newCardCellsPowerups);
        // Starts at first, so earlier cards' cells are not placed on twice: if the first card gave
        // 3 cells, the second card's begin at index 3.
        for (std::size_t i = first; i < newCardCellsPowerups.size(); ++i) PlaceOn(*newCardCellsPowerups[i], powerUpData);
    }
    return newCardCellsPowerups;
}
