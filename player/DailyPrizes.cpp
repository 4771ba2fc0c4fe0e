/*
 * Keeps the player's daily timing: the streak of local days, the moment of the last spin grant,
 * and the times of sent and claimed gifts. Instants are stored in UTC and turned into local time
 * where calendar days matter. The size of a spin grant comes from the streak start, so CheckDay
 * has to run before AddBonusWheelSpins for a broken streak to count. Both of those change state
 * without calling OnChanged, so their caller has to see to saving.
 */
#include "player/DailyPrizes.h"

#include <stdexcept>

#include "backend/TimeManager.h"
#include "core/config/DailyPrizeConfig.h"
#include "player/PlayerJson.h"

void DailyPrizes::SetLastClaimGameGiftTime(std::int64_t value) {
    // An equal value returns early, so from_json raises a change through this setter only when the
    // stored time differs from the current one.
    if (lastClaimGameGiftTime == value) return;
    lastClaimGameGiftTime = value;
    OnChanged();
}

void DailyPrizes::SetLastClaimVIPGiftTime(std::int64_t value) {
    if (lastClaimVIPGiftTime == value) return;
    lastClaimVIPGiftTime = value;
    OnChanged();
}

bool DailyPrizes::CheckDay(engine::DateTime lastActivityDateUtc) {
    engine::DateTime lastActivityDay = lastActivityDateUtc.ToLocalTime().Date();
    // Last activity on Monday at 23:00 gives Monday's date, and two days on is Wednesday 00:00.
    // Any time on Tuesday keeps the streak; from just after midnight on Wednesday it restarts.
    if (lastActivityDay.AddDays(2) < TimeManager::LocalTime()) {
        StartTrackingDateUtc = TimeManager::UtcTime();
        return true;
    }
    return false;
}

std::int32_t DailyPrizes::GetDayInRow() const {
    // Both ends are cut to local midnight, so the count follows calendar days and not 24-hour
    // spans: a start on Monday at 23:00 makes Tuesday at 01:00 day 2.
    engine::DateTime today = TimeManager::LocalTime().Date();
    engine::DateTime start = StartTrackingDateUtc.ToLocalTime().Date();
    return (today - start).Days() + 1;
}

engine::TimeSpan DailyPrizes::GetRemainingTime(const DailyPrizeConfig& config) const {
    // With a delay of 3600 seconds and a grant 20 minutes ago, 40 minutes remain. After the hour
    // the difference turns negative and is returned as zero.
    engine::TimeSpan remaining =
        lastRewardDateUtc.AddSeconds(config.DailyPrizeDelay) - TimeManager::UtcTime();
    return remaining > engine::TimeSpan::Zero ? remaining : engine::TimeSpan::Zero;
}

void DailyPrizes::AddBonusWheelSpins() {
    // New spins are added to unused ones. For a streak begun on Monday, Thursday is day 4 and adds
    // 1, Friday is day 5 and adds 2.
    Spins += GetDayInRow() > 4 ? 2 : 1;
    lastRewardDateUtc = TimeManager::UtcTime();
}

double DailyPrizes::GetBonusWheelActivationDelay() const {
    engine::DateTime local = lastRewardDateUtc.ToLocalTime();
    // The result depends on the grant time alone, not on the current time: a grant at 22:30 gives
    // 5400 seconds on a day without a clock change.
    return (local.Date().AddDays(1) - local).TotalSeconds();
}

void DailyPrizes::ClearBonusWheelTime() {
    const engine::TimeSpan week = engine::TimeSpan::FromDays(7);
    // A date within the first week of the calendar can't go back 7 days without falling below tick
    // 0, so it becomes tick 0 and keeps its kind.
    lastRewardDateUtc = lastRewardDateUtc.Ticks() > week.Ticks()
                            ? lastRewardDateUtc - week
                            : engine::DateTime(0, lastRewardDateUtc.Kind());
    OnChanged();
}

void DailyPrizes::UpdateClaimGiftsTime(const std::vector<ClaimedGift>* bingoGifts,
                                       const std::vector<ClaimedGift>* powerupsGifts, std::int64_t time) {
    if (bingoGifts) {
        // Sending a gift back counts as a gift sent to that friend, so it stamps the same map that
        // UpdateSendGifts writes.
        for (const auto& gift : *bingoGifts)
            if (gift.SendBack) sentBingosGifts[gift.SenderId] = time;
        lastClaimBingosGiftsTime = time;
    }
    if (powerupsGifts) {
        for (const auto& gift : *powerupsGifts)
            if (gift.SendBack) sentPowerupsGifts[gift.SenderId] = time;
        lastClaimPowerupsGiftsTime = time;
    }
    OnChanged();
}

void DailyPrizes::UpdateSendGifts(const std::vector<std::string>& selectedFriends, std::int64_t time,
                                  GiftMode giftMode) {
    std::map<std::string, std::int64_t>* sent = nullptr;
    switch (giftMode) {
        case GiftMode::Bingos:
            sent = &sentBingosGifts;
            break;
        case GiftMode::Powerups:
            sent = &sentPowerupsGifts;
            break;
        default:
            throw std::out_of_range(
                "Specified argument was out of the range of valid values. (Parameter 'giftMode')");
    }
    // A friend already in the map gets the new time in place of the old one; friends not selected
    // keep theirs.
    for (const auto& friendId : selectedFriends) (*sent)[friendId] = time;
    OnChanged();
}

