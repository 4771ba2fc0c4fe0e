#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/JSONDataSerializer.h"
#include "engine/Event.h"

// The player's place in the smart-offer price graph, kept in the play statistics.
class SmartOfferState {
public:
    engine::Event<> Changed;

    // The current state; none before the first start.
    std::optional<std::string> StateId;
    // Unix seconds: end of the state's show time (0: never started), end of the pause after a purchase.
    std::int64_t StateExpiration = 0;
    std::int64_t ConversionDelay = 0;

    // Copies the three values (none clears them); raises nothing.
    void SetValues(const SmartOfferState* data);
    void OnChanged() { Changed.Invoke(); }
};

void to_json(Json& json, const SmartOfferState& state);
void from_json(const Json& json, SmartOfferState& state);

// The offers database's row counts, as last reported.
struct DatabaseStatistic {
    std::int32_t Offers = 0;
    std::int32_t Purchases = 0;
    std::int32_t Sessions = 0;

    std::int32_t GetHashCode() const;
    friend bool operator==(const DatabaseStatistic&, const DatabaseStatistic&) = default;
};
BINGO_JSON_RECORD(DatabaseStatistic, Offers, Purchases, Sessions)
