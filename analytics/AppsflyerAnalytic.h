/*
 * Declares an adapter whose state is two flags: one says that Start was called, the other that the
 * library was started with a user id. Both stay set once they are true.
 */
#pragma once

#include <set>
#include <string>
#include <vector>

#include "analytics/IBingoAnalytic.h"
#include "services/analytics/AnalyticsService.h"

// The attribution service: the player's identity, three early-retention milestones, real-money
// purchases and ad revenue. It keeps no queue: calls it cannot take are dropped.
class AppsflyerAnalytic : public IBingoAnalytic {
public:
    // The service is held by reference and not owned, so it must outlive the adapter; passing
    // another one replaces the shared default.
    explicit AppsflyerAnalytic(services::AnalyticsService& service = services::AnalyticsService::AppsFlyer())
        : service(service) {}

    std::string Name() const override { return "AppsflyerAnalytic"; }
    void Start(Player* player, const std::string& userId, AnrManager* anrManager, ApplicationMode mode,
               IFriendsCounts* friendsList) override;
    // Ordinary events and errors are dropped on purpose by empty bodies.
    void SendEvent(const std::string&, const AnalyticParameters*) override {}
    void SendError(const std::string&, std::exception_ptr) override {}
    void Login(const std::string& userId, bool userIdChanged, const AnalyticParameters& parameters) override;
    void SendUniqueEvent(const std::string& eventId) override;
    void Purchase(double price, const std::string& itemId, const std::string& itemType,
                  const std::string& transactionId, const std::string& currency, std::int32_t numItems) override;
    void LogAdRevenue(const std::string& monetizationNetwork, AdvertisingNetwork mediationNetwork, double eventRevenue,
                      const std::string& revenueCurrency) override;
    void WithdrawConsent() override;

    bool Initialized() const { return initialized; }

private:
    void StartService(const std::string& userId);

    services::AnalyticsService& service;
    bool initialized = false;
    // True with initialized false means Start came without a user id and Login has to finish the
    // job.
    bool started = false;
    // SendUniqueEvent lets just these names through; a new milestone must be added here.
    const std::set<std::string> availableEvents{"rounds_played_1", "rounds_played_10", "rounds_played_30"};
};
