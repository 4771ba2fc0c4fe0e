/*
 * Owns the live profile and turns each change to it into a save and a set of notifications. A
 * method changes the data and then calls SaveAndNotifyChanges, which stores the listed fields,
 * reports balance differences and raises EntitiesChanged. Records inside the profile reach the
 * same path through Changed handlers attached after loading. Initialize has to come first: it
 * takes the configurations and creates or loads the profile, and until then saves are dropped.
 * While ignoreChanges is set, saves are dropped as well, so that a bulk update can end in one
 * save. SourceScope names the cause of a balance change for its listeners.
 */
#include "player/Player.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "analytics/AnalyticEventsHelper.h"
#include "backend/DeviceClock.h"
#include "backend/TimeManager.h"
#include "backend/TimeUtility.h"
#include "core/AudioManager.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/Persistence.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameEventsConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/Price.h"
#include "engine/runtime/Convert.h"
#include "player/PlayerTexturesCache.h"
#include "player/PuzzlesUtility.h"

namespace {

// The pool for random draws in AddPowerups. Undefined is left out because there it is the request
// for a draw, not a kind to own.
constexpr std::array<PowerUpType, 7> kValidPowerUps = {
    PowerUpType::InstantBingo,   PowerUpType::MoneyCell, PowerUpType::DoubleXp,    PowerUpType::WildCell,
    PowerUpType::DoubleWildCell, PowerUpType::ChestCell, PowerUpType::DoubleMoney,
};

// The order in which server data sets the counts.
constexpr std::array<PowerUpType, 7> kServerPowerUpOrder = {
    PowerUpType::ChestCell,    PowerUpType::DoubleMoney, PowerUpType::DoubleWildCell, PowerUpType::DoubleXp,
    PowerUpType::InstantBingo, PowerUpType::MoneyCell,   PowerUpType::WildCell,
};

// A kind without an enum name is reported by its number, so an unknown value still gives a usable
// text.
std::string PowerUpName(PowerUpType type) {
    if (auto name = JsonIO::EnumName(type)) return std::string(*name);
    return std::to_string(static_cast<std::int32_t>(type));
}

// C#'s cast of a 64-bit count to the 32-bit amount of a report.
std::int32_t Amount(std::int64_t count) {
    // The cast keeps the low 32 bits: a count of 4294967297 is reported as 1. This touches the
    // report alone; the balance is kept in 64 bits.
    return static_cast<std::int32_t>(count);
}

// Sets a flag for the duration of a scope, also when it ends with an exception.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    // The flag becomes false, not what it was before, so two scopes on the same flag must not be
    // nested: the inner one would end the effect of the outer.
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

constexpr std::string_view kUnnamedSource = "unnamed";

// The names BalanceChanged gives the power-up balances, by kind.
constexpr std::array<std::string_view, 8> kPowerUpBalanceNames = {
    "power_ups:Undefined", "power_ups:InstantBingo",   "power_ups:MoneyCell", "power_ups:DoubleXp",
    "power_ups:WildCell",  "power_ups:DoubleWildCell", "power_ups:ChestCell", "power_ups:DoubleMoney",
};

}  // namespace

// Names the source of the changes saved within a scope (the outermost operation wins).
class Player::SourceScope {
public:
    SourceScope(Player& player, std::string_view source) : player_(player), previous_(player.changeSource) {
        // An empty name is replaced by a placeholder because an empty changeSource means that no
        // scope is open; otherwise an inner scope would take over. If a listener calls AddCoins
        // while ConfirmPrice is saving, that change is still reported under the purchase id.
        if (previous_.empty()) player_.changeSource = source.empty() ? kUnnamedSource : source;
    }
    SourceScope(Player& player, const std::optional<std::string>& source, std::string_view fallback)
        : SourceScope(player, source ? std::string_view(*source) : fallback) {}
    // For an inner scope this writes back the name already in place; for the outermost one it
    // clears it.
    ~SourceScope() { player_.changeSource = previous_; }
    SourceScope(const SourceScope&) = delete;
    SourceScope& operator=(const SourceScope&) = delete;

private:
    Player& player_;
    std::string_view previous_;
};

// Finds changes by comparing the balances with the snapshot of the last report, not by following
// single additions. With 100 coins in the snapshot and 70 now, listeners get a change of -30 and a
// balance of 70. Several changes made before one save are therefore reported as one sum.
void Player::ReportBalanceChanges() {
    const std::string_view source = changeSource.empty() ? kUnnamedSource : changeSource;
    auto report = [&](std::string_view balance, std::int64_t& saved, std::int64_t now) {
        if (saved == now) return;
        const BalanceChange change{balance, engine::UncheckedSubtract(now, saved), now, source};
        // The snapshot moves before the listeners run. A listener that changes the profile starts
        // another save and with it another report, which would otherwise announce this difference
        // again.
        saved = now;
        BalanceChanged.InvokeIsolated(
            [](std::exception_ptr error) {
                Logger::LogError("Error in Player_BalanceChanged Event Handler " + ExceptionText(error),
                                 LoggerGroups::UNGROUPED);
            },
            change);
    };
    report("coins", savedBalances.coins, data->Coins());
    report("bingo_chips", savedBalances.bingo, data->Bingo());
    report("keys", savedBalances.keys, data->Keys());
    report("extra_times", savedBalances.extraTimes, data->ExtraTimes());
    // The loop index serves both as the enum value and as the position in the name table, so the
    // table's order must follow the numbers of PowerUpType.
    for (std::size_t kind = 0; kind < kPowerUpBalanceNames.size(); ++kind) {
        // The map is fetched and searched again for each kind, because a listener called by the
        // previous report may have changed it. A kind without an entry counts as 0.
        const auto& powerups = data->Powerups();
        auto it = powerups.find(static_cast<PowerUpType>(kind));
        report(kPowerUpBalanceNames[kind], savedBalances.powerups[kind], it == powerups.end() ? 0 : it->second);
    }
}

