/*
 * Keeps a room count and a last release time for each of two tracks, classic and VIP. A release
 * time has two forms: the text, which goes to JSON, and a DateTime cached beside it. Setting a
 * DateTime fills both forms, while a getter that finds no cached value parses the text and keeps
 * the result.
 */
#include "player/GamesData.h"

#include "engine/runtime/Convert.h"

namespace {

engine::DateTime ParseReleaseTime(const std::optional<std::string>& text) {
    // The text carries no zone, so the parsed time is labelled UTC without shifting it: 18:30:00
    // in the text means 18:30 UTC.
    return engine::DateTime::SpecifyKind(
        engine::DateTime::ParseExact(text.value_or(""), GamesData::TIME_FORMAT), engine::DateTimeKind::Utc);
}

}  // namespace

void GamesData::SetGamesCount(std::int32_t value) {
    if (gamesCount == value) return;
    gamesCount = value;
    OnChanged();
}

void GamesData::SetLastGameUtcTime(std::optional<std::string> value) {
    if (lastGameUtcTime == value) return;
    lastGameUtcTime = std::move(value);
    OnChanged();
}

void GamesData::SetGamesCountVIP(std::int32_t value) {
    if (gamesCountVIP == value) return;
    gamesCountVIP = value;
    OnChanged();
}

void GamesData::SetLastGameUtcTimeVIP(std::optional<std::string> value) {
    if (lastGameUtcTimeVIP == value) return;
    lastGameUtcTimeVIP = std::move(value);
    OnChanged();
}

void GamesData::AddGamesCount(std::int32_t valueToAdd, engine::DateTime time) {
    // The count is stored first, so a change raised by the time setter already shows the new
    // count.
    gamesCount = engine::UncheckedAdd(gamesCount, valueToAdd);
    SetLastGameUtcDateTime(time);
}

void GamesData::AddGamesVIPCount(std::int32_t gamesVipCount, engine::DateTime time) {
    gamesCountVIP = engine::UncheckedAdd(gamesCountVIP, gamesVipCount);
    SetLastGameUtcDateTimeVIP(time);
}

void GamesData::SetLastGameUtcDateTime(engine::DateTime dateTime) {
    // The time must already be UTC, as nothing converts it here. The cache keeps fractions of a
    // second that the text drops.
    lastGameUtcDateTime = dateTime;
    SetLastGameUtcTime(dateTime.ToString(TIME_FORMAT));
}

void GamesData::SetLastGameUtcDateTimeVIP(engine::DateTime dateTime) {
    lastGameUtcDateTimeVIP = dateTime;
    SetLastGameUtcTimeVIP(dateTime.ToString(TIME_FORMAT));
}

engine::DateTime GamesData::GetLastGameUtcDateTime() const {
    // If parsing throws, the cache stays empty and the next call parses again.
    if (!lastGameUtcDateTime) lastGameUtcDateTime = ParseReleaseTime(lastGameUtcTime);
    return *lastGameUtcDateTime;
}

engine::DateTime GamesData::GetLastGameUtcDateTimeVIP() const {
    if (!lastGameUtcDateTimeVIP) lastGameUtcDateTimeVIP = ParseReleaseTime(lastGameUtcTimeVIP);
    return *lastGameUtcDateTimeVIP;
}

void GamesData::SetValues(const GamesData& source) {
    gamesCount = source.gamesCount;
    lastGameUtcTime = source.lastGameUtcTime;
    gamesCountVIP = source.gamesCountVIP;
    lastGameUtcTimeVIP = source.lastGameUtcTimeVIP;
    // Without these resets the getters would go on returning times cached before the copy.
    lastGameUtcDateTime.reset();
    lastGameUtcDateTimeVIP.reset();
    OnChanged();
}

void to_json(Json& json, const GamesData& gamesData) {
    json = Json::object();
    JsonIO::WriteMember(json, "GamesCount", gamesData.GamesCount());
    // A time never set and one set to empty text look the same here, and both are left out of the
    // JSON.
    if (!gamesData.LastGameUtcTime().empty())
        JsonIO::WriteMember(json, "LastGameUtcTime", gamesData.LastGameUtcTime());
    JsonIO::WriteMember(json, "GamesCountVIP", gamesData.GamesCountVIP());
    if (!gamesData.LastGameUtcTimeVIP().empty())
        JsonIO::WriteMember(json, "LastGameUtcTimeVIP", gamesData.LastGameUtcTimeVIP());
}

void from_json(const Json& json, GamesData& gamesData) {
    if (!JsonIO::BeginRecord(json, "GamesData")) return;
    std::int32_t count = gamesData.GamesCount();
    JsonIO::ReadMember(json, "GamesCount", count);
    gamesData.SetGamesCount(count);
    // Starts empty, not with the current text, so the setter runs only when the read yields a
    // time.
    std::optional<std::string> time;
    JsonIO::ReadMember(json, "LastGameUtcTime", time);
    if (time) gamesData.SetLastGameUtcTime(std::move(time));
    count = gamesData.GamesCountVIP();
    JsonIO::ReadMember(json, "GamesCountVIP", count);
    gamesData.SetGamesCountVIP(count);
    std::optional<std::string> timeVIP;
    JsonIO::ReadMember(json, "LastGameUtcTimeVIP", timeVIP);
    if (timeVIP) gamesData.SetLastGameUtcTimeVIP(std::move(timeVIP));
    JsonIO::CheckMembers(json, "GamesData",
                         {"GamesCount", "LastGameUtcTime", "GamesCountVIP", "LastGameUtcTimeVIP"});
}
