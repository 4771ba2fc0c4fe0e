#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/MathUtility.h"
#include "game/CardData.h"
#include "game/PowerUpData.h"

class BingoRoomConfig;

// The power-up table of a kind of room.
class IPowerUpsProvider {
public:
    virtual ~IPowerUpsProvider() = default;
    // A new record of the type for the room; nullptr (logged) for a type the table does not hold.
    virtual PowerUpDataPtr GetPowerUp(PowerUpType type, const BingoRoomConfig& config) = 0;
};

// The classic rooms' table.
class PowerUpsProvider : public IPowerUpsProvider {
public:
    PowerUpsProvider();
    // A clone of the entry; a coin cell's amount is drawn from the room's coin-cell range, once for
    // all the cells of that use.
    PowerUpDataPtr GetPowerUp(PowerUpType type, const BingoRoomConfig& config) override;

protected:
    std::map<PowerUpType, PowerUpData> powerups;

private:
    // A record handed out before that nobody holds any more (the cells of a past round let it go),
    // else a new one: the bots use power-ups all round long, and this keeps them from allocating.
    PowerUpDataPtr FreeRecord();

    std::vector<PowerUpDataPtr> records;
    std::size_t nextRecord = 0;
};

// The progress games' table: the instant bingo daubs three cells per card instead.
class PowerUpsProviderWithDaubInstantBingo : public PowerUpsProvider {
public:
    PowerUpsProviderWithDaubInstantBingo();
};

class PowerUpsHelper {
public:
    // The seven kinds 1..7 in order.
    static const std::vector<PowerUpType>& GetAllValidTypes();
    static PowerUpType GetRandomPowerUp();
    // A daubed cell is never free; an empty cell is; a coin or chest cell only for a daubing power-up.
    static bool IsCellFreeForPowerUp(const CellData& cellData, PowerUpProfitType powerUpProfitType);

    // The target cells on the first selectedCurrentCountCards card views, skipping locked cards: per
    // card, up to countCellsInCard free cells picked at random. Each taken cell gets the power-up (one
    // already there moves to powerup2). The result lists the cells card after card.
    template <class TCardView, class TCardCell>
    static std::vector<TCardCell*> GetCardCellsForPowerUp(const PowerUpDataPtr& powerUpData,
                                                         const std::vector<TCardView*>& cards,
                                                         int selectedCurrentCountCards);

    // The same over card data (the progress games' bots), without the lock test; newCardCellsPowerups
    // is emptied once and filled, freeCells is reused per card. Returns newCardCellsPowerups.
    static std::vector<CellData*>& GetCardCellsForPowerUp(const PowerUpDataPtr& powerUpData,
                                                         const std::vector<CardDataPtr>& cards,
                                                         std::vector<CellData*>& newCardCellsPowerups,
                                                         std::vector<CellData*>& freeCells);

    // Takes up to count entries of freeCells at random into out, in the order drawn.
    template <class T>
    static void TakeRandom(std::vector<T*>& freeCells, int count, std::vector<T*>& out) {
        const int take = std::min<int>(count, static_cast<int>(freeCells.size()));
        for (int i = 0; i < take; ++i) {
            const int index = MathUtility::GetRandom(0, static_cast<int>(freeCells.size()) - 1);
            out.push_back(freeCells[index]);
            freeCells.erase(freeCells.begin() + index);
        }
    }

    static void PlaceOn(CellData& cell, const PowerUpDataPtr& powerUpData) {
        if (cell.powerup) cell.powerup2 = cell.powerup;
        cell.powerup = powerUpData;
    }
};

template <class TCardView, class TCardCell>
std::vector<TCardCell*> PowerUpsHelper::GetCardCellsForPowerUp(const PowerUpDataPtr& powerUpData,
                                                              const std::vector<TCardView*>& cards,
                                                              int selectedCurrentCountCards) {
    std::vector<TCardCell*> result;
    if (!powerUpData) return result;
    std::vector<TCardCell*> freeCells;
    std::vector<TCardCell*> taken;
    const int count = std::min<int>(selectedCurrentCountCards, static_cast<int>(cards.size()));
    for (int i = 0; i < count; ++i) {
        TCardView* card = cards[i];
        if (!card || card->IsLocked()) continue;
        freeCells.clear();
        for (int column = 0; column < CardData::SIZE; ++column)
            for (int row = 0; row < CardData::SIZE; ++row) {
                TCardCell* cell = card->GetCell(column, row);
                if (cell && cell->CellData() && IsCellFreeForPowerUp(*cell->CellData(), powerUpData->powerUpProfitType))
                    freeCells.push_back(cell);
            }
        taken.clear();
        TakeRandom(freeCells, powerUpData->countCellsInCard, taken);
        for (TCardCell* cell : taken) {
            PlaceOn(*cell->CellData(), powerUpData);
            result.push_back(cell);
        }
    }
    return result;
}