PlayerTexturesCache* Player::TexturesCache() {
    // The component is added on first use and found again by later calls.
    if (auto* cache = GetComponent<PlayerTexturesCache>()) return cache;
    return gameObject().AddComponent<PlayerTexturesCache>();
}

// An empty profile exists from the start, so getters can read through the pointer. It does not
// count as loaded until hasData is set by CreateNewProfile or ReloadProfile. The field list is
// built from the numbers 0 to PlayerFieldCount - 1, so those enum values must have no gaps.
Player::Player() : data(std::make_unique<PlayerData>()) {
    allFields.reserve(PlayerFieldCount);
    for (std::int32_t i = 0; i < PlayerFieldCount; ++i) allFields.push_back(static_cast<PlayerField>(i));
}

// ---- saving -------------------------------------------------------------------------------------

std::vector<PlayerField> Player::TakeList() {
    // Cleared lists are reused to save allocations. A save started from a handler of another save
    // takes its own list, so the two do not mix.
    if (listsCache.empty()) return {};
    std::vector<PlayerField> list = std::move(listsCache.back());
    listsCache.pop_back();
    return list;
}

void Player::ReturnList(std::vector<PlayerField>& list) {
    // SetValues passes the permanent list of all fields; clearing or moving it would leave the
    // next full save with nothing to write.
    if (&list == &allFields) return;
    list.clear();
    listsCache.push_back(std::move(list));
}

// The list is handed over for good: the overload below returns it to the cache on every path, so
// callers must not use or return it afterwards.
void Player::SaveAndNotifyChanges(PlayerField field) {
    std::vector<PlayerField> list = TakeList();
    list.push_back(field);
    SaveAndNotifyChanges(list, false);
}

void Player::SaveAndNotifyChanges(PlayerField first, PlayerField second) {
    std::vector<PlayerField> list = TakeList();
    list.push_back(first);
    list.push_back(second);
    SaveAndNotifyChanges(list, false);
}

void Player::SaveAndNotifyChanges(std::vector<PlayerField>& fields, bool isExternalChanges) {
    // Nothing is saved while server data is applied, nor before the profile exists.
    if (ignoreChanges || !hasData) {
        ReturnList(fields);
        return;
    }
    // A save of Coins alone becomes Coins, DataVersion and LastActivityDate, and version 7 becomes
    // 8. A caller that lists one of the two extra fields has set it on purpose, and its value
    // stays. This is how SetDataVersion and the full list used for server data keep exact values.
    if (std::find(fields.begin(), fields.end(), PlayerField::DataVersion) == fields.end()) {
        fields.push_back(PlayerField::DataVersion);
        data->SetDataVersion(data->DataVersion() + 1);
    }
    if (std::find(fields.begin(), fields.end(), PlayerField::LastActivityDate) == fields.end()) {
        fields.push_back(PlayerField::LastActivityDate);
        data->SetLastActivityDateUtc(TimeManager::UtcTime());
    }
    try {
        // Listeners run after the data is stored. When the save throws, none of them is told and
        // the exception reaches the caller, but the values in memory stay changed.
        storage.Save(fields, *data);
    } catch (...) {
        ReturnList(fields);
        throw;
    }
    ReportBalanceChanges();
    try {
        // Each handler runs on its own: one that fails never keeps the others (the backend's listener
        // among them) from seeing the change.
        EntitiesChanged.InvokeIsolated(
            [](std::exception_ptr error) {
                Logger::LogError("Error in Player_EntitiesChanged Event Handler " + ExceptionText(error),
                                 LoggerGroups::UNGROUPED);
                Analytic::SendError("player_error_notify_changes", error);
            },
            fields, isExternalChanges);
    } catch (...) {
        // Catches what gets past the isolated calls. It is logged and not passed on, because the
        // save has already succeeded.
        std::exception_ptr error = std::current_exception();
        Logger::Log("Failed to Notify Player's Changes " + ExceptionText(error), LoggerGroups::UNGROUPED);
        Analytic::SendError("player_error_save_and_notify_changes", error);
    }
    // The list is given back after the handlers are done, since they receive it by reference.
    ReturnList(fields);
}

// ---- life cycle ---------------------------------------------------------------------------------

void Player::Initialize(const BingoConfig& config, bool remoteConfig) {
    // The configurations are taken before the profile is touched: CreateNewProfile and
    // ReloadProfile read them for the start balances, the guest identity and the room counts.
    powerupsConfig = config.PowerupsConfig();
    gameConfig = config.BingoGameConfig();
    levelsConfig = config.LevelsConfig();
    userConfig = config.PlayerConfig();
    roomsConfig = config.RoomsConfig();
    imagesConfiguration = config.ImagesConfiguration();

    // The fallback of -1 stands for a missing mark, so the first start takes this branch and a
    // start after a stored mark loads the profile.
    if (PersistenceManager::GetInt(PlayerStorage::INIT_USER_KEY, -1) == -1) {
        // A new player hears the number calls.
        if (AudioManager* audio = AudioManager::Instance(); audio && !audio->IsDestroyed()) audio->SetVoice(true);
        CreateNewProfile();
        if (remoteConfig) data->Statistic().SetWasCreatedFromRemoteConfig(true);
        PersistenceManager::SetInt(PlayerStorage::INIT_USER_KEY, 1);
        // The whole profile in one transaction, the creation mark with it.
        storage.Save(allFields, *data);
        // CreateNewProfile reset the snapshot to zero, so each start balance other than zero is
        // announced here under this name. The direct save above does not do it, nor does it raise
        // EntitiesChanged.
        SourceScope source(*this, std::string_view("new_profile"));
        ReportBalanceChanges();
    } else {
        ReloadProfile();
    }
    // Coins given before the profile existed were collected by AddCoins and CoinsBought. They are
    // credited now that hasData is set, and the collected sum is cleared so that another
    // Initialize does not add it again.
    if (coinsToAdd > 0) {
        AddCoins(coinsToAdd, std::string("initialization"), false);
        coinsToAdd = 0;
    }
    AnalyticEventsHelper::SendLaunchNumberAnalytic(data->Statistic().LaunchNumber());
    isInitialized = true;
}

