#pragma once

#include <optional>
#include <string>

#include "core/JSONDataSerializer.h"
#include "engine/runtime/DateTime.h"
#include "player/AdvancedSubscriptionState.h"
#include "player/PlatformUtility.h"

namespace Purchases {

// A store product as the player's records keep it: the catalogue id, the store's id and the purchase
// token of the store's receipt.
struct Purchase {
    std::string Id;
    std::string StoreSpecificId;
    std::string Receipt;

    // Copies each field that differs; true when any did.
    bool SetValues(const Purchase& other);
    friend bool operator==(const Purchase&, const Purchase&) = default;
};
BINGO_JSON_RECORD(Purchase, Id, StoreSpecificId, Receipt)

}  // namespace Purchases

namespace PlayerEntities {

// One VIP subscription of the player: a store subscription, or VIP time granted by a reward (Manual).
struct Subscription {
    std::optional<Purchases::Purchase> Purchase;
    ::Platform Platform = ::Platform::Android;
    // UTC; absent for a subscription the store has not dated.
    std::optional<engine::DateTime> ExpireDate;
    AdvancedSubscriptionState State = AdvancedSubscriptionState::Unknown;
    bool WasReported = false;
};

void to_json(Json& json, const Subscription& subscription);
void from_json(const Json& json, Subscription& subscription);

}  // namespace PlayerEntities
