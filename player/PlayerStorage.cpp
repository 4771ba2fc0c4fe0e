/*
 * Moves the player's profile between PlayerData and the key-value store behind PersistenceManager.
 * Saving goes by field: Write puts the values of one field into the store, and Save flushes once
 * after the last of them. Loading is split into separate methods, each filling one part of
 * PlayerData. Plain values have keys of their own, larger records are JSON text under a single
 * key, and several readers turn to older keys when the current one holds nothing. The key texts
 * are the stored format, so a key changed on the writing side or the reading side alone loses the
 * player's value.
 */
#include "player/PlayerStorage.h"

#include <array>
#include <exception>
#include <stdexcept>

#include "backend/DeviceClock.h"
#include "backend/TimeManager.h"
#include "core/config/GameFlow.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "engine/runtime/Convert.h"
#include "engine/runtime/Format.h"
#include "player/PuzzlesUtility.h"

namespace {

// Drives both Write and ReadPowerups, so a type left out of this table is neither saved nor
// loaded. The order is free, because each type has its own key.
constexpr std::array<PowerUpType, 7> kPowerUpTypes = {
    PowerUpType::InstantBingo,   PowerUpType::MoneyCell, PowerUpType::DoubleXp,    PowerUpType::WildCell,
    PowerUpType::DoubleWildCell, PowerUpType::ChestCell, PowerUpType::DoubleMoney,
};

// The enum's JSON name is part of the stored key, so renaming it there would cut the player off
// from the counts already saved. The name is dereferenced unchecked: pass only types that have
// one.
std::string PowerUpKey(PowerUpType type) {
    return "powerUpCount" + std::string(*JsonIO::EnumName(type));
}

// The JSON record stored under the key, or none when the key is missing or empty.
std::optional<std::string> StoredText(const std::string& key) {
    std::string text = PersistenceManager::GetString(key, "");
    if (text.empty()) return std::nullopt;
    return text;
}

// Reads the stored JSON into the record through its SetValues. A record that does not read is logged
// and the target keeps what it has; the answer is then false.
template <class T>
bool ReadRecord(const std::string& key, T& target, const char* group = LoggerGroups::PLAYER) {
    // Nothing stored counts as success: the target stays as it is and the answer is true. A caller
    // that must tell the two cases apart asks StoredText first, as ReadGamesData does.
    auto text = StoredText(key);
    if (!text) return true;
    try {
        // The text is read into a separate object first, so JSON that fails halfway never reaches
        // the target.
        T stored = JSONDataSerializer().Deserialize<T>(*text);
        target.SetValues(stored);
        return true;
    } catch (const std::exception& e) {
        Logger::LogError(e.what(), group);
        return false;
    }
}

// A stored 64-bit decimal; text that is not one is logged and read as the default.
std::int64_t ReadInt64(const std::string& key) {
    // The default "0" lets a missing key parse to 0 without a log line. The balances are written
    // with SetLong, so this relies on the store giving a long back as decimal text.
    std::string text = PersistenceManager::GetString(key, "0");
    if (auto value = ParseInvariantInt64(text)) return *value;
    Logger::LogError(engine::Format("The stored value of {0} is not a number: {1}", key, text),
                     LoggerGroups::PLAYER);
    return 0;
}

// Unsigned counterpart of ReadInt64, for values that may exceed 9223372036854775807.
std::uint64_t ReadUInt64(const std::string& key) {
    std::string text = PersistenceManager::GetString(key, "0");
    if (auto value = engine::TryParseUInt64(text)) return *value;
    Logger::LogError(engine::Format("The stored value of {0} is not a number: {1}", key, text),
                     LoggerGroups::PLAYER);
    return 0;
}

// Splits at commas and drops empty parts, without trimming spaces: "a,,b," gives "a" and "b", and
// an empty text gives no parts.
std::vector<std::string> SplitNonEmpty(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        // The last part has no comma after it, so the end of the text stands in for one; start
        // then becomes size + 1, which ends the loop.
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}

}  // namespace

// Builds the key once per room and afterwards hands out the kept string, so repeated loads and
// saves do not join it again.
const std::string& PlayerStorage::PatternKey(const std::string& room) {
    auto it = patternsKeys.find(room);
    if (it == patternsKeys.end()) it = patternsKeys.emplace(room, "pattern" + room).first;
    return it->second;
}