// Replaces balances instead of adding to them. The power-up map is emptied first, so kinds not
// listed here disappear. Nothing is saved by this method itself; the caller decides when the
// profile is stored.
void Player::SetStartBalance(PlayerData& target, const PlayerConfig& config, const RoomsConfig& rooms) {
    target.SetCoins(config.InitCoins());
    target.SetBingo(config.InitBingos());
    target.DailyPrizes().Spins = config.InitSpins();
    target.SetKeys(config.InitKeys());
    auto& powerups = target.Powerups();
    powerups.clear();
    powerups[PowerUpType::WildCell] = config.InitWildCellPowerUps();
    powerups[PowerUpType::MoneyCell] = config.InitMoneyCellPowerUps();
    powerups[PowerUpType::ChestCell] = config.InitChestCellPowerUps();
    powerups[PowerUpType::DoubleWildCell] = config.InitDoubleWildCellPowerUps();
    powerups[PowerUpType::DoubleXp] = config.InitDoubleXpPowerUps();
    powerups[PowerUpType::DoubleMoney] = config.InitDoubleMoneyPowerUps();
    powerups[PowerUpType::InstantBingo] = config.InitInstantBingoPowerUps();
    target.GamesData().SetGamesCount(rooms.StartGamesCount);
    target.GamesData().SetGamesCountVIP(rooms.StartGamesCountVIP);
}

// Builds a separate starting profile and leaves the current one, its handlers and its snapshot
// alone. Unlike CreateNewProfile it records no launch day and counts no launch. Player has no
// handlers on the result, so filling the guest fields saves nothing.
std::unique_ptr<PlayerData> Player::CreateNewPlayerData() {
    auto fresh = std::make_unique<PlayerData>();
    if (userConfig && roomsConfig) SetStartBalance(*fresh, *userConfig, *roomsConfig);
    if (imagesConfiguration) fresh->PersonalData().GenerateFields(*imagesConfiguration);
    fresh->SetGameSpeed(3);
    fresh->DailyPrizes().GiftNextTime = TimeManager::UnixTime();
    fresh->DailyPrizes().StartTrackingDateUtc = TimeManager::UtcTime();
    fresh->SetLastActivityDateUtc(TimeManager::UtcTime());
    return fresh;
}

void Player::CreateNewProfile() {
    // The handlers belong to records inside the old profile, so they are released before that
    // profile is replaced.
    recordHandlers.clear();
    data = std::make_unique<PlayerData>();
    // A new profile's balances count as changes from nothing once it is saved.
    savedBalances = SavedBalances{};
    PlayerStatistic& statistic = data->Statistic();
    statistic.SetLaunchDay(DeviceClock::UtcNow().ToString());
    statistic.SetLaunchNumber(statistic.LaunchNumber() + 1);
    if (userConfig && roomsConfig) SetStartBalance(*data, *userConfig, *roomsConfig);
    if (imagesConfiguration) data->PersonalData().GenerateFields(*imagesConfiguration);
    data->SetGameSpeed(3);
    data->MutablePuzzles().clear();
    data->DailyPrizes().GiftNextTime = TimeManager::UnixTime();
    data->DailyPrizes().StartTrackingDateUtc = TimeManager::UtcTime();
    data->SetLastActivityDateUtc(TimeManager::UtcTime());
    hasData = true;
    // Attached last, so that filling the new profile does not start a save for each record.
    // Initialize stores the whole profile afterwards.
    AttachHandlers();
}

void Player::ReloadProfile() {
    recordHandlers.clear();
    data = std::make_unique<PlayerData>();
    storage.ReadPersonalData(*data);
    storage.ReadFacebookData(*data);
    storage.ReadExperience(*data);
    storage.ReadBalances(*data);
    storage.ReadPowerups(*data);
    storage.ReadPurchases(*data);
    storage.ReadStatistic(*data);
    hasData = true;
    // When no games data could be read, the room counts are worked out from the level, which is
    // why the experience has to be read before this point.
    if (!storage.ReadGamesData(*data)) CalculateGamesDataFromExperience();
    storage.ReadDailyPrizes(*data);
    storage.ReadDataVersion(*data);
    storage.ReadLastActivityDate(*data);
    storage.ReadDailyTasks(*data);
    storage.ReadGameSpeed(*data);
    // The loaded balances become the snapshot. Without this the first save would announce the
    // whole stored balance as newly gained.
    savedBalances = SavedBalances{data->Coins(), data->Bingo(), data->Keys(), data->ExtraTimes(), {}};
    // Kinds outside the name table are skipped. A negative kind turns into a very large index and
    // fails the same range test.
    for (const auto& [kind, count] : data->Powerups())
        if (auto index = static_cast<std::size_t>(kind); index < savedBalances.powerups.size())
            savedBalances.powerups[index] = count;
    // Counted before the handlers are attached, so this does not run through SaveAndNotifyChanges.
    data->Statistic().SetLaunchNumber(data->Statistic().LaunchNumber() + 1);
    // The start is kept at once, also by a run that changes nothing else (the promotion and the
    // launch milestones follow the count). It is no activity of the player: neither the activity
    // time nor the data version moves, and nothing is announced.
    try {
        storage.Save({PlayerField::Statistic}, *data);
    } catch (const PersistenceException& e) {
        // Still pending: the next save of the profile writes it.
        Logger::LogError(std::string("The launch count was not saved: ") + e.what(), LoggerGroups::PLAYER);
    }
    AttachHandlers();
    // Here the handlers are attached first: a name or avatar filled in for an older profile raises
    // Changed and is saved at once. A profile that has both stays unsaved.
    if (imagesConfiguration) data->PersonalData().GenerateFields(*imagesConfiguration);
}

