#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "player/MiddleValue.h"

// How a round's winning lines are chosen.
enum class PatternsMode : std::int32_t { Standard = 0, Special = 1, Exotic = 2 };
BINGO_JSON_ENUM(PatternsMode, Standard, Special, Exotic)

// How the player handled one classic round, as the play statistics fold it in. The round's recorder
// fills it from the round's events; the computed means below read its cards.
class RoundStatistic {
public:
    static constexpr std::int32_t MAX_CARDS_COUNT = 4;

    enum class UncalledMarkError : std::int32_t { None = 0, Temporary = 1, Permanently = 2 };

    // One number of one card. Times are game seconds; -1 until they happen.
    struct NumberInfo {
        float CalledTime = -1;
        bool CalledAndClicked = false;
        UncalledMarkError UncalledMarkErrorState = UncalledMarkError::None;
        float UncalledMarkErrorTime = -1;
    };

    struct Card {
        std::map<std::uint8_t, NumberInfo> InfoByNumber;
        // False while the card is blocked and after its bingo.
        bool Enabled = true;
        float AvailableBingoTime = -1;
        bool BingoClaimed = false;
    };

    // Delay from a call to its mark, by how many other cards already had the number marked.
    std::vector<MiddleValue> MarkNumberDelays = std::vector<MiddleValue>(MAX_CARDS_COUNT);
    MiddleValue FixUncalledNumberDelay;
    MiddleValue ClaimBingoDelay;
    MiddleValue BoosterActivationDelay;
    // Power-ups gained during the round.
    std::int32_t BoostersPurchasedInRound = 0;
    std::int32_t CardsCount = 0;
    bool IsLastAvailableGame = false;
    ::PatternsMode PatternsMode = ::PatternsMode::Standard;

    std::vector<Card> cards;
    std::int32_t badCallCount = 0;

    // The share of called numbers (on enabled cards) that were marked.
    MiddleValue GetMarkedShare() const;
    // Marks placed on numbers not yet called among all marks counted.
    MiddleValue GetWrongMarkShare() const;
    // One sample per card that had a bingo: 1 when it was not claimed.
    MiddleValue GetMissedBingoRate() const;
    // Bad calls among claimed bingos and bad calls.
    MiddleValue GetCombinationError() const;
};
