#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Event.h"

// An acquisition the profile reports: a balance, power-ups, a frame, auto-daub or daub-hint time.
struct ItemAcquiredReport {
    std::string transactionContext;
    std::int32_t amount = 0;
    std::string itemId;
    // The balance after the gain.
    std::int64_t balance = 0;
    bool realMoney = false;
    std::optional<std::string> itemType;
};

// A price paid in coins or bingo chips for a product.
struct VirtualCurrencyPaymentReport {
    std::string purchaseId;
    std::string product;
    std::int32_t amountOfProducts = 0;
    std::int32_t price = 0;
    std::string currency;
};

// The reports of the profile that go to the advanced analytics services, and the launch-count
// milestone. The advanced services are not part of the analytics facade yet: until they are, these
// reports are handed to the listeners below, and a failing listener is skipped.
class PlayerAnalytics {
public:
    static void ItemAcquired(const std::string& transactionContext, std::int32_t amount,
                             const std::string& itemId, std::int64_t balance, bool realMoney,
                             const std::optional<std::string>& itemType);
    static void VirtualCurrencyPayment(const std::string& purchaseId, const std::string& product,
                                       std::int32_t amountOfProducts, std::int32_t price,
                                       const std::string& currency);
    // The launch-count event for that number of starts, through the analytics facade.
    static void SendLaunchNumberAnalytic(std::int32_t launchNumber);
    // The event name SendLaunchNumberAnalytic sends.
    static std::string LaunchNumberEvent(std::int32_t launchNumber);

    static engine::Event<const ItemAcquiredReport&>& ItemAcquiredSent();
    static engine::Event<const VirtualCurrencyPaymentReport&>& VirtualCurrencyPaymentSent();
};