// Keeps a map apart from PatternKey's, since one room name leads to two keys: room "A" is
// "patternA" there and "puzzleA" here.
const std::string& PlayerStorage::PuzzleKey(const std::string& room) {
    auto it = puzzlesKeys.find(room);
    if (it == puzzlesKeys.end()) it = puzzlesKeys.emplace(room, "puzzle" + room).first;
    return it->second;
}

// One flush serves all the fields. A failure of the flush is not caught here and reaches the
// caller, unlike the one in ReadStatistic.
void PlayerStorage::Save(const std::vector<PlayerField>& fields, PlayerData& data) {
    for (PlayerField field : fields) Write(field, data);
    PersistenceManager::Save();
}

// Only sets values in the store; Save does the flush. Each case returns, so a new PlayerField
// needs its own case here or it ends in the throw below.
void PlayerStorage::Write(PlayerField field, PlayerData& data) {
    switch (field) {
        case PlayerField::BingoChips:
            // The balance keys differ from the field names and have to match those in
            // ReadBalances.
            PersistenceManager::SetLong("bingosCount", data.Bingo());
            return;
        case PlayerField::Coins:
            PersistenceManager::SetLong("moneyCount", data.Coins());
            return;
        case PlayerField::Keys:
            PersistenceManager::SetLong("unlockKeysCount", data.Keys());
            return;
        case PlayerField::ExtraTimes:
            PersistenceManager::SetLong("timesCount", data.ExtraTimes());
            return;
        case PlayerField::DailyPrizes:
            PersistenceManager::SetString("DailyPrizes", JSONDataSerializer::ToJson(data.DailyPrizes()));
            return;
        case PlayerField::Experience:
            PersistenceManager::SetString("Experience", JSONDataSerializer::ToJson(data.Experience()));
            return;
        case PlayerField::GameSpeed:
            PersistenceManager::SetInt("GameSpeed", data.GameSpeed());
            return;
        case PlayerField::Powerups:
            // Zero counts are written too, so a used-up power-up replaces its older stored count.
            for (PowerUpType type : kPowerUpTypes)
                PersistenceManager::SetInt(PowerUpKey(type), data.GetPowerupsCount(type));
            return;
        case PlayerField::Puzzles:
            // Only rooms present in the map are written. A room reset to nothing has to stay in it
            // with mask 0, because a dropped entry leaves the old mask in the store.
            for (const auto& [room, mask] : data.Puzzles()) PersistenceManager::SetInt(PuzzleKey(room), mask);
            return;
        case PlayerField::DataVersion:
            PersistenceManager::SetString("DataVersion", std::to_string(data.DataVersion()));
            return;
        case PlayerField::ConnectedToFacebook:
            // ReadFacebookData gets this flag back with GetInt and tests for more than 0, so it
            // relies on the store keeping a bool as an integer.
            PersistenceManager::SetBool("ConnectedToFacebook", data.ConnectedToFacebook());
            return;
        case PlayerField::FacebookData:
            // Without Facebook data nothing is written, and the eight keys keep what they held.
            if (const auto& facebook = data.FacebookData()) {
                PersistenceManager::SetString("FacebookBirthday", facebook->Birthday);
                PersistenceManager::SetString("FacebookEmail", facebook->Email);
                PersistenceManager::SetString("FacebookFirstName", facebook->FirstName);
                PersistenceManager::SetString("FacebookID", facebook->ID);
                PersistenceManager::SetString("FacebookLastName", facebook->LastName);
                PersistenceManager::SetString("FacebookName", facebook->Name);
                PersistenceManager::SetString("FacebookPictureUrl", facebook->PictureUrl);
                PersistenceManager::SetString("FacebookGender", facebook->Gender);
            }
            return;
        case PlayerField::Statistic:
            // Once this record exists, ReadStatistic no longer looks at the older single keys,
            // apart from those of the smart offer.
            PersistenceManager::SetString("Statistic", JSONDataSerializer::ToJson(data.Statistic()));
            return;
        case PlayerField::PersonalData:
            PersistenceManager::SetString("PersonalData", JSONDataSerializer::ToJson(data.PersonalData()));
            return;
        case PlayerField::Purchases:
            PersistenceManager::SetString("Purchases", JSONDataSerializer::ToJson(data.Purchases()));
            return;
        case PlayerField::GamesData:
            PersistenceManager::SetString("GamesData", JSONDataSerializer::ToJson(data.GamesData()));
            return;
        case PlayerField::SpecialPatterns:
            for (const auto& [room, count] : data.SpecialPatterns().Values)
                PersistenceManager::SetInt(PatternKey(room), count);
            return;
        case PlayerField::FileVersion:
            PersistenceManager::SetString("FileVersion", std::to_string(data.FileVersion()));
            return;
        case PlayerField::LastActivityDate:
            PersistenceManager::SetString("LastActivityDate", data.LastActivityDateUtc().ToString());
            return;
        case PlayerField::DailyTasks:
            PersistenceManager::SetString("DailyTasks", JSONDataSerializer::ToJson(data.DailyTasks()));
            return;
    }
    // Reached only by a value that no case handles.
    throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'field')");
}