// Clearing first means a repeated call does not leave two handlers, and so two saves, for one
// change. Values kept outside these seven records, such as coins and keys, have no event, and
// their methods call SaveAndNotifyChanges themselves.
void Player::AttachHandlers() {
    recordHandlers.clear();
    recordHandlers.push_back(
        data->Experience().Changed.Add([this] { SaveAndNotifyChanges(PlayerField::Experience); }));
    recordHandlers.push_back(
        data->Statistic().Changed.Add([this] { SaveAndNotifyChanges(PlayerField::Statistic); }));
    recordHandlers.push_back(
        data->PersonalData().Changed.Add([this] { SaveAndNotifyChanges(PlayerField::PersonalData); }));
    recordHandlers.push_back(
        data->Purchases().Changed.Add([this] { SaveAndNotifyChanges(PlayerField::Purchases); }));
    recordHandlers.push_back(
        data->GamesData().Changed.Add([this] { SaveAndNotifyChanges(PlayerField::GamesData); }));
    recordHandlers.push_back(
        data->SpecialPatterns().Changed.Add([this] { SaveAndNotifyChanges(PlayerField::SpecialPatterns); }));
    recordHandlers.push_back(
        data->DailyPrizes().Changed.Add([this] { SaveAndNotifyChanges(PlayerField::DailyPrizes); }));
}

// Does nothing until a profile is loaded and both configurations are present. Otherwise it resets
// the balances to the configured start, dropping what was earned or spent in between.
void Player::UpdateStartBalance(const BingoConfig& config) {
    if (!hasData || !config.PlayerConfig() || !config.RoomsConfig()) return;
    SourceScope source(*this, std::string_view("start_balance"));
    {
        // One save below carries every change.
        FlagScope quiet(ignoreChanges);
        SetStartBalance(*data, *config.PlayerConfig(), *config.RoomsConfig());
        // The reset also wipes out a bonus already received, so it is added again: 500 start coins
        // with a bonus of 200 give 700.
        if (data->Statistic().GotFreeBonus())
            data->SetCoins(
                engine::UncheckedAdd<std::int64_t>(data->Coins(), config.PlayerConfig()->InitBonusCoins()));
        data->Statistic().SetWasCreatedFromRemoteConfig(true);
    }
    std::vector<PlayerField> fields = TakeList();
    for (PlayerField field : {PlayerField::Coins, PlayerField::BingoChips, PlayerField::DailyPrizes,
                              PlayerField::Powerups, PlayerField::GamesData, PlayerField::Statistic})
        fields.push_back(field);
    // The quiet scope has to be closed by now, because SaveAndNotifyChanges returns early while
    // ignoreChanges is set.
    SaveAndNotifyChanges(fields, false);
}

// Takes over another profile's values, in place, so the handlers on this profile's records stay
// attached. Without a loaded profile the call has no effect.
void Player::SetValues(IPlayerData& source) {
    if (!hasData) return;
    SourceScope named(*this, std::string_view("server"));
    {
        // Each record's SetValues raises Changed. With the flag set, the saves these events ask
        // for are dropped, and a half-applied profile is neither stored nor announced.
        FlagScope applying(ignoreChanges);
        data->SetLastActivityDateUtc(source.LastActivityDateUtc());
        data->SetFileVersion(source.FileVersion());
        data->PersonalData().SetValues(source.PersonalData());
        data->Statistic().SetValues(source.Statistic());
        data->Purchases().SetValues(source.Purchases());
        data->Experience().SetValues(source.Experience());
        data->GamesData().SetValues(source.GamesData());
        data->DailyPrizes().SetValues(source.DailyPrizes());
        data->SpecialPatterns().SetValues(source.SpecialPatterns());
        for (PowerUpType type : kServerPowerUpOrder)
            data->SetPowerupsCount(type, source.GetPowerupsCount(type));
        data->SetCoins(source.Coins());
        data->SetBingo(source.Bingo());
        data->SetKeys(source.Keys());
        data->SetExtraTimes(source.ExtraTimes());
        data->SetDataVersion(source.DataVersion());
        data->SetGameSpeed(source.GameSpeed());
        data->SetConnectedToFacebook(source.ConnectedToFacebook());
        data->SetFacebookData(source.FacebookData());
        // Rooms the server does not know keep their masks.
        for (const auto& [room, mask] : source.Puzzles()) data->MutablePuzzles()[room] = mask;
        data->SetDailyTasks(source.DailyTasks());
    }
    // The full list contains DataVersion and LastActivityDate, so both keep the source's values
    // instead of being moved on. The second argument tells listeners that the change came from
    // outside.
    SaveAndNotifyChanges(allFields, true);
}

std::unique_ptr<PlayerData> Player::ToData() const {
    // The copied records start without handlers, so changing the copy does not save this profile.
    return std::make_unique<PlayerData>(*data);
}

// Counts the classic rooms among the first OldGamesCount that the current level unlocks and adds
// them to the configured start count. With a start count of 2, level 10 and rooms requiring 5, 8
// and 12, the result is 2 + 2 = 4. An index without a room is skipped, and the VIP count is simply
// the configured one.
void Player::CalculateGamesDataFromExperience() {
    if (!roomsConfig) return;
    std::int32_t count = 0;
    const std::int32_t level = data->Experience().Level();
    for (std::int32_t index = 0; index < roomsConfig->OldGamesCount; ++index) {
        auto room = roomsConfig->GetConfigByIndex(XPMode::Classic, index);
        if (room && room->LevelRequiredToUnlockRoom <= level) ++count;
    }
    data->GamesData().SetGamesCountVIP(roomsConfig->StartGamesCountVIP);
    data->GamesData().SetGamesCount(engine::UncheckedAdd(roomsConfig->StartGamesCount, count));
}

// Patterns and puzzles are read apart from ReloadProfile because their reads need the game flow,
// which Initialize does not receive.
void Player::ReloadGames(const GameFlow& gameFlow) {
    storage.ReadSpecialPatterns(*data, gameFlow);
    storage.ReadPuzzles(*data, gameFlow);
}

