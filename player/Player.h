#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "core/config/PowerUpType.h"
#include "core/config/TagConfigProvider.h"
#include "core/config/XPMode.h"
#include "engine/Event.h"
#include "player/PlayerData.h"
#include "player/PlayerField.h"
#include "player/PlayerStorage.h"

class BingoConfig;
class BingoGameConfig;
class GameFlow;
class LevelsConfig;
class PlayerConfig;
class PlayerTexturesCache;
class PowerupsConfig;
class Price;
class RoomsConfig;
struct GameEvent;
struct ImagesConfiguration;

// One saved change of a balance (coins, bingo chips, keys, extra times or one kind of power-up): the
// balance's name ("coins", "bingo_chips", "keys", "extra_times", "power_ups:WildCell" ...), the change,
// the value after it and the source the operation named ("unnamed" when it named none). The texts
// live as long as the raise.
struct BalanceChange {
    std::string_view balance;
    std::int64_t change = 0;
    std::int64_t value = 0;
    std::string_view source;
};

// The one local player: balances, power-ups, experience on two tracks, puzzles and special patterns
// per room, and the entity records. Every change is saved at once, field by field, raises the data
// version and is announced by EntitiesChanged. Main thread only.
//
// The profile has no data until Initialize: before that, coin additions are held back and credited
// at its end, other changes are dropped and reads answer a fresh profile.
class Player : public Singleton<Player>, public IPlayerData, public IFirstLaunchDayTimeProvider {
public:
    using PlayerField = ::PlayerField;
    using PlayerData = ::PlayerData;

    // Raised after each save with the saved fields; isExternalChanges only when server data was applied.
    // The list is reused after the call: handlers read it during the call and keep no reference.
    engine::Event<const std::vector<PlayerField>&, bool> EntitiesChanged;
    engine::Event<> InactivityTimeChecking;
    // Raised after each save that changed a balance, once per balance, before EntitiesChanged: every
    // grant and spend, whichever operation made it, so the balances can be accounted for.
    engine::Event<const BalanceChange&> BalanceChanged;
    // The active track; set by the VIP mode and by the game loader. Never saved.
    XPMode ExperienceMode = XPMode::Classic;

    Player();

    bool IsInitialized() const { return isInitialized; }
    // The avatar and frame pictures, a component on the player's own object (made on first use).
    PlayerTexturesCache* TexturesCache();
    bool HasData() const { return hasData; }

    // ---- life cycle ----
    // Once at start-up. A first run creates the profile from the player configuration, later runs
    // reload it. remoteConfig tells that a downloaded or cached configuration was loaded.
    void Initialize(const BingoConfig& config, bool remoteConfig);
    // The start balances again from a newly loaded configuration (a player who has not played yet).
    void UpdateStartBalance(const BingoConfig& config);
    // Applies the server's profile; one save of all fields, reported as external.
    void SetValues(IPlayerData& playerData);
    // A deep snapshot: changing it never changes the live profile.
    std::unique_ptr<PlayerData> ToData() const;
    // A fresh default record from the player configuration (start balances, spins and power-ups, a
    // generated guest name and avatar); the live profile is not touched.
    std::unique_ptr<PlayerData> CreateNewPlayerData();
    // Released-room counts derived from the classic level.
    void CalculateGamesDataFromExperience();
    // The per-room pattern counts and puzzle masks of the catalogue's rooms.
    void ReloadGames(const GameFlow& gameFlow);

