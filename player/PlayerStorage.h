#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "player/PlayerData.h"
#include "player/PlayerField.h"

class GameFlow;

// The profile's local save: one preference key per field (a few fields spread over several keys),
// structured records as compact JSON, and the keys of earlier versions still read when the current
// ones are missing. A record that cannot be read is logged and keeps its constructed defaults; the
// other records are read as usual.
class PlayerStorage {
public:
    static constexpr const char* INIT_USER_KEY = "init_user";

    // Writes each field's keys in list order, then commits the store once: one save is one
    // transaction of the preference store.
    void Save(const std::vector<PlayerField>& fields, PlayerData& data);
    // Writes one field's keys; nothing is committed.
    void Write(PlayerField field, PlayerData& data);

    // The readers, in the order the reload runs them.
    void ReadPersonalData(PlayerData& data);
    void ReadFacebookData(PlayerData& data);
    void ReadExperience(PlayerData& data);
    void ReadBalances(PlayerData& data);
    void ReadPowerups(PlayerData& data);
    void ReadPurchases(PlayerData& data);
    void ReadStatistic(PlayerData& data);
    // False when no record is stored or the stored one does not read (the room counts are then
    // computed from the experience).
    bool ReadGamesData(PlayerData& data);
    void ReadDailyPrizes(PlayerData& data);
    void ReadDataVersion(PlayerData& data);
    void ReadLastActivityDate(PlayerData& data);
    void ReadDailyTasks(PlayerData& data);
    void ReadGameSpeed(PlayerData& data);

    // The per-room records, once the catalogue exists.
    void ReadSpecialPatterns(PlayerData& data, const GameFlow& gameFlow);
    void ReadPuzzles(PlayerData& data, const GameFlow& gameFlow);

    // "pattern" + room and "puzzle" + room, built once per room.
    const std::string& PatternKey(const std::string& room);
    const std::string& PuzzleKey(const std::string& room);

private:
    std::map<std::string, std::string> patternsKeys;
    std::map<std::string, std::string> puzzlesKeys;
};