void DailyPrizes::SetValues(const DailyPrizes& source) {
    // Fields are copied directly because the game and VIP gift setters would each raise a change
    // while the copy is half done. This way listeners hear once, after the last field.
    Spins = source.Spins;
    StartTrackingDateUtc = source.StartTrackingDateUtc;
    GiftNextTime = source.GiftNextTime;
    lastRewardDateUtc = source.lastRewardDateUtc;
    sentBingosGifts = source.sentBingosGifts;
    sentPowerupsGifts = source.sentPowerupsGifts;
    lastClaimBingosGiftsTime = source.lastClaimBingosGiftsTime;
    lastClaimPowerupsGiftsTime = source.lastClaimPowerupsGiftsTime;
    lastClaimGameGiftTime = source.lastClaimGameGiftTime;
    lastClaimVIPGiftTime = source.lastClaimVIPGiftTime;
    OnChanged();
}

void to_json(Json& json, const DailyPrizes& dailyPrizes) {
    json = Json::object();
    JsonIO::WriteMember(json, "Spins", dailyPrizes.Spins);
    PlayerJson::WriteDate(json, "StartTrackingDateUtc", dailyPrizes.StartTrackingDateUtc);
    JsonIO::WriteMember(json, "GiftNextTime", dailyPrizes.GiftNextTime);
    PlayerJson::WriteDate(json, "LastRewardDateUtc", dailyPrizes.LastRewardDateUtc());
    JsonIO::WriteMember(json, "SentBingosGifts", dailyPrizes.SentBingosGifts());
    JsonIO::WriteMember(json, "SentPowerupsGifts", dailyPrizes.SentPowerupsGifts());
    JsonIO::WriteMember(json, "LastClaimBingosGiftsTime", dailyPrizes.LastClaimBingosGiftsTime());
    JsonIO::WriteMember(json, "LastClaimPowerupsGiftsTime", dailyPrizes.LastClaimPowerupsGiftsTime());
    JsonIO::WriteMember(json, "LastClaimGameGiftTime", dailyPrizes.LastClaimGameGiftTime());
    JsonIO::WriteMember(json, "LastClaimVIPGiftTime", dailyPrizes.LastClaimVIPGiftTime());
}

void from_json(const Json& json, DailyPrizes& dailyPrizes) {
    if (!JsonIO::BeginRecord(json, "DailyPrizes")) return;
    JsonIO::ReadMember(json, "Spins", dailyPrizes.Spins);
    PlayerJson::ReadDate(json, "StartTrackingDateUtc", dailyPrizes.StartTrackingDateUtc);
    JsonIO::ReadMember(json, "GiftNextTime", dailyPrizes.GiftNextTime);
    // Private members go through a local that starts with the current value, so a read that leaves
    // the local alone writes back what was there.
    engine::DateTime lastReward = dailyPrizes.LastRewardDateUtc();
    PlayerJson::ReadDate(json, "LastRewardDateUtc", lastReward);
    dailyPrizes.SetLastRewardDateUtc(lastReward);
    auto sentBingos = dailyPrizes.SentBingosGifts();
    JsonIO::ReadMember(json, "SentBingosGifts", sentBingos);
    dailyPrizes.SetSentBingosGifts(std::move(sentBingos));
    auto sentPowerups = dailyPrizes.SentPowerupsGifts();
    JsonIO::ReadMember(json, "SentPowerupsGifts", sentPowerups);
    dailyPrizes.SetSentPowerupsGifts(std::move(sentPowerups));
    std::int64_t time = dailyPrizes.LastClaimBingosGiftsTime();
    JsonIO::ReadMember(json, "LastClaimBingosGiftsTime", time);
    dailyPrizes.SetLastClaimBingosGiftsTime(time);
    // The shared local is reloaded before each read; otherwise the previous field's time could end
    // up in this one.
    time = dailyPrizes.LastClaimPowerupsGiftsTime();
    JsonIO::ReadMember(json, "LastClaimPowerupsGiftsTime", time);
    dailyPrizes.SetLastClaimPowerupsGiftsTime(time);
    time = dailyPrizes.LastClaimGameGiftTime();
    JsonIO::ReadMember(json, "LastClaimGameGiftTime", time);
    dailyPrizes.SetLastClaimGameGiftTime(time);
    time = dailyPrizes.LastClaimVIPGiftTime();
    JsonIO::ReadMember(json, "LastClaimVIPGiftTime", time);
    dailyPrizes.SetLastClaimVIPGiftTime(time);
    // A new stored field has to be added to this list, to the reads above, to to_json and to
    // SetValues.
    JsonIO::CheckMembers(json, "DailyPrizes",
                         {"Spins", "StartTrackingDateUtc", "GiftNextTime", "LastRewardDateUtc",
                          "SentBingosGifts", "SentPowerupsGifts", "LastClaimBingosGiftsTime",
                          "LastClaimPowerupsGiftsTime", "LastClaimGameGiftTime", "LastClaimVIPGiftTime"});
}