    // ---- IPlayerData: writes save and notify ----
    ::SpecialPatterns& SpecialPatterns() override { return data->SpecialPatterns(); }
    ::PersonalData& PersonalData() override { return data->PersonalData(); }
    const std::optional<::FacebookData>& FacebookData() const override { return data->FacebookData(); }
    // Nothing happens when the new record equals the stored one.
    void SetFacebookData(std::optional<::FacebookData> value) override;
    bool ConnectedToFacebook() const override { return data->ConnectedToFacebook(); }
    // Disconnecting first brings back the guest avatar and name.
    void SetConnectedToFacebook(bool value) override;
    std::int64_t Bingo() const override { return data->Bingo(); }
    // Negative values store 0.
    void SetBingo(std::int64_t value) override;
    std::int64_t Coins() const override { return data->Coins(); }
    void SetCoins(std::int64_t value) override;
    std::int64_t Keys() const override { return data->Keys(); }
    void SetKeys(std::int64_t value) override;
    std::int64_t ExtraTimes() const override { return data->ExtraTimes(); }
    void SetExtraTimes(std::int64_t value) override;
    ::Experience& Experience() override { return data->Experience(); }
    std::int32_t GameSpeed() const override { return data->GameSpeed(); }
    void SetGameSpeed(std::int32_t value) override;
    const std::map<std::string, std::int32_t>& Puzzles() const override { return data->Puzzles(); }
    void SetPuzzles(std::map<std::string, std::int32_t> value) override;
    ::DailyPrizes& DailyPrizes() override { return data->DailyPrizes(); }
    std::uint64_t DataVersion() const override { return data->DataVersion(); }
    // Stores the value as given.
    void SetDataVersion(std::uint64_t value) override;
    engine::DateTime LastActivityDateUtc() const override { return data->LastActivityDateUtc(); }
    void SetLastActivityDateUtc(engine::DateTime value) override;
    std::uint64_t FileVersion() const override { return data->FileVersion(); }
    void SetFileVersion(std::uint64_t value) override;
    PlayerStatistic& Statistic() override { return data->Statistic(); }
    PurchasesStatistic& Purchases() override { return data->Purchases(); }
    std::int32_t PowerupsCount() const override { return data->PowerupsCount(); }
    std::int32_t GetPowerupsCount(PowerUpType type) const override { return data->GetPowerupsCount(type); }
    void SetPowerupsCount(PowerUpType type, std::int32_t count) override;
    ::GamesData& GamesData() override { return data->GamesData(); }
    // Replaces the record's values; nothing is saved.
    void SetGamesData(const ::GamesData& value);
    const std::optional<DailyTasksData>& DailyTasks() const override { return data->DailyTasks(); }
    // Ignored while no profile data exists.
    void SetDailyTasks(std::optional<DailyTasksData> value) override;

    // ---- balances ----
    // The largest 64-bit value while in the VIP club.
    std::int64_t ExtraTimesOrVIPInfinity() const;
    // A source text reports the gain to analytics; none reports nothing.
    void AddCoins(std::int64_t count, const std::optional<std::string>& source, bool realMoney);
    void AddBingos(std::int64_t count, const std::optional<std::string>& source, bool realMoney);
    // These two also ask the backend to send the changes.
    void AddKeys(std::int64_t count, const std::optional<std::string>& source, bool realMoney);
    void AddExtraTimes(std::int64_t count, const std::optional<std::string>& source, bool realMoney);
    void CoinsBought(std::int32_t count, bool realMoney);
    void BingoBought(std::int32_t count, bool realMoney);
    // Coins or bingo chips that reach the price; false for any other kind.
    bool CheckUserEntitiesCount(const Price& price) const;
    // Takes the price (not tested against the balance here).
    void ConfirmPrice(const Price& price, const std::optional<std::string>& product,
                      std::int32_t amountOfProducts, const std::string& purchaseId);
    bool UnlockGame(const std::string& gameName, std::int32_t keysCountToUnlock);

    // ---- power-ups ----
    // Undefined adds that many power-ups of random kinds.
    void AddPowerups(std::int32_t count, PowerUpType type, const std::optional<std::string>& source,
                     bool realMoney);
    void PowerUpBought(std::int32_t count, PowerUpType type, bool realMoney);
    // One less, with no floor at 0.
    void RemoveUsedPowerUp(PowerUpType type);
    const std::map<PowerUpType, std::int32_t>& Powerups() const { return data->Powerups(); }
    bool HasLittlePowerupsCount() const;

