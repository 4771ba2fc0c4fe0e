/*
 * Keeps the player's long-term statistics, consent log and event progress. A finished round enters
 * through AddRoundStatistic, is folded into running averages by FoldRound, and ends in OnChanged,
 * the shared signal that something differs. Most setters compare first and signal only a real
 * change. Copying and JSON reading go through hand-written member lists, so a new field has to be
 * added to CopyFrom, to_json, from_json and the name list at its end. The launch date is derived
 * from the launch day text and must be refreshed with it.
 */
#include "player/PlayerStatistic.h"

#include <algorithm>
#include <exception>

#include "backend/DeviceClock.h"
#include "core/Logger.h"
#include "engine/runtime/Convert.h"
#include "player/RoundStatistic.h"

namespace {

// Assigns only when the value differs and tells whether it did. The setters call OnChanged on
// true, so writing an equal value stays silent. The value is taken by value so that strings can be
// moved in.
template <class T>
bool Store(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

// Missing text and text that cannot be parsed both give MinValue instead of an error; GetDays then
// counts from that date.
engine::DateTime ParseLaunchDay(const std::optional<std::string>& text) {
    if (!text) return engine::DateTime::MinValue;
    return engine::DateTime::TryParse(*text).value_or(engine::DateTime::MinValue);
}

}  // namespace

// The state object must exist before it is watched, and CopyFrom relies on it as well, since it
// writes into the state through the pointer.
PlayerStatistic::PlayerStatistic() : smartOfferState(std::make_shared<::SmartOfferState>()) {
    WatchSmartOfferState();
}

// Delegates to the default constructor first, so the copy gets its own SmartOfferState and a
// subscription bound to its own address. Copying those two members directly would share the state
// between both objects. CopyFrom then fills in the values.
PlayerStatistic::PlayerStatistic(const PlayerStatistic& other) : PlayerStatistic() {
    CopyFrom(other);
}

// Ties changes inside the smart-offer state to this object's OnChanged. It must run again whenever
// the pointer is replaced.
void PlayerStatistic::WatchSmartOfferState() {
    // The old subscription goes first, so a replaced state no longer signals here; with a null
    // state none takes its place.
    smartOfferStateChanged.Reset();
    // The callback holds a raw this, so the subscription must not outlive the object and the
    // object must stay at its address.
    if (smartOfferState) smartOfferStateChanged = smartOfferState->Changed.Add([this] { OnChanged(); });
}

void PlayerStatistic::SetLastPlayedExoticGame(std::optional<std::string> value) {
    if (Store(lastPlayedExoticGame, std::move(value))) OnChanged();
}

void PlayerStatistic::SetLastGame(std::optional<std::string> value) {
    if (Store(lastGame, std::move(value))) OnChanged();
}

void PlayerStatistic::SetDatabaseStatistic(std::optional<::DatabaseStatistic> value) {
    if (Store(databaseStatistic, value)) OnChanged();
}

void PlayerStatistic::SetPrivacyPolicyVersion(std::int32_t value) {
    if (Store(privacyPolicyVersion, value)) OnChanged();
}

void PlayerStatistic::SetPurchaseCount(std::int32_t value) {
    if (Store(purchaseCount, value)) OnChanged();
}

void PlayerStatistic::SetBadCall(std::int32_t value) {
    if (Store(badCall, value)) OnChanged();
}

void PlayerStatistic::SetBingo(std::int32_t value) {
    if (Store(bingo, value)) OnChanged();
}

// Written out instead of using Store because the parsed date has to follow the text before
// OnChanged runs; otherwise a listener calling GetDays would still count from the old day.
void PlayerStatistic::SetLaunchDay(std::optional<std::string> value) {
    if (launchDay == value) return;
    launchDay = std::move(value);
    launchDateTime = ParseLaunchDay(launchDay);
    OnChanged();
}

void PlayerStatistic::SetLaunchNumber(std::int32_t value) {
    if (Store(launchNumber, value)) OnChanged();
}

void PlayerStatistic::SetGotFreeBonus(bool value) {
    if (Store(gotFreeBonus, value)) OnChanged();
}

void PlayerStatistic::SetGotFreeBonusHints(bool value) {
    if (Store(gotFreeBonusHints, value)) OnChanged();
}

void PlayerStatistic::SetRateUsMissionComplete(bool value) {
    if (Store(rateUsMissionComplete, value)) OnChanged();
}

void PlayerStatistic::SetRateUsPopupsLevel(std::int32_t value) {
    if (Store(rateUsPopupsLevel, value)) OnChanged();
}

void PlayerStatistic::SetIOSNativeRateUsLastRequestedLevel(std::int32_t value) {
    if (Store(iosNativeRateUsLastRequestedLevel, value)) OnChanged();
}

void PlayerStatistic::SetTutorialCompleted(bool value) {
    if (Store(tutorialCompleted, value)) OnChanged();
}

void PlayerStatistic::SetBingoSlotsTutorialCompleted(bool value) {
    if (Store(bingoSlotsTutorialCompleted, value)) OnChanged();
}

void PlayerStatistic::SetExoticBingoTutorialCompleted(bool value) {
    if (Store(exoticBingoTutorialCompleted, value)) OnChanged();
}

// Compares pointers, not contents: another object with equal values still replaces the current
// one. The swap itself does not call OnChanged; later changes of the new state do, through the
// subscription made here.
void PlayerStatistic::SetSmartOfferState(std::shared_ptr<::SmartOfferState> value) {
    if (smartOfferState == value) return;
    smartOfferState = std::move(value);
    WatchSmartOfferState();
}

// Measures from the parsed launch date to the device clock, so the result moves with that clock
// and is negative when the clock stands a day or more before the launch.
std::int32_t PlayerStatistic::GetDays() const {
    return (DeviceClock::UtcNow() - launchDateTime).Days();
}

// Both fields are set directly and OnChanged follows once, so a listener sees the new time
// together with the new count.
void PlayerStatistic::AddPurchase() {
    lastPurchaseTime = DeviceClock::UtcNow().ToString();
    purchaseCount = engine::UncheckedAdd(purchaseCount, 1);
    OnChanged();
}

// The entry point for a finished round. A null round folds nothing but still signals a change.
// Standard exceptions from the fold are logged and go no further, so the caller gets no sign of
// them. There is no rollback: what the steps before the exception merged stays merged.
void PlayerStatistic::AddRoundStatistic(const RoundStatistic* roundStatistic,
                                        const std::string& /*gameName*/) {
    try {
        if (!roundStatistic) {
            OnChanged();
            return;
        }
        FoldRound(*roundStatistic);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Error AddRoundStatistic ") + e.what(), LoggerGroups::UNGROUPED);
    }
}

// Folds one round into the long-term values. The order matters in places: the card total is raised
// before the round count is worked out from it, the per-round counters are sampled before they are
// cleared, and OnChanged comes last so that listeners see the whole round applied.
void PlayerStatistic::FoldRound(const RoundStatistic& round) {
    // 1. The mark delays, bucket by bucket.
    if (!MarkNumberDelays) MarkNumberDelays.emplace();
    // The stored list grows to the round's length before it is indexed and is not cut. With 3
    // stored buckets and 5 in the round, two default ones are added and then merged into; with 5
    // stored and 3 in the round, the last two keep their values.
    if (MarkNumberDelays->size() < round.MarkNumberDelays.size())
        MarkNumberDelays->resize(round.MarkNumberDelays.size());
    for (std::size_t k = 0; k < round.MarkNumberDelays.size(); ++k)
        (*MarkNumberDelays)[k].Merge(round.MarkNumberDelays[k]);

    // 2. How well the player marks.
    NumbersMissedRate.Merge(round.GetMarkedShare());
    // These measures do not depend on the patterns mode, so they are merged before the switch and
    // have one series for both modes.
    UncalledNumberRate.Merge(round.GetWrongMarkShare());
    FixUncalledNumberDelay.Merge(round.FixUncalledNumberDelay);

    // 3. How well the player claims, by the round's patterns mode.
    switch (round.PatternsMode) {
        // Claim delay, missed rate and combination error are kept apart for each mode, so standard
        // rounds do not shift the special-pattern figures and the other way round.
        case PatternsMode::Standard:
            ClaimBingoDelayStandardPatterns.Merge(round.ClaimBingoDelay);
            MissedBingoRateStandardPatterns.Merge(round.GetMissedBingoRate());
            BingoCombinationDefinitionErrorStandardPatterns.Merge(round.GetCombinationError());
            break;
        case PatternsMode::Special:
            ClaimBingoDelaySpecialPattern.Merge(round.ClaimBingoDelay);
            MissedBingoRateSpecialPattern.Merge(round.GetMissedBingoRate());
            BingoCombinationDefinitionErrorSpecialPattern.Merge(round.GetCombinationError());
            break;
        default:
            // A mode outside the two known ones ends the fold here; AddRoundStatistic catches the
            // exception and logs its text.
            throw std::out_of_range(
                "Specified argument was out of the range of valid values. (Parameter "
                "'PatternsMode')");
    }

    // 4. Power-ups and cards.
    BoosterActivationDelay.Merge(round.BoosterActivationDelay);
    // Add takes the round's plain number as one sample, while the Merge calls take in a measure
    // that the round gathered itself.
    BoostersPurchasedInRound.Add(round.BoostersPurchasedInRound);
    CardsPerRound.Add(round.CardsCount);
    // Must come before step 6, which reads this total while RoundsPlayed is still 0. A profile
    // with 38 cards and a round of 2 reaches 40, which is taken as 10 rounds. A new profile's
    // first round of 2 cards gives 2 / 4 = 0, raised to 1. After that the count just grows by one.
    CardsPlayed = engine::UncheckedAdd(CardsPlayed, round.CardsCount);

    // 5. Rounds per day.
    AddRoundsPerDay();

    // 6. Rounds played; profiles of earlier versions counted only cards (four per round at most).
    if (RoundsPlayed != 0)
        RoundsPlayed = engine::UncheckedAdd(RoundsPlayed, 1);
    else
        RoundsPlayed = CardsPlayed >= 1 ? std::max(CardsPlayed / 4, 1) : 1;

    // 7. Whether the round was played in the last room the player can enter.
    LastRoomPlayRate.Add(round.IsLastAvailableGame ? 1 : 0);

    // 8. The per-round counters become samples and start again.
    std::int32_t* counters[] = {&BoughtCoinsForMoneyInCurrentRound,
                                &BoughtBoostersForMoneyInCurrentRound,
                                &BoughtBingosForCoinsInCurrentRound,
                                &BoughtBoostersForCoinsInCurrentRound,
                                &FreeCoinsInCurrentRound,
                                &FreeBingoInCurrentRound};
    // Paired with the counters by position: the third counter, bingos bought for coins, feeds the
    // third entry here. A new pair has to take the same place in both lists.
    MiddleValue* means[] = {&BoughtCoinsForMoneyPerRound, &BoughtBoostersForMoneyPerRound,
                            &BoughtBingoForCoinPerRound,  &BoughtBoostersForCoinsPerRound,
                            &FreeCoinsPerRound,           &FreeBingoPerRound};
    for (std::size_t i = 0; i < std::size(counters); ++i) {
        // A counter that is still 0 is added too, so a round without a purchase or gift counts as
        // a sample. Clearing comes after the sample, so the next round starts from nothing.
        means[i]->Add(*counters[i]);
        *counters[i] = 0;
    }

    // 9.
    OnChanged();
}

// Counts the rounds of the current day and turns the count into a sample when a round on another
// day arrives. Three rounds on day 1 leave RoundsInCurrentDay at 2; the first round on day 4 adds
// that 2 to RoundsPerDay and starts again at 0. Days without a round add no sample, and the day in
// progress is not yet part of RoundsPerDay.
void PlayerStatistic::AddRoundsPerDay() {
    // Days are numbered from 1 for the launch day, which keeps 0 free to mean that no round has
    // been played yet.
    const std::int32_t day = GetDays() + 1;
    if (LastPlayRoundDay == day) {
        RoundsInCurrentDay = engine::UncheckedAdd(RoundsInCurrentDay, 1);
        return;
    }
    // A day's first round is not counted: each day contributes its rounds after the first.
    if (LastPlayRoundDay != 0) RoundsPerDay.Add(RoundsInCurrentDay);
    // Moved on only after the old day's count has been sampled, because the check above needs the
    // previous value.
    LastPlayRoundDay = day;
    RoundsInCurrentDay = 0;
}

// Adds a record unless the same text is already there, and tells whether it was added. It does not
// signal the change itself, so that a caller adding several records can do so once at the end.
bool PlayerStatistic::AddConsentRecord(const std::string& record) {
    if (!gdprConsentLog) gdprConsentLog.emplace();
    auto& log = *gdprConsentLog;
    // Looks for a duplicate before making room, so repeating a known record pushes nothing out and
    // leaves the order as it is.
    if (std::find(log.begin(), log.end(), record) != log.end()) return false;
    while (log.size() >= MAX_CONSENT_LOG_RECORDS) log.erase(log.begin());
    // New records go to the back and room is made at the front, so the oldest are dropped first
    // and the log holds at most MAX_CONSENT_LOG_RECORDS after an addition.
    log.push_back(record);
    return true;
}

// Takes in a batch of consent records and the policy version they belong to, with at most one
// OnChanged: for a new version, or else for at least one new record. Known records with the
// current version signal nothing.
void PlayerStatistic::AddPrivacyPolicyConsent(const std::vector<std::string>& log, std::int32_t version) {
    bool added = false;
    // The call stands left of the || on purpose of evaluation order: the other way round, the
    // first added record would short-circuit the rest and they would not be logged.
    for (const auto& record : log) added = AddConsentRecord(record) || added;
    if (version != privacyPolicyVersion) {
        // Assigned directly because OnChanged follows here anyway; it covers the new log records
        // as well as the version.
        privacyPolicyVersion = version;
        OnChanged();
    } else if (added) {
        OnChanged();
    }
}

// Signals a change even when the record was already in the log, unlike AddPrivacyPolicyConsent.
void PlayerStatistic::WithdrawConsent(const std::string& record) {
    AddConsentRecord(record);
    OnChanged();
}

// Gives a copy, so editing the result does not touch the stored progress. An unknown event gets
// empty progress that is not stored; AddGameEventProgress is what creates the entry.
EventProgress PlayerStatistic::GetProgressForEvent(const GameEvent& gameEvent) const {
    if (EventsProgress) {
        auto it = EventsProgress->find(gameEvent.Name);
        if (it != EventsProgress->end()) return it->second;
    }
    return gameEvent.CreateEmptyProgress();
}

// Adds one to a single counter of the event's current step, creating the event's entry at first
// use. Events are keyed by name, so two events of the same name share progress. OnChanged is not
// called here, nor in CompleteEventStep.
void PlayerStatistic::AddGameEventProgress(const GameEvent& gameEvent, std::int32_t progressIndex) {
    if (!EventsProgress) EventsProgress.emplace();
    auto it = EventsProgress->find(gameEvent.Name);
    if (it == EventsProgress->end())
        it = EventsProgress->emplace(gameEvent.Name, gameEvent.CreateEmptyProgress()).first;
    EventProgress& progress = it->second;
    const GameEventStep& step = gameEvent.GetStep(progress.Step);
    // Stored progress may have fewer counters than the step has goals. It is filled up with zeros
    // and not cut: [2] against three goals becomes [2, 0, 0].
    if (progress.Progress.size() < step.Progresses.size())
        progress.Progress.resize(step.Progresses.size(), 0);
    // An index that is negative or past the end counts nothing, though the entry and its added
    // zeros remain.
    if (progressIndex >= 0 && static_cast<std::size_t>(progressIndex) < progress.Progress.size()) {
        auto& counter = progress.Progress[static_cast<std::size_t>(progressIndex)];
        counter = engine::UncheckedAdd(counter, 1);
    }
}

// Pays out the current step if its goals are met: takes the goals off the counters, moves to the
// next step and returns the reward. An unfinished step gives nullopt and leaves the progress
// unchanged.
std::optional<RewardItems> PlayerStatistic::CompleteEventStep(const GameEvent& gameEvent) {
    EventProgress* stored = nullptr;
    if (EventsProgress) {
        auto it = EventsProgress->find(gameEvent.Name);
        if (it != EventsProgress->end()) stored = &it->second;
    }
    // Progress that was never stored is worked on as a fresh one and stays unstored.
    EventProgress fresh;
    // Binds to the stored entry when there is one, so the changes below reach the map; otherwise
    // to the local object, which outlives the reference.
    EventProgress& progress = stored ? *stored : (fresh = gameEvent.CreateEmptyProgress());
    // Taken before the step number moves on, so the reward returned at the end belongs to the step
    // just completed, not to the next.
    const GameEventStep& step = gameEvent.GetStep(progress.Step);
    if (!step.IsCompleted(progress)) return std::nullopt;
    // Subtracts the goal rather than clearing the counter, so a surplus carries over: 7 against a
    // goal of 5 leaves 2 for the next step.
    for (std::size_t i = 0; i < step.Progresses.size(); ++i)
        progress.Progress[i] = engine::UncheckedSubtract(progress.Progress[i], step.Progresses[i]);
    const auto lastStep = static_cast<std::int32_t>(gameEvent.Steps.size()) - 1;
    // Stays on the last step once it is reached: with 3 steps the index goes 0, 1, 2 and then
    // remains 2, so the last step can be completed again.
    progress.Step = std::min(engine::UncheckedAdd(progress.Step, 1), lastStep);
    return step.Reward;
}

// Copies member by member and past the setters, so the copied fields do not signal one by one;
// SetValues signals once afterwards. A field left out of this list would keep its old value in
// copies and snapshots.
void PlayerStatistic::CopyFrom(const PlayerStatistic& source) {
    MarkNumberDelays = source.MarkNumberDelays;
    NumbersMissedRate = source.NumbersMissedRate;
    UncalledNumberRate = source.UncalledNumberRate;
    FixUncalledNumberDelay = source.FixUncalledNumberDelay;
    ClaimBingoDelayStandardPatterns = source.ClaimBingoDelayStandardPatterns;
    MissedBingoRateStandardPatterns = source.MissedBingoRateStandardPatterns;
    BingoCombinationDefinitionErrorStandardPatterns = source.BingoCombinationDefinitionErrorStandardPatterns;
    ClaimBingoDelaySpecialPattern = source.ClaimBingoDelaySpecialPattern;
    MissedBingoRateSpecialPattern = source.MissedBingoRateSpecialPattern;
    BingoCombinationDefinitionErrorSpecialPattern = source.BingoCombinationDefinitionErrorSpecialPattern;
    BoosterActivationDelay = source.BoosterActivationDelay;
    BoostersPurchasedInRound = source.BoostersPurchasedInRound;
    CardsPerRound = source.CardsPerRound;
    BonusWheelDoubleRewardRate = source.BonusWheelDoubleRewardRate;
    BonusWheelActivationDelay = source.BonusWheelActivationDelay;
    LastPlayRoundDay = source.LastPlayRoundDay;
    RoundsInCurrentDay = source.RoundsInCurrentDay;
    RoundsPerDay = source.RoundsPerDay;
    LastRoomPlayRate = source.LastRoomPlayRate;
    BoughtCoinsForMoneyInCurrentRound = source.BoughtCoinsForMoneyInCurrentRound;
    BoughtBoostersForMoneyInCurrentRound = source.BoughtBoostersForMoneyInCurrentRound;
    BoughtBingosForCoinsInCurrentRound = source.BoughtBingosForCoinsInCurrentRound;
    BoughtBoostersForCoinsInCurrentRound = source.BoughtBoostersForCoinsInCurrentRound;
    FreeCoinsInCurrentRound = source.FreeCoinsInCurrentRound;
    FreeBingoInCurrentRound = source.FreeBingoInCurrentRound;
    BoughtCoinsForMoneyPerRound = source.BoughtCoinsForMoneyPerRound;
    BoughtBoostersForMoneyPerRound = source.BoughtBoostersForMoneyPerRound;
    BoughtBingoForCoinPerRound = source.BoughtBingoForCoinPerRound;
    BoughtBoostersForCoinsPerRound = source.BoughtBoostersForCoinsPerRound;
    FreeCoinsPerRound = source.FreeCoinsPerRound;
    FreeBingoPerRound = source.FreeBingoPerRound;
    EventsProgress = source.EventsProgress;
    RoundsPlayed = source.RoundsPlayed;
    CardsPlayed = source.CardsPlayed;
    lastPlayedExoticGame = source.lastPlayedExoticGame;
    lastGame = source.lastGame;
    gdprConsentLog = source.gdprConsentLog;
    wasCreatedFromRemoteConfig = source.wasCreatedFromRemoteConfig;
    databaseStatistic = source.databaseStatistic;
    privacyPolicyVersion = source.privacyPolicyVersion;
    lastPurchaseTime = source.lastPurchaseTime;
    purchaseCount = source.purchaseCount;
    badCall = source.badCall;
    bingo = source.bingo;
    launchDay = source.launchDay;
    // Worked out again from the copied text, by the same rule as in SetLaunchDay, so both fields
    // agree.
    launchDateTime = ParseLaunchDay(launchDay);
    launchNumber = source.launchNumber;
    gotFreeBonus = source.gotFreeBonus;
    gotFreeBonusHints = source.gotFreeBonusHints;
    rateUsMissionComplete = source.rateUsMissionComplete;
    rateUsPopupsLevel = source.rateUsPopupsLevel;
    iosNativeRateUsLastRequestedLevel = source.iosNativeRateUsLastRequestedLevel;
    tutorialCompleted = source.tutorialCompleted;
    bingoSlotsTutorialCompleted = source.bingoSlotsTutorialCompleted;
    exoticBingoTutorialCompleted = source.exoticBingoTutorialCompleted;
    // Writes the values into this object's own state instead of taking over the pointer. The
    // subscription stays in place and the two statistics do not share a state.
    smartOfferState->SetValues(source.smartOfferState.get());
}

// Signals once after the whole copy, without checking whether anything differed.
void PlayerStatistic::SetValues(const PlayerStatistic& source) {
    CopyFrom(source);
    OnChanged();
}

// Starts from a new object, dropping whatever the target held. The names are the saved format:
// from_json looks up the same ones, so renaming one here alone would cut it off from its reader.
// The parsed launch date is not written, since it can be worked out from LaunchDay.
void to_json(Json& json, const PlayerStatistic& s) {
    json = Json::object();
    JsonIO::WriteMember(json, "MarkNumberDelays", s.MarkNumberDelays);
    JsonIO::WriteMember(json, "NumbersMissedRate", s.NumbersMissedRate);
    JsonIO::WriteMember(json, "UncalledNumberRate", s.UncalledNumberRate);
    JsonIO::WriteMember(json, "FixUncalledNumberDelay", s.FixUncalledNumberDelay);
    JsonIO::WriteMember(json, "ClaimBingoDelayStandardPatterns", s.ClaimBingoDelayStandardPatterns);
    JsonIO::WriteMember(json, "MissedBingoRateStandardPatterns", s.MissedBingoRateStandardPatterns);
    JsonIO::WriteMember(json, "BingoCombinationDefinitionErrorStandardPatterns",
                        s.BingoCombinationDefinitionErrorStandardPatterns);
    JsonIO::WriteMember(json, "ClaimBingoDelaySpecialPattern", s.ClaimBingoDelaySpecialPattern);
    JsonIO::WriteMember(json, "MissedBingoRateSpecialPattern", s.MissedBingoRateSpecialPattern);
    JsonIO::WriteMember(json, "BingoCombinationDefinitionErrorSpecialPattern",
                        s.BingoCombinationDefinitionErrorSpecialPattern);
    JsonIO::WriteMember(json, "BoosterActivationDelay", s.BoosterActivationDelay);
    JsonIO::WriteMember(json, "BoostersPurchasedInRound", s.BoostersPurchasedInRound);
    JsonIO::WriteMember(json, "CardsPerRound", s.CardsPerRound);
    JsonIO::WriteMember(json, "BonusWheelDoubleRewardRate", s.BonusWheelDoubleRewardRate);
    JsonIO::WriteMember(json, "BonusWheelActivationDelay", s.BonusWheelActivationDelay);
    JsonIO::WriteMember(json, "LastPlayRoundDay", s.LastPlayRoundDay);
    JsonIO::WriteMember(json, "RoundsInCurrentDay", s.RoundsInCurrentDay);
    JsonIO::WriteMember(json, "RoundsPerDay", s.RoundsPerDay);
    JsonIO::WriteMember(json, "LastRoomPlayRate", s.LastRoomPlayRate);
    JsonIO::WriteMember(json, "BoughtCoinsForMoneyInCurrentRound", s.BoughtCoinsForMoneyInCurrentRound);
    JsonIO::WriteMember(json, "BoughtBoostersForMoneyInCurrentRound", s.BoughtBoostersForMoneyInCurrentRound);
    JsonIO::WriteMember(json, "BoughtBingosForCoinsInCurrentRound", s.BoughtBingosForCoinsInCurrentRound);
    JsonIO::WriteMember(json, "BoughtBoostersForCoinsInCurrentRound", s.BoughtBoostersForCoinsInCurrentRound);
    JsonIO::WriteMember(json, "FreeCoinsInCurrentRound", s.FreeCoinsInCurrentRound);
    JsonIO::WriteMember(json, "FreeBingoInCurrentRound", s.FreeBingoInCurrentRound);
    JsonIO::WriteMember(json, "BoughtCoinsForMoneyPerRound", s.BoughtCoinsForMoneyPerRound);
    JsonIO::WriteMember(json, "BoughtBoostersForMoneyPerRound", s.BoughtBoostersForMoneyPerRound);
    JsonIO::WriteMember(json, "BoughtBingoForCoinPerRound", s.BoughtBingoForCoinPerRound);
    JsonIO::WriteMember(json, "BoughtBoostersForCoinsPerRound", s.BoughtBoostersForCoinsPerRound);
    JsonIO::WriteMember(json, "FreeCoinsPerRound", s.FreeCoinsPerRound);
    JsonIO::WriteMember(json, "FreeBingoPerRound", s.FreeBingoPerRound);
    JsonIO::WriteMember(json, "EventsProgress", s.EventsProgress);
    JsonIO::WriteMember(json, "RoundsPlayed", s.RoundsPlayed);
    JsonIO::WriteMember(json, "CardsPlayed", s.CardsPlayed);
    // From here on the values come from getters, because these members are not public like the
    // ones above.
    JsonIO::WriteMember(json, "LastPlayedExoticGame", s.LastPlayedExoticGame());
    JsonIO::WriteMember(json, "LastGame", s.LastGame());
    JsonIO::WriteMember(json, "GDPRConsentLog", s.GDPRConsentLog());
    JsonIO::WriteMember(json, "WasCreatedFromRemoteConfig", s.WasCreatedFromRemoteConfig());
    JsonIO::WriteMember(json, "DatabaseStatistic", s.DatabaseStatistic());
    JsonIO::WriteMember(json, "PrivacyPolicyVersion", s.PrivacyPolicyVersion());
    JsonIO::WriteMember(json, "LastPurchaseTime", s.LastPurchaseTime());
    JsonIO::WriteMember(json, "PurchaseCount", s.PurchaseCount());
    JsonIO::WriteMember(json, "BadCall", s.BadCall());
    JsonIO::WriteMember(json, "Bingo", s.Bingo());
    JsonIO::WriteMember(json, "LaunchDay", s.LaunchDay());
    JsonIO::WriteMember(json, "LaunchNumber", s.LaunchNumber());
    JsonIO::WriteMember(json, "GotFreeBonus", s.GotFreeBonus());
    JsonIO::WriteMember(json, "GotFreeBonusHints", s.GotFreeBonusHints());
    JsonIO::WriteMember(json, "RateUsMissionComplete", s.RateUsMissionComplete());
    JsonIO::WriteMember(json, "RateUsPopupsLevel", s.RateUsPopupsLevel());
    JsonIO::WriteMember(json, "IOSNativeRateUsLastRequestedLevel", s.IOSNativeRateUsLastRequestedLevel());
    JsonIO::WriteMember(json, "TutorialCompleted", s.TutorialCompleted());
    JsonIO::WriteMember(json, "BingoSlotsTutorialCompleted", s.BingoSlotsTutorialCompleted());
    JsonIO::WriteMember(json, "ExoticBingoTutorialCompleted", s.ExoticBingoTutorialCompleted());
    // Written as the record itself, not as a pointer, and left out when there is no state.
    if (s.SmartOfferState()) JsonIO::WriteMember(json, "SmartOfferState", *s.SmartOfferState());
}

namespace {

// Reads a member that has a setter. The value starts as the current one, so if ReadMember leaves
// it alone the same value is set again, which the comparing setters ignore. The setter runs only
// after a successful read; an exception skips it.
template <class T, class Setter>
void ReadProperty(const Json& json, std::string_view name, T value, Setter set) {
    JsonIO::ReadMember(json, name, value);
    set(std::move(value));
}

}  // namespace

// Reads on top of the existing object rather than resetting it. If BeginRecord refuses the input,
// nothing is touched. Members are applied one after another, so an exception part way leaves those
// before it already changed.
void from_json(const Json& json, PlayerStatistic& s) {
    if (!JsonIO::BeginRecord(json, "PlayerStatistic")) return;
    // The public fields are read in place, which signals nothing.
    JsonIO::ReadMember(json, "MarkNumberDelays", s.MarkNumberDelays);
    JsonIO::ReadMember(json, "NumbersMissedRate", s.NumbersMissedRate);
    JsonIO::ReadMember(json, "UncalledNumberRate", s.UncalledNumberRate);
    JsonIO::ReadMember(json, "FixUncalledNumberDelay", s.FixUncalledNumberDelay);
    JsonIO::ReadMember(json, "ClaimBingoDelayStandardPatterns", s.ClaimBingoDelayStandardPatterns);
    JsonIO::ReadMember(json, "MissedBingoRateStandardPatterns", s.MissedBingoRateStandardPatterns);
    JsonIO::ReadMember(json, "BingoCombinationDefinitionErrorStandardPatterns",
                       s.BingoCombinationDefinitionErrorStandardPatterns);
    JsonIO::ReadMember(json, "ClaimBingoDelaySpecialPattern", s.ClaimBingoDelaySpecialPattern);
    JsonIO::ReadMember(json, "MissedBingoRateSpecialPattern", s.MissedBingoRateSpecialPattern);
    JsonIO::ReadMember(json, "BingoCombinationDefinitionErrorSpecialPattern",
                       s.BingoCombinationDefinitionErrorSpecialPattern);
    JsonIO::ReadMember(json, "BoosterActivationDelay", s.BoosterActivationDelay);
    JsonIO::ReadMember(json, "BoostersPurchasedInRound", s.BoostersPurchasedInRound);
    JsonIO::ReadMember(json, "CardsPerRound", s.CardsPerRound);
    JsonIO::ReadMember(json, "BonusWheelDoubleRewardRate", s.BonusWheelDoubleRewardRate);
    JsonIO::ReadMember(json, "BonusWheelActivationDelay", s.BonusWheelActivationDelay);
    JsonIO::ReadMember(json, "LastPlayRoundDay", s.LastPlayRoundDay);
    JsonIO::ReadMember(json, "RoundsInCurrentDay", s.RoundsInCurrentDay);
    JsonIO::ReadMember(json, "RoundsPerDay", s.RoundsPerDay);
    JsonIO::ReadMember(json, "LastRoomPlayRate", s.LastRoomPlayRate);
    JsonIO::ReadMember(json, "BoughtCoinsForMoneyInCurrentRound", s.BoughtCoinsForMoneyInCurrentRound);
    JsonIO::ReadMember(json, "BoughtBoostersForMoneyInCurrentRound", s.BoughtBoostersForMoneyInCurrentRound);
    JsonIO::ReadMember(json, "BoughtBingosForCoinsInCurrentRound", s.BoughtBingosForCoinsInCurrentRound);
    JsonIO::ReadMember(json, "BoughtBoostersForCoinsInCurrentRound", s.BoughtBoostersForCoinsInCurrentRound);
    JsonIO::ReadMember(json, "FreeCoinsInCurrentRound", s.FreeCoinsInCurrentRound);
    JsonIO::ReadMember(json, "FreeBingoInCurrentRound", s.FreeBingoInCurrentRound);
    JsonIO::ReadMember(json, "BoughtCoinsForMoneyPerRound", s.BoughtCoinsForMoneyPerRound);
    JsonIO::ReadMember(json, "BoughtBoostersForMoneyPerRound", s.BoughtBoostersForMoneyPerRound);
    JsonIO::ReadMember(json, "BoughtBingoForCoinPerRound", s.BoughtBingoForCoinPerRound);
    JsonIO::ReadMember(json, "BoughtBoostersForCoinsPerRound", s.BoughtBoostersForCoinsPerRound);
    JsonIO::ReadMember(json, "FreeCoinsPerRound", s.FreeCoinsPerRound);
    JsonIO::ReadMember(json, "FreeBingoPerRound", s.FreeBingoPerRound);
    JsonIO::ReadMember(json, "EventsProgress", s.EventsProgress);
    JsonIO::ReadMember(json, "RoundsPlayed", s.RoundsPlayed);
    JsonIO::ReadMember(json, "CardsPlayed", s.CardsPlayed);
    // From here on the values pass through setters, so a member that differs can call OnChanged
    // while the rest is still unread. Listeners may therefore see a half-loaded object.
    ReadProperty(json, "LastPlayedExoticGame", s.LastPlayedExoticGame(),
                 [&](auto v) { s.SetLastPlayedExoticGame(std::move(v)); });
    ReadProperty(json, "LastGame", s.LastGame(), [&](auto v) { s.SetLastGame(std::move(v)); });
    ReadProperty(json, "GDPRConsentLog", s.GDPRConsentLog(),
                 [&](auto v) { s.SetGDPRConsentLog(std::move(v)); });
    ReadProperty(json, "WasCreatedFromRemoteConfig", s.WasCreatedFromRemoteConfig(),
                 [&](auto v) { s.SetWasCreatedFromRemoteConfig(v); });
    ReadProperty(json, "DatabaseStatistic", s.DatabaseStatistic(),
                 [&](auto v) { s.SetDatabaseStatistic(v); });
    ReadProperty(json, "PrivacyPolicyVersion", s.PrivacyPolicyVersion(),
                 [&](auto v) { s.SetPrivacyPolicyVersion(v); });
    ReadProperty(json, "LastPurchaseTime", s.LastPurchaseTime(),
                 [&](auto v) { s.SetLastPurchaseTime(std::move(v)); });
    ReadProperty(json, "PurchaseCount", s.PurchaseCount(), [&](auto v) { s.SetPurchaseCount(v); });
    ReadProperty(json, "BadCall", s.BadCall(), [&](auto v) { s.SetBadCall(v); });
    ReadProperty(json, "Bingo", s.Bingo(), [&](auto v) { s.SetBingo(v); });
    // Going through the setter matters here, since it also parses the text into the date that
    // GetDays uses.
    ReadProperty(json, "LaunchDay", s.LaunchDay(), [&](auto v) { s.SetLaunchDay(std::move(v)); });
    ReadProperty(json, "LaunchNumber", s.LaunchNumber(), [&](auto v) { s.SetLaunchNumber(v); });
    ReadProperty(json, "GotFreeBonus", s.GotFreeBonus(), [&](auto v) { s.SetGotFreeBonus(v); });
    ReadProperty(json, "GotFreeBonusHints", s.GotFreeBonusHints(),
                 [&](auto v) { s.SetGotFreeBonusHints(v); });
    ReadProperty(json, "RateUsMissionComplete", s.RateUsMissionComplete(),
                 [&](auto v) { s.SetRateUsMissionComplete(v); });
    ReadProperty(json, "RateUsPopupsLevel", s.RateUsPopupsLevel(),
                 [&](auto v) { s.SetRateUsPopupsLevel(v); });
    ReadProperty(json, "IOSNativeRateUsLastRequestedLevel", s.IOSNativeRateUsLastRequestedLevel(),
                 [&](auto v) { s.SetIOSNativeRateUsLastRequestedLevel(v); });
    ReadProperty(json, "TutorialCompleted", s.TutorialCompleted(),
                 [&](auto v) { s.SetTutorialCompleted(v); });
    ReadProperty(json, "BingoSlotsTutorialCompleted", s.BingoSlotsTutorialCompleted(),
                 [&](auto v) { s.SetBingoSlotsTutorialCompleted(v); });
    ReadProperty(json, "ExoticBingoTutorialCompleted", s.ExoticBingoTutorialCompleted(),
                 [&](auto v) { s.SetExoticBingoTutorialCompleted(v); });
    // A missing or null member keeps the present state and its values.
    if (const Json* state = JsonIO::FindMember(json, "SmartOfferState"); state && !state->is_null()) {
        try {
            // Fills the existing state object, so the pointer and the subscription made for it
            // stay valid.
            JsonIO::Read(*state, *s.SmartOfferState());
        } catch (const JsonException& e) {
            // Adds the outer member's name, so the error tells that the fault lies inside
            // SmartOfferState.
            throw e.InMember("SmartOfferState");
        }
    }
    // Runs after the values have been applied, so an exception from here does not undo them. The
    // list names each member read above and has to grow along with the reads.
    JsonIO::CheckMembers(json, "PlayerStatistic",
                         {"MarkNumberDelays",
                          "NumbersMissedRate",
                          "UncalledNumberRate",
                          "FixUncalledNumberDelay",
                          "ClaimBingoDelayStandardPatterns",
                          "MissedBingoRateStandardPatterns",
                          "BingoCombinationDefinitionErrorStandardPatterns",
                          "ClaimBingoDelaySpecialPattern",
                          "MissedBingoRateSpecialPattern",
                          "BingoCombinationDefinitionErrorSpecialPattern",
                          "BoosterActivationDelay",
                          "BoostersPurchasedInRound",
                          "CardsPerRound",
                          "BonusWheelDoubleRewardRate",
                          "BonusWheelActivationDelay",
                          "LastPlayRoundDay",
                          "RoundsInCurrentDay",
                          "RoundsPerDay",
                          "LastRoomPlayRate",
                          "BoughtCoinsForMoneyInCurrentRound",
                          "BoughtBoostersForMoneyInCurrentRound",
                          "BoughtBingosForCoinsInCurrentRound",
                          "BoughtBoostersForCoinsInCurrentRound",
                          "FreeCoinsInCurrentRound",
                          "FreeBingoInCurrentRound",
                          "BoughtCoinsForMoneyPerRound",
                          "BoughtBoostersForMoneyPerRound",
                          "BoughtBingoForCoinPerRound",
                          "BoughtBoostersForCoinsPerRound",
                          "FreeCoinsPerRound",
                          "FreeBingoPerRound",
                          "EventsProgress",
                          "RoundsPlayed",
                          "CardsPlayed",
                          "LastPlayedExoticGame",
                          "LastGame",
                          "GDPRConsentLog",
                          "WasCreatedFromRemoteConfig",
                          "DatabaseStatistic",
                          "PrivacyPolicyVersion",
                          "LastPurchaseTime",
                          "PurchaseCount",
                          "BadCall",
                          "Bingo",
                          "LaunchDay",
                          "LaunchNumber",
                          "GotFreeBonus",
                          "GotFreeBonusHints",
                          "RateUsMissionComplete",
                          "RateUsPopupsLevel",
                          "IOSNativeRateUsLastRequestedLevel",
                          "TutorialCompleted",
                          "BingoSlotsTutorialCompleted",
                          "ExoticBingoTutorialCompleted",
                          "SmartOfferState"});
}
