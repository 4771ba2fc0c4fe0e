#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "engine/runtime/DateTime.h"
#include "engine/runtime/TimeSpan.h"
#include "player/IPlayerField.h"

class DailyPrizeConfig;

// The kind of a gift.
enum class GiftMode : std::int32_t { Bingos = 0, Powerups = 1 };
BINGO_JSON_ENUM(GiftMode, Bingos, Powerups)

// What the gift bookkeeping reads of a claimed gift.
struct ClaimedGift {
    // The backend id of the friend who sent it.
    std::string SenderId;
    // The player sends one back.
    bool SendBack = false;
};

// The gift bookkeeping the social features read and change.
class IGiftsData {
public:
    virtual ~IGiftsData() = default;
    // Friend id -> Unix seconds of the last gift of that kind sent to the friend.
    virtual const std::map<std::string, std::int64_t>& SentBingosGifts() const = 0;
    virtual void SetSentBingosGifts(std::map<std::string, std::int64_t> value) = 0;
    virtual const std::map<std::string, std::int64_t>& SentPowerupsGifts() const = 0;
    virtual void SetSentPowerupsGifts(std::map<std::string, std::int64_t> value) = 0;
    virtual std::int64_t LastClaimBingosGiftsTime() const = 0;
    virtual void SetLastClaimBingosGiftsTime(std::int64_t value) = 0;
    virtual std::int64_t LastClaimPowerupsGiftsTime() const = 0;
    virtual void SetLastClaimPowerupsGiftsTime(std::int64_t value) = 0;
    virtual std::int64_t LastClaimGameGiftTime() const = 0;
    virtual void SetLastClaimGameGiftTime(std::int64_t value) = 0;
    virtual std::int64_t LastClaimVIPGiftTime() const = 0;
    virtual void SetLastClaimVIPGiftTime(std::int64_t value) = 0;
    // Null lists were not claimed; an empty list still stamps its kind's claim time.
    virtual void UpdateClaimGiftsTime(const std::vector<ClaimedGift>* bingoGifts,
                                      const std::vector<ClaimedGift>* powerupsGifts, std::int64_t time) = 0;
    virtual void UpdateSendGifts(const std::vector<std::string>& selectedFriends, std::int64_t time,
                                 GiftMode giftMode) = 0;
};

// The bonus-wheel spins and their timing, the daily streak, the daily gift and the gift bookkeeping.
class DailyPrizes : public IPlayerField<DailyPrizes>, public IGiftsData {
public:
    // Bonus-wheel spins available.
    std::int32_t Spins = 0;
    // First day of the current streak of daily play (UTC).
    engine::DateTime StartTrackingDateUtc;
    // Unix seconds from which the next daily gift may be taken.
    std::int64_t GiftNextTime = 0;

    // When spins were last granted (UTC). Writes raise nothing.
    const engine::DateTime& LastRewardDateUtc() const { return lastRewardDateUtc; }
    void SetLastRewardDateUtc(engine::DateTime value) { lastRewardDateUtc = value; }

    const std::map<std::string, std::int64_t>& SentBingosGifts() const override { return sentBingosGifts; }
    void SetSentBingosGifts(std::map<std::string, std::int64_t> value) override {
        sentBingosGifts = std::move(value);
    }
    const std::map<std::string, std::int64_t>& SentPowerupsGifts() const override {
        return sentPowerupsGifts;
    }
    void SetSentPowerupsGifts(std::map<std::string, std::int64_t> value) override {
        sentPowerupsGifts = std::move(value);
    }
    std::int64_t LastClaimBingosGiftsTime() const override { return lastClaimBingosGiftsTime; }
    void SetLastClaimBingosGiftsTime(std::int64_t value) override { lastClaimBingosGiftsTime = value; }
    std::int64_t LastClaimPowerupsGiftsTime() const override { return lastClaimPowerupsGiftsTime; }
    void SetLastClaimPowerupsGiftsTime(std::int64_t value) override { lastClaimPowerupsGiftsTime = value; }
    // These two raise Changed when the value changes.
    std::int64_t LastClaimGameGiftTime() const override { return lastClaimGameGiftTime; }
    void SetLastClaimGameGiftTime(std::int64_t value) override;
    std::int64_t LastClaimVIPGiftTime() const override { return lastClaimVIPGiftTime; }
    void SetLastClaimVIPGiftTime(std::int64_t value) override;

    // Whether a whole local calendar day passed without activity since lastActivityDateUtc; then the
    // streak starts again today. Raises nothing (the profile saves on true).
    bool CheckDay(engine::DateTime lastActivityDateUtc);
    // The day of the current streak, 1 on its first day.
    std::int32_t GetDayInRow() const;
    // How long until the bonus wheel gives spins again; zero once that moment has passed.
    engine::TimeSpan GetRemainingTime(const DailyPrizeConfig& config) const;
    // 2 spins from the fifth day of the streak on, else 1; stamps LastRewardDateUtc. Raises nothing.
    void AddBonusWheelSpins();
    // Seconds from LastRewardDateUtc, in local time, to the next local midnight after it.
    double GetBonusWheelActivationDelay() const;
    // Moves LastRewardDateUtc 7 days back (not before the earliest date) so the wheel is due at once.
    void ClearBonusWheelTime();

    void UpdateClaimGiftsTime(const std::vector<ClaimedGift>* bingoGifts,
                              const std::vector<ClaimedGift>* powerupsGifts, std::int64_t time) override;
    // Any other mode throws std::out_of_range naming "giftMode" and changes nothing.
    void UpdateSendGifts(const std::vector<std::string>& selectedFriends, std::int64_t time,
                         GiftMode giftMode) override;

    void SetValues(const DailyPrizes& source) override;

private:
    engine::DateTime lastRewardDateUtc;
    std::map<std::string, std::int64_t> sentBingosGifts;
    std::map<std::string, std::int64_t> sentPowerupsGifts;
    std::int64_t lastClaimBingosGiftsTime = 0;
    std::int64_t lastClaimPowerupsGiftsTime = 0;
    std::int64_t lastClaimGameGiftTime = 0;
    std::int64_t lastClaimVIPGiftTime = 0;
};

void to_json(Json& json, const DailyPrizes& dailyPrizes);
void from_json(const Json& json, DailyPrizes& dailyPrizes);