// ---- plain fields -------------------------------------------------------------------------------

void Player::SetFacebookData(std::optional<::FacebookData> value) {
    // An equal value ends here, so the data version and the activity time do not move.
    if (data->FacebookData() == value) return;
    data->SetFacebookData(std::move(value));
    SaveAndNotifyChanges(PlayerField::FacebookData);
}

void Player::SetConnectedToFacebook(bool value) {
    if (data->ConnectedToFacebook() == value) return;
    // Leaving Facebook brings back the guest avatar and name, including null when there is none.
    // Each of the two setters raises Changed if its value differs, so up to two saves of
    // PersonalData come before the one for the connection itself.
    if (!value) {
        ::PersonalData& personal = data->PersonalData();
        personal.SetCurrentAvatar(personal.GuestAvatar());
        personal.SetCurrentName(personal.GuestName());
    }
    data->SetConnectedToFacebook(value);
    SaveAndNotifyChanges(PlayerField::ConnectedToFacebook);
}

// Like the other balance setters below, it raises a negative value to 0: -5 is stored as 0. It
// saves even when the balance stays the same, though no balance change is reported then.
void Player::SetBingo(std::int64_t value) {
    SourceScope source(*this, std::string_view("SetBingo"));
    data->SetBingo(std::max<std::int64_t>(value, 0));
    SaveAndNotifyChanges(PlayerField::BingoChips);
}

void Player::SetCoins(std::int64_t value) {
    SourceScope source(*this, std::string_view("SetCoins"));
    data->SetCoins(std::max<std::int64_t>(value, 0));
    SaveAndNotifyChanges(PlayerField::Coins);
}

void Player::SetKeys(std::int64_t value) {
    SourceScope source(*this, std::string_view("SetKeys"));
    data->SetKeys(std::max<std::int64_t>(value, 0));
    SaveAndNotifyChanges(PlayerField::Keys);
}

void Player::SetExtraTimes(std::int64_t value) {
    SourceScope source(*this, std::string_view("SetExtraTimes"));
    data->SetExtraTimes(std::max<std::int64_t>(value, 0));
    SaveAndNotifyChanges(PlayerField::ExtraTimes);
}

void Player::SetGameSpeed(std::int32_t value) {
    data->SetGameSpeed(value);
    SaveAndNotifyChanges(PlayerField::GameSpeed);
}

void Player::SetPuzzles(std::map<std::string, std::int32_t> value) {
    data->SetPuzzles(std::move(value));
    SaveAndNotifyChanges(PlayerField::Puzzles);
}

// The field is in the list of its own save, so the version is stored as given: 42 stays 42 and
// does not become 43.
void Player::SetDataVersion(std::uint64_t value) {
    data->SetDataVersion(value);
    SaveAndNotifyChanges(PlayerField::DataVersion);
}

// Listing the field keeps the save from replacing the given time with the current one.
void Player::SetLastActivityDateUtc(engine::DateTime value) {
    data->SetLastActivityDateUtc(value);
    SaveAndNotifyChanges(PlayerField::LastActivityDate);
}

void Player::SetFileVersion(std::uint64_t value) {
    data->SetFileVersion(value);
    SaveAndNotifyChanges(PlayerField::FileVersion);
}

void Player::SetPowerupsCount(PowerUpType type, std::int32_t count) {
    SourceScope source(*this, std::string_view("SetPowerupsCount"));
    data->SetPowerupsCount(type, count);
    SaveAndNotifyChanges(PlayerField::Powerups);
}

void Player::SetGamesData(const ::GamesData& value) {
    // Assigning a record keeps its handlers and raises no Changed, so this call by itself neither
    // saves nor announces anything.
    data->GamesData() = value;
}

void Player::SetDailyTasks(std::optional<DailyTasksData> value) {
    if (!hasData) return;
    data->SetDailyTasks(std::move(value));
    SaveAndNotifyChanges(PlayerField::DailyTasks);
}

// ---- balances -----------------------------------------------------------------------------------

std::int64_t Player::ExtraTimesOrVIPInfinity() const {
    // A club member gets the largest 64-bit value, which passes any comparison with a required
    // count. The stored balance is not changed by it.
    return data->Purchases().InVIPClub ? std::numeric_limits<std::int64_t>::max() : data->ExtraTimes();
}

void Player::AddCoins(std::int64_t count, const std::optional<std::string>& source, bool realMoney) {
    SourceScope named(*this, source, "AddCoins");
    // Before a profile is loaded the coins are set aside, and Initialize credits the sum later.
    // The given source is not kept: that credit is reported as "initialization". The other
    // currencies have no such store, and their additions are dropped at this stage.
    if (!hasData) {
        coinsToAdd = engine::SaturatingAdd(coinsToAdd, count);
        return;
    }
    // The addition stops at the limits of the type instead of wrapping, so a very large reward
    // cannot turn the balance negative.
    data->SetCoins(engine::SaturatingAdd(data->Coins(), count));
    // Without a source nothing goes to analytics, but the coins are still added. The report comes
    // after the addition because it carries the new balance.
    if (source)
        Analytic::ItemAcquired(*source, Amount(count), "coins", data->Coins(), realMoney,
                                      std::nullopt);
    SaveAndNotifyChanges(PlayerField::Coins);
}

void Player::AddBingos(std::int64_t count, const std::optional<std::string>& source, bool realMoney) {
    SourceScope named(*this, source, "AddBingos");
    if (!hasData) return;
    data->SetBingo(engine::SaturatingAdd(data->Bingo(), count));
    if (source)
        Analytic::ItemAcquired(*source, Amount(count), "bingo_chips", data->Bingo(), realMoney,
                                      std::nullopt);
    SaveAndNotifyChanges(PlayerField::BingoChips);
}