void PlayerStorage::ReadPersonalData(PlayerData& data) {
    ReadRecord("PersonalData", data.PersonalData());
}

// The values already in data serve as defaults, so a missing key leaves its field unchanged.
// Afterwards data has a Facebook record even if nothing was stored.
void PlayerStorage::ReadFacebookData(PlayerData& data) {
    ::FacebookData facebook = data.FacebookData().value_or(::FacebookData{});
    facebook.Birthday = PersistenceManager::GetString("FacebookBirthday", facebook.Birthday);
    facebook.Email = PersistenceManager::GetString("FacebookEmail", facebook.Email);
    facebook.FirstName = PersistenceManager::GetString("FacebookFirstName", facebook.FirstName);
    facebook.ID = PersistenceManager::GetString("FacebookID", facebook.ID);
    facebook.LastName = PersistenceManager::GetString("FacebookLastName", facebook.LastName);
    facebook.Name = PersistenceManager::GetString("FacebookName", facebook.Name);
    facebook.PictureUrl = PersistenceManager::GetString("FacebookPictureUrl", facebook.PictureUrl);
    facebook.Gender = PersistenceManager::GetString("FacebookGender", facebook.Gender);
    data.SetFacebookData(std::move(facebook));
    data.SetConnectedToFacebook(PersistenceManager::GetInt("ConnectedToFacebook", 0) > 0);
}

// The presence of the record decides, not whether it reads: an unreadable one is logged and keeps
// the experience in data, without turning to the older keys. With neither form stored, value and
// level become -1.
void PlayerStorage::ReadExperience(PlayerData& data) {
    if (StoredText("Experience")) {
        ReadRecord("Experience", data.Experience());
        return;
    }
    // Earlier versions kept the classic track under two keys.
    data.Experience().SetValue(PersistenceManager::GetInt("expCount", -1));
    data.Experience().SetLevel(PersistenceManager::GetInt("level", -1));
}

// A missing or unreadable balance becomes 0 and replaces what data held, whereas the JSON records
// keep it.
void PlayerStorage::ReadBalances(PlayerData& data) {
    data.SetBingo(ReadInt64("bingosCount"));
    data.SetCoins(ReadInt64("moneyCount"));
    data.SetKeys(ReadInt64("unlockKeysCount"));
    data.SetExtraTimes(ReadInt64("timesCount"));
}

void PlayerStorage::ReadPowerups(PlayerData& data) {
    // Drops types outside the table; afterwards each type in it has an entry, even with count 0.
    data.Powerups().clear();
    for (PowerUpType type : kPowerUpTypes)
        data.Powerups()[type] = PersistenceManager::GetInt(PowerUpKey(type), 0);
}

void PlayerStorage::ReadPurchases(PlayerData& data) {
    ReadRecord("Purchases", data.Purchases());
}

