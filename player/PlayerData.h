/*
 * Holds the profile in memory behind the IPlayerData interface. Plain values go through getters
 * and setters that store what they are given, without range checks or change events. Nested
 * records such as the statistic are handed out as mutable references and edited in place, so this
 * class does not see those edits. A snapshot is taken by copy construction.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "player/IPlayerData.h"

// The profile's data, and the snapshot record of it: plain stores, no saving. Copies are deep: a copy
// shares no list, map or record with its source.
class PlayerData : public IPlayerData {
public:
    PlayerData() = default;
    // Memberwise, so it relies on each member's own copy constructor; the one of PlayerStatistic
    // builds a separate SmartOfferState and subscription. Declaring it also suppresses the
    // implicit move constructor, so moving a PlayerData copies it.
    PlayerData(const PlayerData&) = default;
    // A filled object cannot be overwritten as a whole; its parts have to be set one by one.
    PlayerData& operator=(const PlayerData&) = delete;

    ::SpecialPatterns& SpecialPatterns() override { return specialPatterns; }
    ::PersonalData& PersonalData() override { return personalData; }
    // The leading :: names the type, because the member function of the same name hides it inside
    // the class.
    const std::optional<::FacebookData>& FacebookData() const override { return facebookData; }
    void SetFacebookData(std::optional<::FacebookData> value) override { facebookData = std::move(value); }
    bool ConnectedToFacebook() const override { return connectedToFacebook; }
    void SetConnectedToFacebook(bool value) override { connectedToFacebook = value; }
    std::int64_t Bingo() const override { return bingo; }
    void SetBingo(std::int64_t value) override { bingo = value; }
    std::int64_t Coins() const override { return coins; }
    void SetCoins(std::int64_t value) override { coins = value; }
    std::int64_t Keys() const override { return keys; }
    void SetKeys(std::int64_t value) override { keys = value; }
    std::int64_t ExtraTimes() const override { return extraTimes; }
    void SetExtraTimes(std::int64_t value) override { extraTimes = value; }
    ::Experience& Experience() override { return experience; }
    std::int32_t GameSpeed() const override { return gameSpeed; }
    void SetGameSpeed(std::int32_t value) override { gameSpeed = value; }
    const std::map<std::string, std::int32_t>& Puzzles() const override { return puzzles; }
    void SetPuzzles(std::map<std::string, std::int32_t> value) override { puzzles = std::move(value); }
    std::map<std::string, std::int32_t>& MutablePuzzles() { return puzzles; }
    ::DailyPrizes& DailyPrizes() override { return dailyPrizes; }
    std::uint64_t DataVersion() const override { return dataVersion; }
    void SetDataVersion(std::uint64_t value) override { dataVersion = value; }
    engine::DateTime LastActivityDateUtc() const override { return lastActivityDateUtc; }
    void SetLastActivityDateUtc(engine::DateTime value) override { lastActivityDateUtc = value; }
    std::uint64_t FileVersion() const override { return fileVersion; }
    void SetFileVersion(std::uint64_t value) override { fileVersion = value; }
    PlayerStatistic& Statistic() override { return statistic; }
    PurchasesStatistic& Purchases() override { return purchases; }
    std::int32_t PowerupsCount() const override;
    std::int32_t GetPowerupsCount(PowerUpType type) const override;
    // Replaces the count rather than adding to it; a count of zero stays in the map as an entry.
    void SetPowerupsCount(PowerUpType type, std::int32_t count) override { powerups[type] = count; }
    ::GamesData& GamesData() override { return gamesData; }
    const std::optional<DailyTasksData>& DailyTasks() const override { return dailyTasks; }
    void SetDailyTasks(std::optional<DailyTasksData> value) override { dailyTasks = std::move(value); }

    // Power-up kind -> count.
    std::map<PowerUpType, std::int32_t>& Powerups() { return powerups; }
    const std::map<PowerUpType, std::int32_t>& Powerups() const { return powerups; }
    // ORs the mask into the room's entry (or stores it when the room has none).
    void AddPartPuzzle(std::int32_t mask, const std::string& room) { puzzles[room] |= mask; }

private:
    std::int64_t bingo = 0;
    std::int64_t coins = 0;
    std::int64_t keys = 0;
    std::int64_t extraTimes = 0;
    bool connectedToFacebook = false;
    ::Experience experience;
    ::DailyPrizes dailyPrizes;
    std::uint64_t dataVersion = 0;
    engine::DateTime lastActivityDateUtc;
    std::uint64_t fileVersion = 0;
    // Starts as a default record, not as nullopt, so a new profile already has one; dailyTasks
    // below starts as nullopt.
    std::optional<::FacebookData> facebookData = ::FacebookData{};
    std::int32_t gameSpeed = 0;
    // Room -> bit mask. AddPartPuzzle may repeat a part: 1 then 4 gives 5, and 4 again leaves 5.
    std::map<std::string, std::int32_t> puzzles;
    ::SpecialPatterns specialPatterns;
    ::PersonalData personalData;
    std::map<PowerUpType, std::int32_t> powerups;
    PlayerStatistic statistic;
    PurchasesStatistic purchases;
    ::GamesData gamesData;
    std::optional<DailyTasksData> dailyTasks;
};
