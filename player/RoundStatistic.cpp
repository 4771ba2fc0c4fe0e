/*
 * Collects how the player performs during one round and turns it into averages. The game handlers
 * stamp times and states on each card's numbers, or add delays straight to a running average; the
 * getters compute their shares from those records on demand. Times come from Now, and a time that
 * is not positive means the event has not happened. Most handlers run inside Guarded, so a bad
 * index or number is logged and that event dropped.
 */
#include "player/RoundStatistic.h"

#include <algorithm>
#include <stdexcept>

#include "core/Logger.h"
#include "engine/Time.h"
#include "player/Player.h"

namespace {

// Stores a mean that is already computed together with its sample count, so nothing is added
// sample by sample.
MiddleValue Mean(std::uint64_t count, double mean) {
    MiddleValue value;
    value.Count = count;
    value.SetValue(mean);
    return value;
}

}  // namespace

MiddleValue RoundStatistic::GetMarkedShare() const {
    std::uint64_t count = 0;
    std::uint64_t clicked = 0;
    for (const auto& card : cards)
        for (const auto& [number, info] : card.InfoByNumber) {
            // Only enabled cards get a call time, so a number called only while its card is
            // disabled stays out of the share. With 20 numbers called and 15 of them clicked, the
            // result is 0.75 over 20.
            if (info.CalledTime <= 0) continue;
            ++count;
            if (info.CalledAndClicked) ++clicked;
        }
    if (count == 0) return MiddleValue();
    return Mean(count, static_cast<float>(clicked) / static_cast<float>(count));
}

MiddleValue RoundStatistic::GetWrongMarkShare() const {
    std::uint64_t count = 0;
    std::uint64_t wrong = 0;
    for (const auto& card : cards)
        for (const auto& [number, info] : card.InfoByNumber) {
            // Each number counts at most once, and an error outweighs a correct click on the same
            // number. Unmarked numbers are left out: 9 correct clicks and 1 error give 0.1 over
            // 10.
            if (info.UncalledMarkErrorState == UncalledMarkError::None) {
                if (info.CalledAndClicked) ++count;
            } else {
                ++count;
                ++wrong;
            }
        }
    if (count == 0) return MiddleValue();
    return Mean(count, static_cast<double>(wrong) / static_cast<double>(count));
}

// Only cards on which a bingo became available take part. Each adds 1 if it went unclaimed and 0
// otherwise, so the mean is the missed share.
MiddleValue RoundStatistic::GetMissedBingoRate() const {
    MiddleValue rate;
    for (const auto& card : cards)
        if (card.AvailableBingoTime > 0) rate.Add(card.BingoClaimed ? 0 : 1);
    return rate;
}

MiddleValue RoundStatistic::GetCombinationError() const {
    std::int64_t claimed = 0;
    for (const auto& card : cards)
        if (card.BingoClaimed) ++claimed;
    // Each blocked card event counts as one wrong claim: 3 claimed bingos and 1 block give 0.25
    // over 4.
    const std::int64_t count = claimed + badCallCount;
    if (count <= 0) return MiddleValue();
    return Mean(static_cast<std::uint64_t>(count),
                static_cast<float>(badCallCount) / static_cast<float>(count));
}

// ----- recording -----

namespace {

// Keeps a failure in the statistics from reaching the game. Changes made before the exception stay
// in place.
template <class F>
void Guarded(const char* errorText, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        Logger::LogError(std::string(errorText) + e.what(), LoggerGroups::UNGROUPED);
    } catch (...) {
        Logger::LogError(std::string(errorText) + "unknown exception", LoggerGroups::UNGROUPED);
    }
}

}  // namespace

float RoundStatistic::Now() {
    return static_cast<float>(engine::Time::time());
}

RoundStatistic::RoundStatistic(Player* owner, const std::vector<std::vector<std::uint8_t>>& cardNumbers,
                               ::PatternsMode mode, bool isLastAvailableGame)
    : IsLastAvailableGame(isLastAvailableGame), player(owner) {
    // The first power-up delay is measured from the start of the round until a readiness event
    // replaces this time.
    lastPowerupIsReadyTime = Now();
    Guarded("Failed to create RoundStatistic ", [&] {
        // Without an owner the round is still recorded, but power-up purchases are not tracked.
        if (owner) {
            subscriptions.push_back(owner->EntitiesChanged.Add(
                [this](const std::vector<PlayerField>& fields, bool) { Player_EntitiesChanged(fields); }));
            // The baseline against which Player_EntitiesChanged compares later counts.
            lastPowerupsCount = owner->PowerupsCount();
        }
        // One slot for each possible number of other cards already marked, not one for each card
        // index.
        MarkNumberDelays.assign(MAX_CARDS_COUNT, MiddleValue());
        for (const auto& numbers : cardNumbers) {
            Card card;
            for (std::uint8_t number : numbers) card.InfoByNumber[number] = NumberInfo();
            cards.push_back(std::move(card));
        }
        CardsCount = static_cast<std::int32_t>(cards.size());
        PatternsMode = mode;
    });
}

RoundStatistic::~RoundStatistic() {
    Dispose();
}

void RoundStatistic::Keep(engine::Subscription subscription) {
    subscriptions.push_back(std::move(subscription));
}

void RoundStatistic::Dispose() {
    // The player's subscription captures this object, so it has to be dropped no later than the
    // destructor. Calling Dispose earlier or twice is harmless.
    Guarded("Failed to Dispose RoundStatistic ", [&] { subscriptions.clear(); });
}

RoundStatistic::Card& RoundStatistic::CardAt(std::uint8_t cardIndex) {
    // The callers run inside Guarded, which turns this exception into a log entry.
    if (cardIndex >= cards.size()) throw std::out_of_range("Index was outside the bounds of the array.");
    return cards[cardIndex];
}

