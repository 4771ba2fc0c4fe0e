#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/JSONDataSerializer.h"
#include "engine/runtime/DateTime.h"
#include "player/IPlayerField.h"

// How many classic and VIP rooms have been released to the player, and when the last room of each
// track was released.
class GamesData : public IPlayerField<GamesData> {
public:
    // The invariant form of the release times.
    static constexpr const char* TIME_FORMAT = "dd.MM.yy HH:mm:ss";

    // Each write raises Changed only when the value differs.
    std::int32_t GamesCount() const { return gamesCount; }
    void SetGamesCount(std::int32_t value);
    // Empty when never set.
    std::string LastGameUtcTime() const { return lastGameUtcTime.value_or(""); }
    void SetLastGameUtcTime(std::optional<std::string> value);
    std::int32_t GamesCountVIP() const { return gamesCountVIP; }
    void SetGamesCountVIP(std::int32_t value);
    std::string LastGameUtcTimeVIP() const { return lastGameUtcTimeVIP.value_or(""); }
    void SetLastGameUtcTimeVIP(std::optional<std::string> value);

    // Adds to the count (no Changed of its own) and sets the release time.
    void AddGamesCount(std::int32_t valueToAdd, engine::DateTime time);
    void AddGamesVIPCount(std::int32_t gamesVipCount, engine::DateTime time);
    void SetLastGameUtcDateTime(engine::DateTime dateTime);
    void SetLastGameUtcDateTimeVIP(engine::DateTime dateTime);
    // The parsed release time (kind Utc); text that is empty or not of TIME_FORMAT throws
    // engine::FormatException.
    engine::DateTime GetLastGameUtcDateTime() const;
    engine::DateTime GetLastGameUtcDateTimeVIP() const;

    // Copies the counts and the texts; the next read parses the copied texts.
    void SetValues(const GamesData& source) override;

private:
    std::int32_t gamesCount = 0;
    std::optional<std::string> lastGameUtcTime;
    std::int32_t gamesCountVIP = 0;
    std::optional<std::string> lastGameUtcTimeVIP;
    mutable std::optional<engine::DateTime> lastGameUtcDateTime;
    mutable std::optional<engine::DateTime> lastGameUtcDateTimeVIP;
};

void to_json(Json& json, const GamesData& gamesData);
void from_json(const Json& json, GamesData& gamesData);