void Player::AddKeys(std::int64_t count, const std::optional<std::string>& source, bool realMoney) {
    SourceScope named(*this, source, "AddKeys");
    if (!hasData) return;
    data->SetKeys(engine::SaturatingAdd(data->Keys(), count));
    if (source)
        Analytic::ItemAcquired(*source, Amount(count), "keys", data->Keys(), realMoney, std::nullopt);
    SaveAndNotifyChanges(PlayerField::Keys);
    // Raised after the save, so listeners find the new key balance already stored.
    ChangesToSend.Invoke();
}

void Player::AddExtraTimes(std::int64_t count, const std::optional<std::string>& source, bool realMoney) {
    SourceScope named(*this, source, "AddExtraTimes");
    if (!hasData) return;
    data->SetExtraTimes(engine::SaturatingAdd(data->ExtraTimes(), count));
    if (source)
        Analytic::ItemAcquired(*source, Amount(count), "extra_times", data->ExtraTimes(), realMoney,
                                      std::nullopt);
    SaveAndNotifyChanges(PlayerField::ExtraTimes);
    ChangesToSend.Invoke();
}

void Player::CoinsBought(std::int32_t count, bool realMoney) {
    // The name follows the way of payment and is the same text the analytics report uses.
    SourceScope source(*this, std::string_view(realMoney ? "shop_rm" : "shop"));
    if (!hasData) {
        coinsToAdd = engine::SaturatingAdd<std::int64_t>(coinsToAdd, count);
        return;
    }
    data->SetCoins(engine::SaturatingAdd<std::int64_t>(data->Coins(), count));
    if (realMoney) {
        Analytic::ItemAcquired("shop_rm", count, "coins", data->Coins(), true, std::nullopt);
        // Adds to the count of coins bought for money in the current round. The field is written
        // directly, so Statistic has to be named in the save below.
        auto& bought = data->Statistic().BoughtCoinsForMoneyInCurrentRound;
        bought = engine::UncheckedAdd(bought, count);
        SaveAndNotifyChanges(PlayerField::Coins, PlayerField::Statistic);
    } else {
        Analytic::ItemAcquired("shop", count, "coins", data->Coins(), false, std::nullopt);
        SaveAndNotifyChanges(PlayerField::Coins);
    }
}

void Player::BingoBought(std::int32_t count, bool realMoney) {
    SourceScope source(*this, std::string_view(realMoney ? "shop_rm" : "shop"));
    if (!hasData) return;
    // The round counter works the other way round from CoinsBought: chips paid with coins are
    // counted and chips paid with real money are not. That is why Statistic is part of the save in
    // the second branch alone.
    if (realMoney) {
        data->SetBingo(engine::SaturatingAdd<std::int64_t>(data->Bingo(), count));
        Analytic::ItemAcquired("shop_rm", count, "bingo_chips", data->Bingo(), true, std::nullopt);
        SaveAndNotifyChanges(PlayerField::BingoChips);
    } else {
        auto& bought = data->Statistic().BoughtBingosForCoinsInCurrentRound;
        bought = engine::UncheckedAdd(bought, count);
        data->SetBingo(engine::SaturatingAdd<std::int64_t>(data->Bingo(), count));
        Analytic::ItemAcquired("shop", count, "bingo_chips", data->Bingo(), false, std::nullopt);
        SaveAndNotifyChanges(PlayerField::BingoChips, PlayerField::Statistic);
    }
}

// A balance equal to the price is enough. A price in any entity other than coins or chips cannot
// be met and gives false.
bool Player::CheckUserEntitiesCount(const Price& price) const {
    switch (price.entityType) {
        case EntityType::money:
            return data->Coins() >= price.entityCount;
        case EntityType::bingo:
            return data->Bingo() >= price.entityCount;
        default:
            return false;
    }
}

// Takes the price without testing the balance; CheckUserEntitiesCount is the test to make
// beforehand. A null product leaves out the analytics report but not the charge. For other entity
// types nothing is charged or saved.
void Player::ConfirmPrice(const Price& price, const std::optional<std::string>& product,
                          std::int32_t amountOfProducts, const std::string& purchaseId) {
    SourceScope source(*this, std::string_view(purchaseId));
    switch (price.entityType) {
        case EntityType::bingo:
            if (product)
                Analytic::VirtualCurrencyPayment(purchaseId, *product, amountOfProducts,
                                                        price.entityCount, "bingo_chips");
            data->SetBingo(engine::UncheckedSubtract<std::int64_t>(data->Bingo(), price.entityCount));
            SaveAndNotifyChanges(PlayerField::BingoChips);
            return;
        case EntityType::money:
            if (product)
                Analytic::VirtualCurrencyPayment(purchaseId, *product, amountOfProducts,
                                                        price.entityCount, "coins");
            data->SetCoins(engine::UncheckedSubtract<std::int64_t>(data->Coins(), price.entityCount));
            SaveAndNotifyChanges(PlayerField::Coins);
            return;
        default:
            return;
    }
}

bool Player::UnlockGame(const std::string& gameName, std::int32_t keysCountToUnlock) {
    SourceScope source(*this, std::string_view("room_unlock_with_keys"));
    // Refused before anything is changed, so a false result leaves the profile and analytics
    // untouched.
    if (data->Keys() < keysCountToUnlock) return false;
    // Deducted before the event is sent because balance_keys reports what is left: 5 keys and a
    // price of 3 send 2.
    data->SetKeys(data->Keys() - keysCountToUnlock);
    Analytic::SendEvent(
        "room_unlock_with_keys",
        AnalyticParameters{
            {"room", gameName}, {"price", std::int64_t{keysCountToUnlock}}, {"balance_keys", data->Keys()}});
    data->Purchases().AddUnlockedGame(gameName);
    // The paid keys and the unlocked room go into one save, so the call does not store the payment
    // without the room.
    SaveAndNotifyChanges(PlayerField::Purchases, PlayerField::Keys);
    return true;
}

