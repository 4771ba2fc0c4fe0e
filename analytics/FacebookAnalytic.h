#pragma once

#include <string>

#include "analytics/IBingoAnalytic.h"
#include "services/analytics/AnalyticsService.h"

// Facebook's app events: purchases, checkouts, cancellations, the Facebook connection, unique events
// and ad revenue, always through the game's Facebook manager, which drops every call while Facebook
// is unavailable. Nothing goes out before the analytics were started, that is before the player's
// consent allowed them.
class FacebookAnalytic : public IBingoAnalytic {
public:
    std::string Name() const override { return "FacebookAnalytic"; }
    void Start(Player* player, const std::string& userId, AnrManager* anrManager, ApplicationMode mode,
               IFriendsCounts* friendsList) override;
    void SendEvent(const std::string&, const AnalyticParameters*) override {}
    void SendError(const std::string&, std::exception_ptr) override {}
    void SendUniqueEvent(const std::string& eventId) override;
    void InitiatedCheckout(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                           const std::string& currency, float price) override;
    void PurchaseCancelled(const std::string& itemId, const std::string& itemType, std::int32_t numItems,
                           const std::string& currency, float price) override;
    void FacebookConnect() override;
    void Purchase(double price, const std::string& itemId, const std::string& itemType,
                  const std::string& transactionId, const std::string& currency, std::int32_t numItems) override;
    void Subscription(double price, const std::string& itemId, const std::string& itemType,
                      const std::string& currency, const services::StoreProduct* product) override;
    void LogAdRevenue(const std::string& monetizationNetwork, AdvertisingNetwork mediationNetwork, double eventRevenue,
                      const std::string& revenueCurrency) override;

private:
    bool CanSend() const;
    void SendPurchase(double price, const std::string& itemId, const std::string& itemType,
                      const std::string& currency);

    bool started = false;
    // Emptied and refilled for each event.
    services::ServiceJson eventData = services::ServiceJson::object();
};