// Takes the JSON record if one is stored, otherwise the older single keys. The smart-offer part
// comes after both paths, so a record without an offer id can still pick up the older offer.
void PlayerStorage::ReadStatistic(PlayerData& data) {
    PlayerStatistic& statistic = data.Statistic();
    if (StoredText("Statistic")) {
        ReadRecord("Statistic", statistic);
    } else {
        // Earlier versions kept the statistics under keys of their own.
        statistic.SetBadCall(PersistenceManager::GetInt("BadCallStatistic", 0));
        statistic.SetBingo(PersistenceManager::GetInt("BingoStatistic", 0));
        statistic.CardsPlayed = PersistenceManager::GetInt("CardsPlayedStatistic", 0);
        std::string launchDay = PersistenceManager::GetString("LaunchDay", "");
        if (launchDay.empty()) {
            // The player gets a launch day now; the record takes it too, so it never stays without one.
            launchDay = DeviceClock::UtcNow().ToString();
            // Without this write, the next start with no statistics record would again find no
            // launch day and take a later one, and the count of days would begin anew.
            PersistenceManager::SetString("LaunchDay", launchDay);
            try {
                PersistenceManager::Save();
            } catch (const PersistenceException& e) {
                // Still pending: the next save of the profile writes it.
                Logger::LogError(std::string("The launch day was not saved: ") + e.what(), LoggerGroups::PLAYER);
            }
        }
        // This also sets the launch time that GetDays counts from, so the text has to be one that
        // parses.
        statistic.SetLaunchDay(launchDay);
        statistic.SetLaunchNumber(PersistenceManager::GetInt("LaunchNumber", 0));
        statistic.SetPurchaseCount(PersistenceManager::GetInt("PurchaseCount", 0));
        statistic.SetRateUsMissionComplete(PersistenceManager::GetInt("rateUsMissionComplete", 0) > 0);
        statistic.SetRateUsPopupsLevel(PersistenceManager::GetInt("rateUsPopupsLevel", 0));
    }
    // The smart-offer state of earlier versions.
    if (!statistic.SmartOfferState()) statistic.SetSmartOfferState(std::make_shared<::SmartOfferState>());
    ::SmartOfferState& state = *statistic.SmartOfferState();
    // An id of its own means the state is already filled, and the older keys must not overwrite
    // it.
    if (!state.StateId || state.StateId->empty()) {
        state.StateId = PersistenceManager::GetString("current_active_product", "");
        // Text that is not a number becomes 0 here without a log line, unlike in ReadInt64.
        state.ConversionDelay =
            ParseInvariantInt64(PersistenceManager::GetString("current_product_conversion_delay", "0"))
                .value_or(0);
        state.StateExpiration =
            ParseInvariantInt64(PersistenceManager::GetString("current_active_product_expiration", "0"))
                .value_or(0);
    }
}

// False tells the caller that the released rooms were not loaded, whether nothing was stored or
// the record did not read.
bool PlayerStorage::ReadGamesData(PlayerData& data) {
    if (!StoredText("GamesData")) return false;
    if (ReadRecord("GamesData", data.GamesData())) return true;
    // Zero released rooms would lock rooms the player had: the counts come from the level instead.
    Logger::LogError("The stored released rooms do not read; counting them from the player's level",
                     LoggerGroups::PLAYER);
    return false;
}

// The older form held only the spins, with -1 for a missing key; the other prize data stays as it
// is. An unreadable current record does not lead to the older key.
void PlayerStorage::ReadDailyPrizes(PlayerData& data) {
    if (StoredText("DailyPrizes")) {
        ReadRecord("DailyPrizes", data.DailyPrizes());
        return;
    }
    data.DailyPrizes().Spins = PersistenceManager::GetInt("RouletsCount", -1);
}

void PlayerStorage::ReadDataVersion(PlayerData& data) {
    data.SetDataVersion(ReadUInt64("DataVersion"));
}

void PlayerStorage::ReadLastActivityDate(PlayerData& data) {
    auto text = StoredText("LastActivityDate");
    if (text) {
        if (auto parsed = engine::DateTime::TryParse(*text)) {
            // The date was written from a UTC value, so the parsed one is marked as UTC whatever
            // kind the parser gave it.
            data.SetLastActivityDateUtc(engine::DateTime::SpecifyKind(*parsed, engine::DateTimeKind::Utc));
            return;
        }
        Logger::LogError("The stored LastActivityDate is not a date: " + *text, LoggerGroups::PLAYER);
    }
    // For a missing or unreadable date the present time stands in, so the time since the last
    // activity starts from zero.
    data.SetLastActivityDateUtc(TimeManager::UtcTime());
}

