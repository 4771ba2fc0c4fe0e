#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/GameEventsConfig.h"
#include "core/config/RewardItems.h"
#include "engine/Event.h"
#include "engine/runtime/DateTime.h"
#include "player/IPlayerField.h"
#include "player/MiddleValue.h"
#include "player/SmartOfferState.h"

class RoundStatistic;

// How the player plays: running means folded in after every classic round, the per-round purchase
// counters, totals, the launch day and count, tutorial and rate-us flags, the consent log, room-event
// progress, the smart-offer state and the offers-database summary.
class PlayerStatistic : public IPlayerField<PlayerStatistic> {
public:
    static constexpr std::size_t MAX_CONSENT_LOG_RECORDS = 29;

    PlayerStatistic();
    // A copy owns its own smart-offer state with the same values.
    PlayerStatistic(const PlayerStatistic& other);
    PlayerStatistic& operator=(const PlayerStatistic&) = delete;

    // Seconds from a call to its mark, by how many other cards had the number marked; absent until the
    // first round is folded.
    std::optional<std::vector<MiddleValue>> MarkNumberDelays;
    MiddleValue NumbersMissedRate;
    MiddleValue UncalledNumberRate;
    MiddleValue FixUncalledNumberDelay;
    MiddleValue ClaimBingoDelayStandardPatterns;
    MiddleValue MissedBingoRateStandardPatterns;
    MiddleValue BingoCombinationDefinitionErrorStandardPatterns;
    MiddleValue ClaimBingoDelaySpecialPattern;
    MiddleValue MissedBingoRateSpecialPattern;
    MiddleValue BingoCombinationDefinitionErrorSpecialPattern;
    MiddleValue BoosterActivationDelay;
    MiddleValue BoostersPurchasedInRound;
    MiddleValue CardsPerRound;
    MiddleValue BonusWheelDoubleRewardRate;
    MiddleValue BonusWheelActivationDelay;
    // Day number (days since the first launch + 1) of the last folded round; 0 before any.
    std::int32_t LastPlayRoundDay = 0;
    std::int32_t RoundsInCurrentDay = 0;
    MiddleValue RoundsPerDay;
    MiddleValue LastRoomPlayRate;
    // Amounts since the last folded round.
    std::int32_t BoughtCoinsForMoneyInCurrentRound = 0;
    std::int32_t BoughtBoostersForMoneyInCurrentRound = 0;
    std::int32_t BoughtBingosForCoinsInCurrentRound = 0;
    std::int32_t BoughtBoostersForCoinsInCurrentRound = 0;
    std::int32_t FreeCoinsInCurrentRound = 0;
    std::int32_t FreeBingoInCurrentRound = 0;
    // Their per-round means, in the same order.
    MiddleValue BoughtCoinsForMoneyPerRound;
    MiddleValue BoughtBoostersForMoneyPerRound;
    MiddleValue BoughtBingoForCoinPerRound;
    MiddleValue BoughtBoostersForCoinsPerRound;
    MiddleValue FreeCoinsPerRound;
    MiddleValue FreeBingoPerRound;
    // Room-event progress by event name; absent until the first progress.
    std::optional<std::map<std::string, EventProgress>> EventsProgress;
    std::int32_t RoundsPlayed = 0;
    std::int32_t CardsPlayed = 0;

