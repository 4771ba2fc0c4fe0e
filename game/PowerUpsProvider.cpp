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
    powerups[PowerUpType::InstantBingo] = Entry(PowerUpType::InstantBingo, 3, PowerUpProfitType::Daub);
}

PowerUpDataPtr PowerUpsProvider::GetPowerUp(PowerUpType type, const BingoRoomConfig& config) {
    auto it = powerups.find(type);
    if (it == powerups.end()) {
        Logger::LogError("No power-up of type " + std::to_string(static_cast<int>(type)),
                         LoggerGroups::UNGROUPED);
        return nullptr;
    }
    PowerUpDataPtr clone = it->second.GetClone();
    if (type == PowerUpType::MoneyCell && clone->reward)
        clone->reward->Count =
            MathUtility::GetRandom(config.CoinsRewardPerCoinCellDaubMin, config.CoinsRewardPerCoinCellDaubMax);
    return clone;
}

const std::vector<PowerUpType>& PowerUpsHelper::GetAllValidTypes() {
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
    if (lying == PowerUpType::MoneyCell || lying == PowerUpType::ChestCell)
        return powerUpProfitType == PowerUpProfitType::Daub;
    return false;
}

std::vector<CellData*>& PowerUpsHelper::GetCardCellsForPowerUp(const PowerUpDataPtr& powerUpData,
                                                              const std::vector<CardDataPtr>& cards,
                                                              std::vector<CellData*>& newCardCellsPowerups,
                                                              std::vector<CellData*>& freeCells) {
    newCardCellsPowerups.clear();
    if (!powerUpData) return newCardCellsPowerups;
    std::vector<CellData*> taken;
    for (const CardDataPtr& card : cards) {
        if (!card) continue;
        freeCells.clear();
        for (int column = 0; column < CardData::SIZE; ++column)
            for (int row = 0; row < CardData::SIZE; ++row) {
                CellData& cell = card->Cells[column][row];
                if (IsCellFreeForPowerUp(cell, powerUpData->powerUpProfitType)) freeCells.push_back(&cell);
            }
        taken.clear();
        TakeRandom(freeCells, powerUpData->countCellsInCard, taken);
        for (CellData* cell : taken) {
            PlaceOn(*cell, powerUpData);
            newCardCellsPowerups.push_back(cell);
        }
    }
    return newCardCellsPowerups;
}