void PlayerStorage::ReadDailyTasks(PlayerData& data) {
    // Cleared first, so missing text, a JSON null and a failed read all end with no tasks instead
    // of those of an earlier load.
    data.SetDailyTasks(std::nullopt);
    auto text = StoredText("DailyTasks");
    if (!text) return;
    try {
        Json tasks = JsonIO::Parse(*text);
        if (!tasks.is_null()) {
            // Filled locally and handed over only when complete, so a failure partway leaves data
            // without tasks.
            DailyTasksData value;
            JsonIO::Read(tasks, value);
            data.SetDailyTasks(std::move(value));
        }
    } catch (const std::exception& e) {
        Logger::LogError(e.what(), LoggerGroups::DAILY_TASK);
    }
}

void PlayerStorage::ReadGameSpeed(PlayerData& data) {
    data.SetGameSpeed(PersistenceManager::GetInt("GameSpeed", 3));
}

// The rooms to look up come from the game flow, so it must be filled before this call. A count
// stored for a room outside the two lists stays in the store but is not loaded.
void PlayerStorage::ReadSpecialPatterns(PlayerData& data, const GameFlow& gameFlow) {
    auto& values = data.SpecialPatterns().Values;
    values.clear();
    for (const GameList* list : {&gameFlow.AllGames(), &gameFlow.AllGamesVIP()})
        for (const auto& game : *list) {
            if (!game) continue;
            std::int32_t count = PersistenceManager::GetInt(PatternKey(game->Name), 0);
            // A stored 0 and a missing key look the same here: neither makes an entry.
            if (count != 0) values[game->Name] = count;
        }
}

// Looks up the current key of every room in the three game lists, exotic games included, and turns
// to the older form only if none of those keys exists.
void PlayerStorage::ReadPuzzles(PlayerData& data, const GameFlow& gameFlow) {
    auto& puzzles = data.MutablePuzzles();
    puzzles.clear();
    bool anyStored = false;
    auto readRoom = [&](const std::shared_ptr<Game>& game) {
        if (!game) return;
        const std::string& key = PuzzleKey(game->Name);
        // Presence is noted apart from the mask, because a stored 0 also proves the current form.
        // If the only key is "puzzleA" with 0, the map stays empty and the older puzzles are still
        // ignored.
        if (PersistenceManager::HasKey(key)) anyStored = true;
        std::int32_t mask = PersistenceManager::GetInt(key, 0);
        if (mask != 0) puzzles[game->Name] = mask;
    };
    for (const auto& game : gameFlow.AllGames()) readRoom(game);
    for (const auto& game : gameFlow.AllGamesVIP()) readRoom(game);
    for (const auto& game : gameFlow.ExoticGames()) readRoom(game);
    // The six-part puzzles of earlier versions count only while no room has the current form, so
    // puzzles cleared in the current form do not come back.
    if (anyStored) return;
    puzzles.clear();
    // The older form is a list of rooms plus one list of part codes per room: "A,B" leads to
    // puzzlesPartsLocation_A and puzzlesPartsLocation_B. These rooms are not checked against the
    // game flow.
    for (const std::string& room : SplitNonEmpty(PersistenceManager::GetString("puzzlesLocations", ""))) {
        std::int32_t mask = 0;
        for (const std::string& part :
             SplitNonEmpty(PersistenceManager::GetString("puzzlesPartsLocation_" + room, ""))) {
            auto code = engine::TryParseInt32(part);
            if (!code) {
                Logger::LogError("Puzzle part of " + room + " is not a number: " + part,
                                 LoggerGroups::PLAYER);
                // Only the bad part is skipped; the room's other parts still count.
                continue;
            }
            // Combining with OR makes a repeated code harmless: parts with masks 1, 4 and 4 give
            // 5.
            mask |= PuzzlesUtility::GetMaskByOldPuzzle6Code(*code);
        }
        // A listed room without readable parts gets an entry with 0. The converted masks are only
        // in memory until Write stores the puzzles under the current keys, after which the older
        // form is no longer used.
        puzzles[room] = mask;
    }
}
