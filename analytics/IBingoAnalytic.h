#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/ApplicationModes.h"

class AnrManager;
class IFriendsCounts;
class Player;

namespace services {
// The store's purchasing objects (the payment manager owns them); the analytics only pass them on.
class StoreController;
class StoreExtensions;
class StoreProduct;
}  // namespace services

// One parameter value of an analytics event.
using AnalyticValue = std::variant<std::int64_t, double, bool, std::string>;
// Event parameters in the order they were given.
using AnalyticParameters = std::vector<std::pair<std::string, AnalyticValue>>;
// Balances and round amounts by currency ("coins", "power_ups", "bingo_chips"), in order.
using AnalyticBalance = std::vector<std::pair<std::string, std::int64_t>>;

// The mediation network of an ad.
enum class AdvertisingNetwork : std::int32_t {
    None = 0,
    AdMob = 1,
    AppLovin = 2,
    Chartboost = 3,
    Vungle = 4,
    Tapjoy = 5,
    Facebook = 6,
    AdColony = 7,
    Pangle = 8,
    EngineAds = 9,
};
// The member's name ("AdMob"); the number for a value without one.
std::string ToString(AdvertisingNetwork network);

// One analytics service as the facade sees it. Each adapter decides what a call becomes for its
// service; what it does not handle it ignores (the defaults do nothing). A service may throw: the
// facade isolates it.
class IBingoAnalytic {
public:
    virtual ~IBingoAnalytic() = default;
    // The adapter's name in the facade's error lines.
    virtual std::string Name() const = 0;

    // userId is the backend player id, possibly empty; the pointers may be null.
    virtual void Start(Player* /*player*/, const std::string& /*userId*/, AnrManager* /*anrManager*/,
                       ApplicationMode /*mode*/, IFriendsCounts* /*friendsList*/) {}
    // parameters is null for an event sent without a parameter map.
    virtual void SendEvent(const std::string& eventName, const AnalyticParameters* parameters) = 0;
    // exception may be null.
    virtual void SendError(const std::string& eventName, std::exception_ptr exception) = 0;
    virtual void LogAdRevenue(const std::string& /*monetizationNetwork*/, AdvertisingNetwork /*mediationNetwork*/,
                              double /*eventRevenue*/, const std::string& /*revenueCurrency*/) {}
    virtual void WithdrawConsent() {}
    virtual void LevelQuit(const std::string& /*levelName*/, const std::string& /*type*/,
                           std::int64_t /*balanceCoins*/) {}
    virtual void LevelStart(const std::string& /*levelName*/, const std::string& /*type*/,
                            std::int64_t /*balanceCoins*/) {}
    virtual void FirstInteraction() {}
    virtual void FlushEvents() {}
    virtual void InitiatedCheckout(const std::string& /*itemId*/, const std::string& /*itemType*/,
                                   std::int32_t /*numItems*/, const std::string& /*currency*/, float /*price*/) {}
    virtual void Purchase(double /*price*/, const std::string& /*itemId*/, const std::string& /*itemType*/,
                          const std::string& /*transactionId*/, const std::string& /*currency*/,
                          std::int32_t /*numItems*/) {}
    virtual void Subscription(double /*price*/, const std::string& /*itemId*/, const std::string& /*itemType*/,
                              const std::string& /*currency*/, const services::StoreProduct* /*product*/) {}
    virtual void PurchaseCancelled(const std::string& /*itemId*/, const std::string& /*itemType*/,
                                   std::int32_t /*numItems*/, const std::string& /*currency*/, float /*price*/) {}
    virtual void AdTimeOut(bool /*rewarded*/, const std::string& /*advertisingNetwork*/) {}
    virtual void Login(const std::string& /*userId*/, bool /*userIdChanged*/,
                       const AnalyticParameters& /*parameters*/) {}
    virtual void SendUniqueEvent(const std::string& /*eventId*/) {}
    virtual void FacebookConnect() {}
};

// The economy, tutorial and round reports that only some services take.
class IBingoAnalyticAdvanced {
public:
    virtual ~IBingoAnalyticAdvanced() = default;
    virtual void SetStoreController(services::StoreController* /*storeController*/,
                                    services::StoreExtensions* /*extensionProvider*/,
                                    std::function<void()> /*onInitialized*/) {}
    virtual void LevelUp(std::int32_t /*level*/, const AnalyticBalance& /*balance*/) {}
    virtual void CurrentBalance(const AnalyticBalance& /*balance*/) {}
    virtual void TutorialStart() {}
    virtual void TutorialComplete() {}
    virtual void TutorialStep(std::int32_t /*stepIndex*/) {}
    virtual void TutorialSkip() {}
    virtual void VirtualCurrencyPayment(const std::string& /*purchaseId*/, const std::string& /*product*/,
                                        std::int32_t /*amountOfProducts*/, std::int32_t /*price*/,
                                        const std::string& /*currency*/) {}
    // itemType is absent (or empty) for kinds without one.
    virtual void ItemAcquired(const std::string& /*transactionContext*/, std::int32_t /*amount*/,
                              const std::string& /*itemId*/, std::int64_t /*balance*/, bool /*realMoney*/,
                              const std::optional<std::string>& /*itemType*/) {}
    virtual void StartBingoRound(std::int32_t /*gameSpeed*/, const std::string& /*bingoGame*/) {}
    virtual void EndBingoRound(const std::string& /*bingoGame*/, std::int32_t /*durationSeconds*/,
                               bool /*successfulCompletion*/, const AnalyticBalance& /*spent*/,
                               const AnalyticBalance& /*roundRewards*/) {}
};

// The three common calls, for managers that take their analytics injected.
class IAnalyticHelper {
public:
    virtual ~IAnalyticHelper() = default;
    virtual void SendEvent(const std::string& eventName) = 0;
    virtual void SendEvent(const std::string& eventName, const AnalyticParameters& parameters) = 0;
    virtual void SendError(const std::string& eventName, std::exception_ptr exception) = 0;
};