// ---- power-ups ----------------------------------------------------------------------------------

void Player::AddPowerups(std::int32_t count, PowerUpType type, bool logEvent, bool realMoney,
                         const std::optional<std::string>& source) {
    // Sent before the counts below change, so the reported balance does not include the new
    // power-ups.
    if (source && logEvent)
        Analytic::ItemAcquired(*source, count, "power_ups", data->PowerupsCount(), realMoney,
                                      PowerUpName(type));
    // This overload changes the counts and leaves the saving to its caller, who can combine it
    // with other fields.
    auto& powerups = data->Powerups();
    if (type != PowerUpType::Undefined) {
        auto& entry = powerups[type];
        entry = engine::SaturatingAdd(entry, count);
        return;
    }
    // Undefined asks for a separate draw per piece, so a count of 3 may give two of one kind and
    // one of another. A count of 0 or less draws nothing.
    for (std::int32_t i = 0; i < count; ++i) {
        auto& entry = powerups[MathUtility::SelectRandomValue(std::span<const PowerUpType>(kValidPowerUps))];
        entry = engine::SaturatingAdd(entry, 1);
    }
}

void Player::AddPowerups(std::int32_t count, PowerUpType type, const std::optional<std::string>& source,
                         bool realMoney) {
    SourceScope named(*this, source, "AddPowerups");
    if (!hasData) return;
    // The five-argument overload adds and reports; the save follows here, once for the whole
    // amount.
    AddPowerups(count, type, true, realMoney, source);
    SaveAndNotifyChanges(PlayerField::Powerups);
}

void Player::PowerUpBought(std::int32_t count, PowerUpType type, bool realMoney) {
    SourceScope source(*this, std::string_view(realMoney ? "shop_rm" : "shop"));
    if (!hasData) return;
    // The reference picks the round counter for the way of payment. Counter and power-ups are then
    // stored together, which is why the overload that does not save is used.
    auto& bought = realMoney ? data->Statistic().BoughtBoostersForMoneyInCurrentRound
                             : data->Statistic().BoughtBoostersForCoinsInCurrentRound;
    bought = engine::UncheckedAdd(bought, count);
    AddPowerups(count, type, true, realMoney, std::string(realMoney ? "shop_rm" : "shop"));
    SaveAndNotifyChanges(PlayerField::Powerups, PlayerField::Statistic);
}

void Player::RemoveUsedPowerUp(PowerUpType type) {
    SourceScope source(*this, std::string_view("power_up_used"));
    auto& entry = data->Powerups()[type];
    entry = engine::UncheckedSubtract(entry, 1);
    SaveAndNotifyChanges(PlayerField::Powerups);
}

bool Player::HasLittlePowerupsCount() const {
    // The limit itself still counts as little: with a limit of 3, a count of 3 gives true. Without
    // a configuration the answer is false.
    return powerupsConfig && powerupsConfig->LittleBoostersCount >= data->PowerupsCount();
}

// ---- levels -------------------------------------------------------------------------------------

const LevelsConfig& Player::Levels() const {
    // Gives callers a valid reference even before a configuration is set. The empty object is
    // static because a local one would be gone on return.
    static const LevelsConfig empty;
    return levelsConfig ? *levelsConfig : empty;
}

// ExperienceMode chooses between two separate progress tracks, and Xp and AddXp follow the same
// choice. All three must agree, or LevelProgress would mix the points of one track with the level
// of the other.
std::int32_t Player::Level() const {
    switch (ExperienceMode) {
        case XPMode::Classic:
            return data->Experience().Level();
        case XPMode::VIP:
            return data->Experience().LevelVIP();
    }
    // Reached when the mode holds a value outside the two named ones.
    throw std::out_of_range(
        "Specified argument was out of the range of valid values. (Parameter 'ExperienceMode')");
}

std::int64_t Player::Xp() const {
    switch (ExperienceMode) {
        case XPMode::Classic:
            return data->Experience().Value();
        case XPMode::VIP:
            return data->Experience().ValueVIP();
    }
    throw std::out_of_range(
        "Specified argument was out of the range of valid values. (Parameter 'ExperienceMode')");
}

float Player::LevelProgress() const {
    // Both numbers are converted first, because an integer division would drop the fraction: 50
    // points of 200 needed give 0.25.
    return static_cast<float>(Xp()) /
           static_cast<float>(Levels().GetRequestExpForLevelUp(ExperienceMode, Level()));
}

// Passes on the record's result and does not save itself; that is left to the handler on the
// Experience record's Changed event.
bool Player::AddXp(std::int64_t value) {
    switch (ExperienceMode) {
        case XPMode::Classic:
            return data->Experience().AddExp(value, Levels());
        case XPMode::VIP:
            return data->Experience().AddExpVIP(value, Levels());
    }
    throw std::out_of_range(
        "Specified argument was out of the range of valid values. (Parameter 'ExperienceMode')");
}

float Player::GetTimeBetweenCalls() const {
    return gameConfig ? gameConfig->GetTimeBetweenCalls(GameSpeed()) : 0;
}

// ---- puzzles and patterns -----------------------------------------------------------------------

void Player::AddPartPuzzle(std::int32_t mask, const std::string& portalName) {
    data->AddPartPuzzle(mask, portalName);
    SaveAndNotifyChanges(PlayerField::Puzzles);
}

void Player::SetPuzzlesForGame(const std::string& gameName, std::int32_t count) {
    // Replaces the room's whole mask by the one for that count, so parts collected earlier are not
    // merged in.
    data->MutablePuzzles()[gameName] = PuzzlesUtility::GetMaskByPuzzlesCount(count);
    SaveAndNotifyChanges(PlayerField::Puzzles);
}

std::int32_t Player::GetPuzzlesValue(const std::string& game) const {
    // A lookup that adds no entry: an unknown room reads as 0, meaning no parts.
    auto it = data->Puzzles().find(game);
    return it == data->Puzzles().end() ? 0 : it->second;
}