RoundStatistic::NumberInfo& RoundStatistic::InfoAt(std::uint8_t cardIndex, std::uint8_t number) {
    Card& card = CardAt(cardIndex);
    auto it = card.InfoByNumber.find(number);
    if (it == card.InfoByNumber.end())
        throw std::out_of_range("The given key '" + std::to_string(number) + "' was not present in the dictionary.");
    return it->second;
}

void RoundStatistic::Game_NumberWasCalled(std::uint8_t number) {
    Guarded("Error Game_NumberWasCalled ", [&] {
        const float now = Now();
        for (Card& card : cards) {
            if (!card.Enabled) continue;
            auto it = card.InfoByNumber.find(number);
            if (it != card.InfoByNumber.end()) it->second.CalledTime = now;
        }
    });
}

void RoundStatistic::Game_BingoIsReady(std::uint8_t cardIndex) {
    if (cardIndex >= cards.size()) return;
    Card& card = cards[cardIndex];
    // The value -1 means not ready yet. Only the first readiness is kept, so repeated events do
    // not shorten the claim delay.
    if (card.AvailableBingoTime == -1) card.AvailableBingoTime = Now();
}

void RoundStatistic::Game_CalledNumberWasMarked(std::uint8_t cardIndex, std::uint8_t number) {
    Guarded("Error Game_CalledNumberWasMarked ", [&] {
        NumberInfo& info = InfoAt(cardIndex, number);
        // Leaves only the lambda: a mark on a number without a call time is ignored.
        if (!(info.CalledTime > 0)) return;
        info.CalledAndClicked = true;
        // Counts the other cards where this number is already clicked, which selects the delay
        // slot. The first card marked goes to slot 0, and a third one to slot 2.
        std::size_t others = 0;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            if (i == cardIndex) continue;
            auto it = cards[i].InfoByNumber.find(number);
            if (it != cards[i].InfoByNumber.end() && it->second.CalledAndClicked) ++others;
        }
        if (others < MarkNumberDelays.size()) MarkNumberDelays[others].Add(Now() - info.CalledTime);
    });
}

void RoundStatistic::Game_NotCalledNumberWasMarked(std::uint8_t cardIndex, std::uint8_t number) {
    Guarded("Error Game_NotCalledNumberWasMarked ", [&] {
        NumberInfo& info = InfoAt(cardIndex, number);
        // A permanent error is not downgraded, but the error time below restarts with each wrong
        // mark.
        if (info.UncalledMarkErrorState == UncalledMarkError::None) info.UncalledMarkErrorState = UncalledMarkError::Temporary;
        info.UncalledMarkErrorTime = Now();
    });
}

void RoundStatistic::Game_NumberWasUnmarked(std::uint8_t cardIndex, std::uint8_t number) {
    Guarded("Error Game_NumberWasUnmarked ", [&] {
        NumberInfo& info = InfoAt(cardIndex, number);
        // Undoing the mark removes a temporary error from the wrong share, while a permanent one
        // stays. Without an error time the delay is added as 0.
        if (info.UncalledMarkErrorState == UncalledMarkError::Temporary) info.UncalledMarkErrorState = UncalledMarkError::None;
        FixUncalledNumberDelay.Add(info.UncalledMarkErrorTime > 0 ? Now() - info.UncalledMarkErrorTime : 0.0f);
    });
}

void RoundStatistic::Game_CardBlocked(std::uint8_t cardIndex) {
    Guarded("Error Game_CardBlocked ", [&] {
        Card& card = CardAt(cardIndex);
        card.Enabled = false;
        // The block makes open errors permanent, so unmarking them later no longer clears them.
        for (auto& [number, info] : card.InfoByNumber)
            if (info.UncalledMarkErrorState == UncalledMarkError::Temporary)
                info.UncalledMarkErrorState = UncalledMarkError::Permanently;
        ++badCallCount;
    });
}

// Calls are stamped again from here on; the permanent errors and the bad call count remain.
void RoundStatistic::Game_CardUnblocked(std::uint8_t cardIndex) {
    if (cardIndex < cards.size()) cards[cardIndex].Enabled = true;
}

void RoundStatistic::Game_CardBingo(std::uint8_t cardIndex, int /*place*/) {
    Guarded("Error Game_CardBingo ", [&] {
        Card& card = CardAt(cardIndex);
        // A finished card gets no further call times, so later numbers do not lower its marked
        // share.
        card.Enabled = false;
        // A claim without a recorded readiness has no start time and adds no delay.
        if (card.AvailableBingoTime > 0) ClaimBingoDelay.Add(Now() - card.AvailableBingoTime);
        card.BingoClaimed = true;
    });
}

void RoundStatistic::Game_PowerUpIsReady() {
    lastPowerupIsReadyTime = Now();
}

void RoundStatistic::Game_PowerUpWasUsed(PowerUpType /*type*/) {
    BoosterActivationDelay.Add(Now() - lastPowerupIsReadyTime);
}

void RoundStatistic::Player_EntitiesChanged(const std::vector<PlayerField>& fields) {
    Guarded("Error RS Player_EntitiesChanged ", [&] {
        // The signal covers all player fields; only power-up changes matter here.
        if (std::find(fields.begin(), fields.end(), PlayerField::Powerups) == fields.end()) return;
        Player* p = player.Get();
        if (!p) return;
        const std::int32_t now = p->PowerupsCount();
        if (now == lastPowerupsCount) return;
        // Only increases count as purchases, but the baseline also follows decreases. Going from 5
        // to 4 and then to 7 adds 3; with the old baseline of 5 it would add only 2.
        if (now > lastPowerupsCount) BoostersPurchasedInRound += now - lastPowerupsCount;
        lastPowerupsCount = now;
    });
}