    // Property writes raise Changed only when the value changes, except the three silent ones.
    const std::optional<std::string>& LastPlayedExoticGame() const { return lastPlayedExoticGame; }
    void SetLastPlayedExoticGame(std::optional<std::string> value);
    const std::optional<std::string>& LastGame() const { return lastGame; }
    void SetLastGame(std::optional<std::string> value);
    const std::optional<std::vector<std::string>>& GDPRConsentLog() const { return gdprConsentLog; }
    void SetGDPRConsentLog(std::optional<std::vector<std::string>> value) {
        gdprConsentLog = std::move(value);
    }
    bool WasCreatedFromRemoteConfig() const { return wasCreatedFromRemoteConfig; }
    void SetWasCreatedFromRemoteConfig(bool value) { wasCreatedFromRemoteConfig = value; }
    const std::optional<::DatabaseStatistic>& DatabaseStatistic() const { return databaseStatistic; }
    // Raises Changed unless the record held an equal one.
    void SetDatabaseStatistic(std::optional<::DatabaseStatistic> value);
    std::int32_t PrivacyPolicyVersion() const { return privacyPolicyVersion; }
    void SetPrivacyPolicyVersion(std::int32_t value);
    const std::optional<std::string>& LastPurchaseTime() const { return lastPurchaseTime; }
    void SetLastPurchaseTime(std::optional<std::string> value) { lastPurchaseTime = std::move(value); }
    std::int32_t PurchaseCount() const { return purchaseCount; }
    void SetPurchaseCount(std::int32_t value);
    std::int32_t BadCall() const { return badCall; }
    void SetBadCall(std::int32_t value);
    std::int32_t Bingo() const { return bingo; }
    void SetBingo(std::int32_t value);
    // The first launch (UTC) as invariant general text; a new text is parsed into the launch time (the
    // earliest date-time when it does not parse).
    const std::optional<std::string>& LaunchDay() const { return launchDay; }
    void SetLaunchDay(std::optional<std::string> value);
    std::int32_t LaunchNumber() const { return launchNumber; }
    void SetLaunchNumber(std::int32_t value);
    bool GotFreeBonus() const { return gotFreeBonus; }
    void SetGotFreeBonus(bool value);
    bool GotFreeBonusHints() const { return gotFreeBonusHints; }
    void SetGotFreeBonusHints(bool value);
    bool RateUsMissionComplete() const { return rateUsMissionComplete; }
    void SetRateUsMissionComplete(bool value);
    std::int32_t RateUsPopupsLevel() const { return rateUsPopupsLevel; }
    void SetRateUsPopupsLevel(std::int32_t value);
    std::int32_t IOSNativeRateUsLastRequestedLevel() const { return iosNativeRateUsLastRequestedLevel; }
    void SetIOSNativeRateUsLastRequestedLevel(std::int32_t value);
    bool TutorialCompleted() const { return tutorialCompleted; }
    void SetTutorialCompleted(bool value);
    bool BingoSlotsTutorialCompleted() const { return bingoSlotsTutorialCompleted; }
    void SetBingoSlotsTutorialCompleted(bool value);
    bool ExoticBingoTutorialCompleted() const { return exoticBingoTutorialCompleted; }
    void SetExoticBingoTutorialCompleted(bool value);
    // Every change of the state raises this record's Changed.
    const std::shared_ptr<::SmartOfferState>& SmartOfferState() const { return smartOfferState; }
    void SetSmartOfferState(std::shared_ptr<::SmartOfferState> value);

    // Whole days from the first launch to the device's UTC now.
    std::int32_t GetDays() const;
    std::int32_t GetCurrentDay() const { return GetDays() + 1; }
    engine::DateTime GetLaunchDayTime() const { return launchDateTime; }

    // Stamps the purchase time, counts it and raises Changed.
    void AddPurchase();
    // Folds one classic round in (null: only Changed). A failure is logged and ends the fold.
    void AddRoundStatistic(const RoundStatistic* roundStatistic, const std::string& gameName);
    void AddPrivacyPolicyConsent(const std::vector<std::string>& log, std::int32_t version);
    // Logs the record and always raises Changed.
    void WithdrawConsent(const std::string& record);

    // The stored progress of the event, or a new empty one that is not stored.
    EventProgress GetProgressForEvent(const GameEvent& gameEvent) const;
    // One more count on a counter of the event's current step; raises nothing.
    void AddGameEventProgress(const GameEvent& gameEvent, std::int32_t progressIndex);
    // When the current step is complete: its targets are taken from the counters, the next step begins
    // and its reward is the result; otherwise none.
    std::optional<RewardItems> CompleteEventStep(const GameEvent& gameEvent);

    // Raises Changed (the bonus wheel calls it after adding its sample).
    void OnChanged() { IPlayerField::OnChanged(); }

    void SetValues(const PlayerStatistic& source) override;

private:
    // Every stored member, the state's values into this record's own state; raises nothing.
    void CopyFrom(const PlayerStatistic& source);
    bool AddConsentRecord(const std::string& record);
    void FoldRound(const RoundStatistic& round);
    void AddRoundsPerDay();
    void WatchSmartOfferState();

    std::optional<std::string> lastPlayedExoticGame;
    std::optional<std::string> lastGame;
    std::optional<std::vector<std::string>> gdprConsentLog;
    bool wasCreatedFromRemoteConfig = false;
    std::optional<::DatabaseStatistic> databaseStatistic;
    std::int32_t privacyPolicyVersion = 0;
    std::optional<std::string> lastPurchaseTime;
    std::int32_t purchaseCount = 0;
    std::int32_t badCall = 0;
    std::int32_t bingo = 0;
    engine::DateTime launchDateTime;
    std::optional<std::string> launchDay;
    std::int32_t launchNumber = 0;
    bool gotFreeBonus = false;
    bool gotFreeBonusHints = false;
    bool rateUsMissionComplete = false;
    std::int32_t rateUsPopupsLevel = 0;
    std::int32_t iosNativeRateUsLastRequestedLevel = 0;
    bool tutorialCompleted = false;
    bool bingoSlotsTutorialCompleted = false;
    bool exoticBingoTutorialCompleted = false;
    std::shared_ptr<::SmartOfferState> smartOfferState;
    engine::Subscription smartOfferStateChanged;
};

void to_json(Json& json, const PlayerStatistic& statistic);
void from_json(const Json& json, PlayerStatistic& statistic);