    // ---- levels, on the track ExperienceMode selects ----
    std::int32_t Level() const;
    std::int64_t Xp() const;
    float LevelProgress() const;
    // True when at least one level was gained.
    bool AddXp(std::int64_t value);
    float GetTimeBetweenCalls() const;

    // ---- puzzles and patterns ----
    void AddPartPuzzle(std::int32_t mask, const std::string& portalName);
    void SetPuzzlesForGame(const std::string& gameName, std::int32_t count);
    std::int32_t GetPuzzlesValue(const std::string& game) const;
    std::int32_t GetPuzzlesCount(const std::string& game) const;
    bool HasCompletePuzzle(const std::string& gameName, std::int32_t ignorePuzzleParts) const;
    // A random part in neither the mask nor additionalPuzzles; -1 when none is missing.
    std::int32_t GetRandomMissingPuzzlePart(const std::string& portalName, std::int32_t additionalPuzzles);
    // Rooms present keep an entry of 0; absent rooms are not added.
    void ClearProgressForGames(const std::vector<std::string>& games);
    void AddSpecialPattern(const std::string& game, std::int32_t count);
    std::int32_t GetSpecialPatterns(const std::string& game) const;

    // ---- daily prizes, events and other records ----
    void SetDailyGiftTime(std::int64_t nextTime);
    void AddBonusWheelSpins();
    void AddBonusWheelReward(std::int32_t coins, std::int32_t bingos);
    void CompleteGameEvent(const GameEvent& gameEvent);
    void CheckInactivityTime();
    void SetIsPublicAccount(bool isPublic);
    bool InVIPClub() const { return data->Purchases().InVIPClub; }
    // Unix seconds of the first launch.
    std::int64_t GetLaunchDayTime() const override;

private:
    // One save: the version raised, the activity stamped, the fields written in one transaction, the
    // event raised.
    void SaveAndNotifyChanges(PlayerField field);
    void SaveAndNotifyChanges(PlayerField first, PlayerField second);
    void SaveAndNotifyChanges(std::vector<PlayerField>& fields, bool isExternalChanges);
    std::vector<PlayerField> TakeList();
    void ReturnList(std::vector<PlayerField>& list);

    void CreateNewProfile();
    void ReloadProfile();
    void SetStartBalance(PlayerData& target, const PlayerConfig& userConfig, const RoomsConfig& rooms);
    void AttachHandlers();
    void AddPowerups(std::int32_t count, PowerUpType type, bool logEvent, bool realMoney,
                     const std::optional<std::string>& source);
    const LevelsConfig& Levels() const;
    // Compares the balances with those of the last save and announces each difference.
    void ReportBalanceChanges();

    // The balances as last saved (or read), for BalanceChanged.
    struct SavedBalances {
        std::int64_t coins = 0, bingo = 0, keys = 0, extraTimes = 0;
        std::array<std::int64_t, 8> powerups{};
    };
    SavedBalances savedBalances;
    // The source of the operation now saving, for BalanceChanged; empty outside one.
    std::string_view changeSource;
    class SourceScope;

    std::vector<PlayerField> allFields;
    std::int64_t coinsToAdd = 0;
    std::shared_ptr<::BingoGameConfig> gameConfig;
    std::shared_ptr<::LevelsConfig> levelsConfig;
    std::unique_ptr<PlayerData> data;
    std::shared_ptr<::RoomsConfig> roomsConfig;
    std::shared_ptr<::PlayerConfig> userConfig;
    std::shared_ptr<::ImagesConfiguration> imagesConfiguration;
    std::shared_ptr<::PowerupsConfig> powerupsConfig;
    PlayerStorage storage;
    bool ignoreChanges = false;
    bool isInitialized = false;
    bool hasData = false;
    std::vector<std::int32_t> missingPuzzles;
    std::vector<std::vector<PlayerField>> listsCache;
    std::vector<engine::Subscription> recordHandlers;
};