std::int32_t Player::GetPuzzlesCount(const std::string& game) const {
    return PuzzlesUtility::GetPuzzlesCount(GetPuzzlesValue(game));
}

bool Player::HasCompletePuzzle(const std::string& gameName, std::int32_t ignorePuzzleParts) const {
    // The ignored parts are treated as if they were collected: a stored mask of 5 with 2 ignored
    // is tested as 7. The comparison accepts ALL_COLLECTED_VALUE and anything above it.
    return (ignorePuzzleParts | GetPuzzlesValue(gameName)) > PuzzlesUtility::ALL_COLLECTED_VALUE - 1;
}

std::int32_t Player::GetRandomMissingPuzzlePart(const std::string& portalName,
                                                std::int32_t additionalPuzzles) {
    const std::int32_t mask = GetPuzzlesValue(portalName);
    // The list is a member so that its memory is reused; it has to be emptied before each search.
    missingPuzzles.clear();
    // A part is missing when neither the stored mask nor additionalPuzzles has its bit. With a
    // mask of 1 and an additional 2, the parts 1 and 2 are left out of the draw.
    for (std::int32_t part : PuzzlesUtility::Puzzles)
        if ((mask & part) == 0 && (additionalPuzzles & part) == 0) missingPuzzles.push_back(part);
    // The draw needs at least one candidate, so a complete puzzle gives -1 instead.
    if (missingPuzzles.empty()) return -1;
    return MathUtility::SelectRandomValue(missingPuzzles);
}

void Player::ClearProgressForGames(const std::vector<std::string>& games) {
    auto& puzzles = data->MutablePuzzles();
    auto& patterns = data->SpecialPatterns().Values;
    for (const auto& game : games) {
        // Existing entries are set to 0 and kept; a name without an entry adds none.
        if (auto it = puzzles.find(game); it != puzzles.end()) it->second = 0;
        if (auto it = patterns.find(game); it != patterns.end()) it->second = 0;
    }
    SaveAndNotifyChanges(PlayerField::Puzzles, PlayerField::SpecialPatterns);
}

void Player::AddSpecialPattern(const std::string& game, std::int32_t count) {
    // No save is made here; it depends on the record raising Changed, to which AttachHandlers has
    // tied one.
    data->SpecialPatterns().AddSpecialPattern(game, count);
}

std::int32_t Player::GetSpecialPatterns(const std::string& game) const {
    return data->SpecialPatterns().GetSpecialPatterns(game);
}

// ---- daily prizes, events and other records -----------------------------------------------------

void Player::SetDailyGiftTime(std::int64_t nextTime) {
    data->DailyPrizes().GiftNextTime = nextTime;
    SaveAndNotifyChanges(PlayerField::DailyPrizes);
}

void Player::AddBonusWheelSpins() {
    data->DailyPrizes().AddBonusWheelSpins();
    data->Statistic().BonusWheelActivationDelay.Add(data->DailyPrizes().GetBonusWheelActivationDelay());
    SaveAndNotifyChanges(PlayerField::DailyPrizes, PlayerField::Statistic);
}

void Player::AddBonusWheelReward(std::int32_t coins, std::int32_t bingos) {
    SourceScope source(*this, std::string_view("bonus_wheel"));
    if (!hasData) return;
    // The spin is used up in the same save that stores its winnings. Each balance is raised before
    // its own analytics report, so the reports carry the new totals.
    data->DailyPrizes().Spins = engine::UncheckedSubtract(data->DailyPrizes().Spins, 1);
    data->SetCoins(engine::SaturatingAdd<std::int64_t>(data->Coins(), coins));
    Analytic::ItemAcquired("bonus_wheel", coins, "coins", data->Coins(), false, std::nullopt);
    data->SetBingo(engine::SaturatingAdd<std::int64_t>(data->Bingo(), bingos));
    Analytic::ItemAcquired("bonus_wheel", bingos, "bingo_chips", data->Bingo(), false, std::nullopt);
    std::vector<PlayerField> fields = TakeList();
    fields.push_back(PlayerField::Coins);
    fields.push_back(PlayerField::BingoChips);
    fields.push_back(PlayerField::DailyPrizes);
    SaveAndNotifyChanges(fields, false);
}

void Player::CompleteGameEvent(const GameEvent& gameEvent) {
    if (!hasData) return;
    std::optional<RewardItems> reward = data->Statistic().CompleteEventStep(gameEvent);
    // No reward means nothing more to do here, and no save is made.
    if (!reward) return;
    // The completed step is stored before the rewards are credited, each of which makes its own
    // save. A reward of 100 coins, no chips and 2 power-ups gives three saves: Statistic, Coins
    // and Powerups.
    SaveAndNotifyChanges(PlayerField::Statistic);
    if (reward->Coins > 0) AddCoins(reward->Coins, std::string("GameEvent"), false);
    if (reward->Bingos > 0) AddBingos(reward->Bingos, std::string("GameEvent"), false);
    if (reward->Powerups > 0)
        AddPowerups(reward->Powerups, PowerUpType::Undefined, std::string("GameEvent"), false);
}

void Player::CheckInactivityTime() {
    // Taken as a copy before the listeners run, because any save they cause moves the stored
    // activity time to now, and CheckDay would then see no gap.
    const engine::DateTime lastActivity = data->LastActivityDateUtc();
    InactivityTimeChecking.Invoke();
    if (data->DailyPrizes().CheckDay(lastActivity)) SaveAndNotifyChanges(PlayerField::DailyPrizes);
}

void Player::SetIsPublicAccount(bool isPublic) {
    data->PersonalData().SetIsPublic(isPublic);
    // This save also runs when the value is unchanged, a case in which the record's setter raises
    // nothing.
    SaveAndNotifyChanges(PlayerField::PersonalData);
}

std::int64_t Player::GetLaunchDayTime() const {
    return TimeUtility::ToUnixTime(data->Statistic().GetLaunchDayTime());
}
