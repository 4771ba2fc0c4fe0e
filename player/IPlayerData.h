#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/JSONDataSerializer.h"
#include "core/config/PowerUpType.h"
#include "engine/runtime/DateTime.h"
#include "player/DailyPrizes.h"
#include "player/DailyTasksData.h"
#include "player/Experience.h"
#include "player/FacebookData.h"
#include "player/GamesData.h"
#include "player/PersonalData.h"
#include "player/PlayerStatistic.h"
#include "player/PurchasesStatistic.h"
#include "player/SpecialPatterns.h"

// The synchronisable state of a player: the live profile, its snapshot, or another player's data
// read from the backend. On the snapshot writes are plain stores; on the live profile each write saves
// its field and raises the change event.
class IPlayerData {
public:
    virtual ~IPlayerData() = default;

    virtual ::SpecialPatterns& SpecialPatterns() = 0;
    virtual ::PersonalData& PersonalData() = 0;
    // None when the profile has no Facebook record.
    virtual const std::optional<::FacebookData>& FacebookData() const = 0;
    virtual void SetFacebookData(std::optional<::FacebookData> value) = 0;
    virtual bool ConnectedToFacebook() const = 0;
    virtual void SetConnectedToFacebook(bool value) = 0;
    virtual std::int64_t Bingo() const = 0;
    virtual void SetBingo(std::int64_t value) = 0;
    virtual std::int64_t Coins() const = 0;
    virtual void SetCoins(std::int64_t value) = 0;
    virtual std::int64_t Keys() const = 0;
    virtual void SetKeys(std::int64_t value) = 0;
    virtual std::int64_t ExtraTimes() const = 0;
    virtual void SetExtraTimes(std::int64_t value) = 0;
    virtual ::Experience& Experience() = 0;
    // 1-based speed level.
    virtual std::int32_t GameSpeed() const = 0;
    virtual void SetGameSpeed(std::int32_t value) = 0;
    // Room name -> 12-bit puzzle mask.
    virtual const std::map<std::string, std::int32_t>& Puzzles() const = 0;
    virtual void SetPuzzles(std::map<std::string, std::int32_t> value) = 0;
    virtual ::DailyPrizes& DailyPrizes() = 0;
    virtual std::uint64_t DataVersion() const = 0;
    virtual void SetDataVersion(std::uint64_t value) = 0;
    virtual engine::DateTime LastActivityDateUtc() const = 0;
    virtual void SetLastActivityDateUtc(engine::DateTime value) = 0;
    virtual std::uint64_t FileVersion() const = 0;
    virtual void SetFileVersion(std::uint64_t value) = 0;
    virtual PlayerStatistic& Statistic() = 0;
    virtual PurchasesStatistic& Purchases() = 0;
    // The sum of all power-up counts.
    virtual std::int32_t PowerupsCount() const = 0;
    // 0 for a kind without an entry.
    virtual std::int32_t GetPowerupsCount(PowerUpType type) const = 0;
    virtual void SetPowerupsCount(PowerUpType type, std::int32_t count) = 0;
    virtual ::GamesData& GamesData() = 0;
    // None until set.
    virtual const std::optional<DailyTasksData>& DailyTasks() const = 0;
    virtual void SetDailyTasks(std::optional<DailyTasksData> value) = 0;
};
